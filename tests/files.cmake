# The files library: safe writes, output targets, modes, private temporary files.
include(GoogleTest)
add_executable(test_files
  ${CMAKE_CURRENT_LIST_DIR}/files/SafeWriteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files/PrivateTempTest.cpp)
target_link_libraries(test_files PRIVATE pelmar41_files Qt6::Core GTest::gtest_main
                                         pelmar41_warnings)
set_target_properties(test_files PROPERTIES AUTOMOC OFF)
gtest_discover_tests(test_files PROPERTIES LABELS files)
