# The report fuzzer: the protocol, engine and forms sources (the lists come from those targets)
# with fuzz/ReportFuzzer.cpp, linked with Qt Core, libxlsxwriter and libzip (it reads the packages
# back with libzip). For a long run:
# <build>/fuzz/report/report_fuzzer -max_total_time=600 -max_len=16384 <corpus>.
pkg_check_modules(PELMAR41_REPORT_FUZZER_DEPS REQUIRED Qt6Core xlsxwriter libzip)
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
pelmar41_clang_fuzzer(report_fuzzer
  SOURCES ${_report_fuzzer_sources} ${CMAKE_CURRENT_LIST_DIR}/ReportFuzzer.cpp
  COMPILE_FLAGS -fPIC "-DPELMAR41_TEMPLATES=\"${PELMAR41_BIN_DIR}\""
                ${PELMAR41_REPORT_FUZZER_DEPS_CFLAGS}
  LINK_FLAGS ${PELMAR41_REPORT_FUZZER_DEPS_LDFLAGS})
# The fuzzer opens the templates the build lays beside the program.
add_dependencies(report_fuzzer pelmar41_templates)
pelmar41_fuzz_test(report_fuzzer 10 -max_len=16384)
set_tests_properties(report_fuzzer PROPERTIES LABELS "fuzz;forms" TIMEOUT 1800)
