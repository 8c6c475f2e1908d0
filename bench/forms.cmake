# The four reports for a ten-year log, built and exported (Google Benchmark):
# <build>/bin/bench_forms.
add_executable(bench_forms ${CMAKE_CURRENT_LIST_DIR}/forms/ReportsBench.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/forms/TenYearTables.h)
target_compile_definitions(bench_forms PRIVATE PELMAR41_BIN_DIR="${PELMAR41_BIN_DIR}")
target_link_libraries(bench_forms PRIVATE pelmar41_forms pelmar41_warnings benchmark::benchmark)
add_dependencies(bench_forms pelmar41_templates)
set_target_properties(bench_forms PROPERTIES AUTOMOC OFF)
