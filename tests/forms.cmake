# Tests of the four reports: each built from small tables, exported and read back with openpyxl.
include(GoogleTest)
add_executable(test_forms
  forms/Expected.h
  forms/FormsTestSupport.cpp forms/FormsTestSupport.h
  forms/ExceptionalEventsReportTest.cpp
  forms/ExceptionalRowsFromLogTest.cpp
  forms/ComplianceAssessmentReportTest.cpp
  forms/SummaryReportsTest.cpp
  forms/SerialNumberFieldTest.cpp
  forms/ClientDetailsFieldTest.cpp)
target_link_libraries(test_forms PRIVATE pelmar41_forms pelmar41_xlsx_test_support
                      GTest::gtest_main pelmar41_warnings)
set_target_properties(test_forms PROPERTIES AUTOMOC OFF)
add_dependencies(test_forms pelmar41_templates)
gtest_discover_tests(test_forms DISCOVERY_MODE PRE_TEST PROPERTIES LABELS forms)

# The window's report commands against `pelmar41 report` on the same log.
add_executable(test_report_commands forms/ReportCommandsTest.cpp forms/CliRun.h)
target_compile_definitions(test_report_commands PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(test_report_commands PRIVATE pelmar41_gui_test_support
                      pelmar41_xlsx_test_support pelmar41_forms pelmar41_simlog pelmar41_warnings)
add_dependencies(test_report_commands pelmar41 pelmar41_templates)
gtest_discover_tests(test_report_commands DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS forms ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The reports as LibreOffice prints them (`pelmar41 report ... --pdf`), checked with poppler.
add_executable(test_report_pdf forms/ReportPdfTest.cpp)
target_compile_definitions(test_report_pdf PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(test_report_pdf PRIVATE pelmar41_simlog Qt6::Core GTest::gtest_main
                      pelmar41_warnings)
set_target_properties(test_report_pdf PROPERTIES AUTOMOC OFF)
add_dependencies(test_report_pdf pelmar41 pelmar41_templates)
gtest_discover_tests(test_report_pdf DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "forms;pdf")

# `pelmar41 report` on hostile logs and failing outputs.
add_executable(test_report_hostile_logs forms/HostileLogsTest.cpp forms/CliRun.h)
target_compile_definitions(test_report_hostile_logs PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(test_report_hostile_logs PRIVATE pelmar41_xlsx_test_support Qt6::Core
                      GTest::gtest_main pelmar41_warnings)
set_target_properties(test_report_hostile_logs PROPERTIES AUTOMOC OFF)
add_dependencies(test_report_hostile_logs pelmar41 pelmar41_templates)
gtest_discover_tests(test_report_hostile_logs DISCOVERY_MODE PRE_TEST PROPERTIES LABELS forms)

# `pelmar41 report all` for a range of months: the command lines and the limited reports.
add_executable(test_report_range forms/ReportRangeTest.cpp forms/CliRun.h)
target_compile_definitions(test_report_range PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(test_report_range PRIVATE pelmar41_xlsx_test_support Qt6::Core
                      GTest::gtest_main pelmar41_warnings)
set_target_properties(test_report_range PROPERTIES AUTOMOC OFF)
add_dependencies(test_report_range pelmar41 pelmar41_templates)
gtest_discover_tests(test_report_range DISCOVERY_MODE PRE_TEST PROPERTIES LABELS forms)
