# The service visit: its period, its pack (real LibreOffice, poppler's pdfinfo and pdftotext),
# and `pelmar41 visit` against interlock-sim on a pseudo-terminal.
include(GoogleTest)
add_library(pelmar41_visit_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/upload/SimProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/VisitTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/VisitTestSupport.h)
target_include_directories(pelmar41_visit_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_visit_test_support PUBLIC pelmar41_simlog Qt6::Core
                      PRIVATE pelmar41_warnings)
target_compile_definitions(pelmar41_visit_test_support PUBLIC
  PELMAR41_SIM="$<TARGET_FILE:interlock-sim>" PELMAR41_EXE="$<TARGET_FILE:pelmar41>"
  PELMAR41_BIN_DIR="${PELMAR41_BIN_DIR}"
  PELMAR41_XLSX_DUMP="${CMAKE_CURRENT_LIST_DIR}/xlsx_dump.py")
set_target_properties(pelmar41_visit_test_support PROPERTIES AUTOMOC OFF)
add_dependencies(pelmar41_visit_test_support interlock-sim pelmar41 pelmar41_templates)

add_executable(test_visit
  ${CMAKE_CURRENT_LIST_DIR}/visit/VisitPeriodTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/PackFolderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/VisitPackTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/PackViewerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/VisitEvidenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/visit/WorkflowStepsTest.cpp)
target_link_libraries(test_visit PRIVATE pelmar41_visit pelmar41_visit_ui pelmar41_visit_test_support
                                         pelmar41_gui_test_support pelmar41_warnings)
gtest_discover_tests(test_visit DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS visit TIMEOUT 300)

add_executable(test_visit_cli ${CMAKE_CURRENT_LIST_DIR}/visit/VisitCommandTest.cpp)
target_link_libraries(test_visit_cli PRIVATE pelmar41_visit pelmar41_history pelmar41_visit_test_support
                                             pelmar41_gui_test_support pelmar41_warnings)
gtest_discover_tests(test_visit_cli DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS visit TIMEOUT 300)

# Com > Service Visit... in the real window against interlock-sim.
add_executable(test_visit_gui ${CMAKE_CURRENT_LIST_DIR}/visit/VisitGuiTest.cpp)
target_link_libraries(test_visit_gui PRIVATE pelmar41_visit_test_support
                                             pelmar41_gui_test_support pelmar41_warnings)
gtest_discover_tests(test_visit_gui DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS visit TIMEOUT 300)

# `pelmar41 verify` and `pelmar41 key --show` on real packs, the signature checked by openssl.
add_executable(test_visit_verify ${CMAKE_CURRENT_LIST_DIR}/visit/PackVerifyTest.cpp)
target_link_libraries(test_visit_verify PRIVATE pelmar41_visit pelmar41_visit_test_support pelmar41_gui_test_support
                                                pelmar41_warnings)
gtest_discover_tests(test_visit_verify DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS visit TIMEOUT 300)
