# Tests of the device protocol: translation, event lines, framing, tallies, log text reader.
include(GoogleTest)

add_executable(test_protocol
    ${CMAKE_CURRENT_LIST_DIR}/protocol/DeviceCharTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/EventLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/BlockFramerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/DateTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/EventTallyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/LogTextReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/ExceptionalRowLinesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol/TerminalUtf8Test.cpp)
target_link_libraries(test_protocol PRIVATE pelmar41_protocol pelmar41_warnings GTest::gtest_main)
set_target_properties(test_protocol PROPERTIES AUTOMOC OFF)
gtest_discover_tests(test_protocol PROPERTIES LABELS protocol)
