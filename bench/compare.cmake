# Two uploads of 100,000 records compared (Google Benchmark): <build>/bin/bench_compare.
add_executable(bench_compare ${CMAKE_CURRENT_LIST_DIR}/CompareBench.cpp)
target_link_libraries(bench_compare PRIVATE pelmar41_compare pelmar41_protocol pelmar41_warnings
                                            benchmark::benchmark)
set_target_properties(bench_compare PROPERTIES AUTOMOC OFF)
