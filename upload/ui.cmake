# The upload's dialogs (settings, search) and the controller that runs an upload for the window.
add_library(pelmar41_upload_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CSetProjectInfoDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CSetProjectInfoDlg.h
  ${CMAKE_CURRENT_LIST_DIR}/CSearchDeviceDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CSearchDeviceDlg.h
  ${CMAKE_CURRENT_LIST_DIR}/UploadController.cpp ${CMAKE_CURRENT_LIST_DIR}/UploadController.h
)
target_include_directories(pelmar41_upload_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(pelmar41_upload_ui PUBLIC pelmar41_link Qt6::Widgets PRIVATE pelmar41_warnings)
