# The review window and `pelmar41 review` against a ten-year log: <build>/bin/bench_review.
add_executable(bench_review ${CMAKE_CURRENT_LIST_DIR}/review/ReviewBench.cpp)
target_compile_definitions(bench_review PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(bench_review PRIVATE pelmar41_review_ui pelmar41_protocol pelmar41_simlog
                                           Qt6::Test pelmar41_warnings)
add_dependencies(bench_review pelmar41)

# The README's pictures of the review window.
add_executable(review_screenshots ${CMAKE_CURRENT_LIST_DIR}/review/ReviewScreenshots.cpp)
target_link_libraries(review_screenshots PRIVATE pelmar41_gui Qt6::Test pelmar41_warnings)

# The peak memory of `pelmar41 review` on logs of damage and on long logs:
# <build>/bin/bench_review_memory.
add_executable(bench_review_memory ${CMAKE_CURRENT_LIST_DIR}/review/ReviewMemoryBench.cpp)
target_compile_definitions(bench_review_memory PRIVATE PELMAR41_EXE="$<TARGET_FILE:pelmar41>")
target_link_libraries(bench_review_memory PRIVATE pelmar41_warnings)
add_dependencies(bench_review_memory pelmar41)
