# The report engine against openpyxl: one 130 x 17 sheet with a box on every cell, built and
# exported; prints both medians and the ratio.
add_executable(bench_engine engine/EngineBench.cpp)
target_compile_definitions(bench_engine PRIVATE
  PELMAR41_BIN_DIR="${PELMAR41_BIN_DIR}"
  PELMAR41_OPENPYXL_BENCH="${CMAKE_CURRENT_SOURCE_DIR}/engine/openpyxl_sheet.py")
target_link_libraries(bench_engine PRIVATE pelmar41_engine pelmar41_forms pelmar41_warnings)
add_dependencies(bench_engine pelmar41_templates)
set_target_properties(bench_engine PROPERTIES AUTOMOC OFF)
