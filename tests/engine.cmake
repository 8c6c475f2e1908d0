# Tests of the report engine, and the helpers other report tests reuse: XlsxDump (reads an .xlsx
# back through tests/xlsx_dump.py and openpyxl) and RecordingReportUi.
include(GoogleTest)
add_library(pelmar41_xlsx_test_support STATIC
  engine/XlsxDump.cpp engine/XlsxDump.h engine/RecordingReportUi.h engine/TemplateFiles.h)
target_include_directories(pelmar41_xlsx_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(pelmar41_xlsx_test_support
  PUBLIC PELMAR41_XLSX_DUMP="${CMAKE_CURRENT_SOURCE_DIR}/xlsx_dump.py"
         PELMAR41_BIN_DIR="${PELMAR41_BIN_DIR}")
target_link_libraries(pelmar41_xlsx_test_support PUBLIC pelmar41_engine Qt6::Core
                      PRIVATE pelmar41_warnings)
set_target_properties(pelmar41_xlsx_test_support PROPERTIES AUTOMOC OFF)

add_executable(test_engine
  engine/AutomationTest.cpp
  engine/CellTextTest.cpp
  engine/DesktopViewerTest.cpp
  engine/ReportFrameTest.cpp
  engine/WorkbookFileRaceTest.cpp
  engine/TemplateLayoutTest.cpp
  engine/WorkbookModelTest.cpp
  engine/XlsxExportTest.cpp)
# The frame is run with the registry's reports and their templates.
target_link_libraries(test_engine PRIVATE pelmar41_xlsx_test_support pelmar41_engine pelmar41_forms
                      GTest::gtest_main pelmar41_warnings)
add_dependencies(test_engine pelmar41_templates)
gtest_discover_tests(test_engine DISCOVERY_MODE PRE_TEST PROPERTIES LABELS engine)

add_executable(test_month_dialog engine/MonthSelectDlgTest.cpp)
target_link_libraries(test_month_dialog PRIVATE pelmar41_reports_ui Qt6::Widgets GTest::gtest
                      pelmar41_warnings)
gtest_discover_tests(test_month_dialog DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS engine ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
