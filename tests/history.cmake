# The history of uploads: the catalogue against real SQLite files and a private PostgreSQL server
# the tests start themselves, its faults, and `pelmar41 history` / `pelmar41 upload` recording.
add_library(pelmar41_history_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/history/PgServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/VisitRoundTrips.cpp)
target_include_directories(pelmar41_history_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_history_test_support PUBLIC pelmar41_history PRIVATE pelmar41_warnings)

add_executable(history_probe ${CMAKE_CURRENT_LIST_DIR}/history/HistoryProbe.cpp)
target_link_libraries(history_probe PRIVATE pelmar41_history pelmar41_warnings)

add_executable(test_history
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryLocationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/CatalogueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/SqliteFaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/PostgresTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/ClientDetailsStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/ClientDetailsPrivacyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/UploadOrderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/ServiceDueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/CatalogueFindTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/TableTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryStoreTest.cpp)
target_link_libraries(test_history PRIVATE pelmar41_history_test_support GTest::gtest pelmar41_warnings)
target_compile_definitions(test_history PRIVATE
  PELMAR41_HISTORY_PROBE="$<TARGET_FILE:history_probe>")
add_dependencies(test_history history_probe)
include(GoogleTest)
# Each case is its own test (a crash in one hides no other); a case on PostgreSQL starts its own
# private server.
gtest_discover_tests(test_history DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS history TIMEOUT 120 DISCOVERY_TIMEOUT 60)

add_executable(test_history_cli
  ${CMAKE_SOURCE_DIR}/tests/upload/SimProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/HistoryCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/ClientCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/PrivacyCommandTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/ServerOfficesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history/DueCommandTest.cpp)
target_link_libraries(test_history_cli PRIVATE pelmar41_history_test_support
                      pelmar41_xlsx_test_support GTest::gtest pelmar41_warnings)
target_compile_definitions(test_history_cli PRIVATE PELMAR41_SIM="$<TARGET_FILE:interlock-sim>"
                                                    PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
add_dependencies(test_history_cli interlock-sim pelmar41)
gtest_discover_tests(test_history_cli PROPERTIES LABELS history TIMEOUT 180 DISCOVERY_TIMEOUT 60)

add_executable(test_history_gui ${CMAKE_CURRENT_LIST_DIR}/history/HistoryWindowTest.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/history/ReviewComparisonWindowTest.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/history/StartupFillTest.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/history/ClientDetailsWindowTest.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/history/HistoryWindowFindTest.cpp)
target_link_libraries(test_history_gui PRIVATE pelmar41_gui_test_support
                                               pelmar41_history_test_support pelmar41_warnings)
gtest_discover_tests(test_history_gui DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS history TIMEOUT 120)
