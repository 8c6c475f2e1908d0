# The serial link, the port scan and download session shared by the GUI and `pelmar41 upload`,
# the shared log strings and the log files.
add_library(pelmar41_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SerialLink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UploadGlobals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UploadSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UploadCommand.cpp
)
target_include_directories(pelmar41_link PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_link
  PUBLIC pelmar41_protocol Qt6::Core Qt6::SerialPort Threads::Threads
  PRIVATE pelmar41_warnings)
