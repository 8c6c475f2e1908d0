# The report fuzzer, built by clang like the protocol fuzzer: a ctest test compiles the files, protocol,
# engine and forms sources with it (the lists come from those targets) and runs it briefly.
# For a long run: <build>/fuzz/report/report_fuzzer -max_total_time=600 -max_len=16384 <corpus>.
find_program(PELMAR41_CLANGXX NAMES clang++ clang++-14 REQUIRED)
pkg_check_modules(PELMAR41_LIBZIP REQUIRED libzip) # the fuzzer reads the packages back with it
set(_report_fuzzer_sources)
foreach(_target pelmar41_files pelmar41_protocol pelmar41_engine pelmar41_forms)
  get_target_property(_folder ${_target} SOURCE_DIR)
  get_target_property(_sources ${_target} SOURCES)
  foreach(_source IN LISTS _sources)
    # The command line (ReportCommand.cpp) is no part of the report path and needs the log files.
    if(_source MATCHES "\\.cpp$" AND NOT _source MATCHES "ReportCommand\\.cpp$")
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_folder} OUTPUT_VARIABLE _path)
      list(APPEND _report_fuzzer_sources ${_path})
    endif()
  endforeach()
endforeach()
add_test(NAME report_fuzzer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_report_fuzzer.sh ${PELMAR41_CLANGXX}
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz/report 10 ${PELMAR41_BIN_DIR}
                 ${_report_fuzzer_sources})
set_tests_properties(report_fuzzer PROPERTIES LABELS "fuzz;forms" TIMEOUT 1800)
