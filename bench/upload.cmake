# The window's side of the upload benchmark (bench/upload_bench.sh drives it with interlock-sim).
add_executable(upload-gui-bench ${CMAKE_CURRENT_LIST_DIR}/UploadGuiBench.cpp)
target_link_libraries(upload-gui-bench PRIVATE pelmar41_gui pelmar41_warnings)
