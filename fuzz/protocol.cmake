# The protocol fuzzer is built by clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) outside the main g++ build: a ctest test compiles the plain C++
# protocol sources with it and runs the fuzzer briefly, so the target cannot rot.
# For a long run: fuzz/run_protocol_fuzzer.sh clang++ <source> <out> <seconds> <sources...>,
# or the built binary <build>/fuzz/protocol/protocol_fuzzer -max_total_time=600 <corpus>.
find_program(PELMAR41_CLANGXX NAMES clang++ clang++-14 REQUIRED)
get_property(_protocol_sources GLOBAL PROPERTY PELMAR41_PROTOCOL_SOURCES)
add_test(NAME protocol_fuzzer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_protocol_fuzzer.sh ${PELMAR41_CLANGXX}
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz/protocol 10 ${_protocol_sources})
set_tests_properties(protocol_fuzzer PROPERTIES LABELS "fuzz;protocol" TIMEOUT 900)
