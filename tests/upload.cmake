# The serial and upload side: the link, the session, the files and `pelmar41 upload`, over real
# pseudo-terminals with interlock-sim. Label "upload" (./run.sh tsan runs these under TSan).
add_executable(test_upload
  ${CMAKE_CURRENT_LIST_DIR}/upload/SimProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/SerialLinkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/UploadSessionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upload/LogFilesTest.cpp
)
target_link_libraries(test_upload PRIVATE pelmar41_link pelmar41_simlog GTest::gtest_main pelmar41_warnings)
target_compile_definitions(test_upload PRIVATE PELMAR41_SIM="$<TARGET_FILE:interlock-sim>")
add_dependencies(test_upload interlock-sim)
include(GoogleTest)
gtest_discover_tests(test_upload PROPERTIES LABELS upload TIMEOUT 120 DISCOVERY_TIMEOUT 60)
