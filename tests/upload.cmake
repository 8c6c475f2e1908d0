# The serial and upload side: the link, the session, the files and `pelmar41 upload`, over real
# pseudo-terminals with interlock-sim. Label "upload" (./run.sh tsan runs these under TSan).
add_executable(test_upload
  ${CMAKE_CURRENT_LIST_DIR}/upload/SimProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/SerialLinkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/UploadSessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/SessionEndTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/LogFilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/LogDocumentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/DataFolderTest.cpp
)
target_link_libraries(test_upload PRIVATE pelmar41_link pelmar41_simlog GTest::gtest_main pelmar41_warnings)
target_compile_definitions(test_upload PRIVATE PELMAR41_SIM="$<TARGET_FILE:interlock-sim>"
                           PELMAR41_DATA_FOLDER_PROBE="$<TARGET_FILE:data_folder_probe>")
add_dependencies(test_upload interlock-sim data_folder_probe)

# Prints the data folder a program in its folder would use (the data-folder tests run copies).
add_executable(data_folder_probe ${CMAKE_CURRENT_LIST_DIR}/upload/DataFolderProbe.cpp)
target_compile_definitions(data_folder_probe PRIVATE PELMAR41_VERSION="${PROJECT_VERSION}")
target_link_libraries(data_folder_probe PRIVATE pelmar41_link pelmar41_warnings)
include(GoogleTest)
gtest_discover_tests(test_upload PROPERTIES LABELS upload TIMEOUT 120 DISCOVERY_TIMEOUT 60)

# `pelmar41 upload` as a program, and the Upload command in the real window (offscreen).
add_executable(test_upload_cli
  ${CMAKE_CURRENT_LIST_DIR}/upload/SimProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/UploadCommandTest.cpp)
target_include_directories(test_upload_cli PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(test_upload_cli PRIVATE GTest::gtest_main pelmar41_warnings)
target_compile_definitions(test_upload_cli PRIVATE PELMAR41_SIM="$<TARGET_FILE:interlock-sim>"
                                                   PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
add_dependencies(test_upload_cli interlock-sim pelmar41)
gtest_discover_tests(test_upload_cli PROPERTIES LABELS upload TIMEOUT 120 DISCOVERY_TIMEOUT 60)

add_executable(test_upload_gui
  ${CMAKE_CURRENT_LIST_DIR}/upload/SimProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/UploadGuiTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/PortListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/PortChoiceTest.cpp)
target_link_libraries(test_upload_gui PRIVATE pelmar41_gui_test_support pelmar41_warnings)
target_compile_definitions(test_upload_gui PRIVATE PELMAR41_SIM="$<TARGET_FILE:interlock-sim>")
add_dependencies(test_upload_gui interlock-sim)
gtest_discover_tests(test_upload_gui DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS upload TIMEOUT 120)
