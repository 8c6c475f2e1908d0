# Records rendered and tallied per second (Google Benchmark): <build>/bin/bench_protocol.
add_executable(bench_protocol ${CMAKE_CURRENT_LIST_DIR}/ProtocolBench.cpp)
target_link_libraries(bench_protocol PRIVATE pelmar41_protocol pelmar41_warnings
                                             benchmark::benchmark)
set_target_properties(bench_protocol PROPERTIES AUTOMOC OFF)
