# Tests of the review: findings, month rows, readings, the event table's filters, CSV and text.
include(GoogleTest)
add_executable(test_review
  ${CMAKE_CURRENT_LIST_DIR}/review/ReviewLog.h
  ${CMAKE_CURRENT_LIST_DIR}/review/RunPython.h
  ${CMAKE_CURRENT_LIST_DIR}/review/FindingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review/ReviewModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review/DamageKeptTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review/InertTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review/StreamedReviewTest.cpp)
target_include_directories(test_review PRIVATE ${CMAKE_CURRENT_LIST_DIR}/review)
target_link_libraries(test_review PRIVATE pelmar41_review Qt6::Core GTest::gtest_main
                                          pelmar41_warnings)
set_target_properties(test_review PROPERTIES AUTOMOC OFF)
gtest_discover_tests(test_review PROPERTIES LABELS review)

# `pelmar41 review` as a process.
add_executable(test_review_cli ${CMAKE_CURRENT_LIST_DIR}/review/ReviewCommandTest.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/review/ReviewPassesTest.cpp)
target_include_directories(test_review_cli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/review)
target_compile_definitions(test_review_cli PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(test_review_cli PRIVATE pelmar41_review Qt6::Gui GTest::gtest_main
                                              pelmar41_warnings)
set_target_properties(test_review_cli PROPERTIES AUTOMOC OFF)
add_dependencies(test_review_cli pelmar41)
gtest_discover_tests(test_review_cli DISCOVERY_MODE PRE_TEST PROPERTIES LABELS review)

# The charts and the window on the offscreen platform.
add_executable(test_review_gui ${CMAKE_CURRENT_LIST_DIR}/review/ReviewWindowTest.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/review/ChartScalesTest.cpp)
target_include_directories(test_review_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/review)
target_link_libraries(test_review_gui PRIVATE pelmar41_gui_test_support pelmar41_review_ui
                                              pelmar41_warnings)
gtest_discover_tests(test_review_gui DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS review)
