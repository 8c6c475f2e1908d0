# The protocol fuzzer: the plain C++ protocol sources with fuzz/ProtocolFuzzer.cpp.
# For a long run: <build>/fuzz/protocol/protocol_fuzzer -max_total_time=600 <corpus>.
get_property(_protocol_sources GLOBAL PROPERTY PELMAR41_PROTOCOL_SOURCES)
pelmar41_clang_fuzzer(protocol_fuzzer
  SOURCES ${_protocol_sources} ${CMAKE_CURRENT_LIST_DIR}/ProtocolFuzzer.cpp)
pelmar41_fuzz_test(protocol_fuzzer 10)
set_tests_properties(protocol_fuzzer PROPERTIES LABELS "fuzz;protocol" TIMEOUT 900)
