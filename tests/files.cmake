# The files library: safe writes, output targets, modes, private temporary files.
include(GoogleTest)
add_executable(test_files
  ${CMAKE_CURRENT_LIST_DIR}/files/SafeWriteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files/PrivateTempTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files/DeviceAccessTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files/LogFileBytesTest.cpp)
target_link_libraries(test_files PRIVATE pelmar41_files Qt6::Core GTest::gtest_main
                                         pelmar41_warnings)
set_target_properties(test_files PROPERTIES AUTOMOC OFF)
gtest_discover_tests(test_files PROPERTIES LABELS files)

# `pelmar41 review` and `pelmar41 report` with hostile paths, as processes.
add_executable(test_file_commands ${CMAKE_CURRENT_LIST_DIR}/files/FileCommandsTest.cpp)
target_compile_definitions(test_file_commands PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(test_file_commands PRIVATE pelmar41_simlog Qt6::Core GTest::gtest_main
                                                 pelmar41_warnings)
set_target_properties(test_file_commands PROPERTIES AUTOMOC OFF)
add_dependencies(test_file_commands pelmar41)
gtest_discover_tests(test_file_commands DISCOVERY_MODE PRE_TEST PROPERTIES LABELS files)

# No POSIX header outside platform/ (tests, fuzzers, benchmarks and tools exempt); and the check
# itself names the file of a small tree that breaks the rule, and not the platform's own.
add_test(NAME PosixHeaders.OnlyThePlatformIncludesThem
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -P ${CMAKE_CURRENT_LIST_DIR}/files/PosixHeaders.cmake)
add_test(NAME PosixHeaders.ANameFromAboveThePlatformIsCaught
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/files/posix_fixture
                 -P ${CMAKE_CURRENT_LIST_DIR}/files/PosixHeaders.cmake)
set_tests_properties(PosixHeaders.ANameFromAboveThePlatformIsCaught PROPERTIES
                     PASS_REGULAR_EXPRESSION "upload/ReachesDown.cpp: +# +include <sys/stat.h>"
                     FAIL_REGULAR_EXPRESSION "Allowed.cpp|no POSIX header outside")
set_tests_properties(PosixHeaders.OnlyThePlatformIncludesThem
                     PosixHeaders.ANameFromAboveThePlatformIsCaught PROPERTIES LABELS files)
