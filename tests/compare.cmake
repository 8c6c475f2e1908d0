# Tests of the typed event record and of the comparison of two uploads.
include(GoogleTest)

add_executable(test_compare
    ${CMAKE_CURRENT_LIST_DIR}/compare/EventRecordTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compare/UploadComparisonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compare/HistoryCompareTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compare/ShownDataAgreementTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compare/KeyedComparisonTest.cpp)
target_link_libraries(test_compare PRIVATE pelmar41_compare pelmar41_protocol pelmar41_warnings
                                           GTest::gtest_main)
set_target_properties(test_compare PROPERTIES AUTOMOC OFF)
gtest_discover_tests(test_compare PROPERTIES LABELS compare)
