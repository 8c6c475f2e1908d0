# The device protocol: byte translation, block framing, event lines, tallies and the log text
# reader. Plain C++ with the standard library only, so that the fuzzer builds the same sources
# with clang alone (fuzz/protocol.cmake lists them again through PELMAR41_PROTOCOL_SOURCES).
set(PELMAR41_PROTOCOL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DeviceCharTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTally.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlockFramer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogTextReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BufferByteSource.cpp)

add_library(pelmar41_protocol STATIC
    ${PELMAR41_PROTOCOL_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/ByteSource.h
    ${CMAKE_CURRENT_LIST_DIR}/DecimalText.h
    ${CMAKE_CURRENT_LIST_DIR}/DeviceCharTable.h
    ${CMAKE_CURRENT_LIST_DIR}/EventLine.h
    ${CMAKE_CURRENT_LIST_DIR}/EventTally.h
    ${CMAKE_CURRENT_LIST_DIR}/LogSink.h
    ${CMAKE_CURRENT_LIST_DIR}/BlockFramer.h
    ${CMAKE_CURRENT_LIST_DIR}/LogTextReader.h
    ${CMAKE_CURRENT_LIST_DIR}/BufferByteSource.h)
# Includes are written from the source root: "upload/BlockFramer.h", "reports/ReportTables.h".
target_include_directories(pelmar41_protocol PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_protocol PRIVATE pelmar41_warnings)
set_target_properties(pelmar41_protocol PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
