# The pack of a service visit for two months of the demo interlock: <build>/bin/bench_visit.
add_executable(bench_visit ${CMAKE_CURRENT_LIST_DIR}/visit/VisitBench.cpp)
target_compile_definitions(bench_visit PRIVATE
  PELMAR41_DEMO_LOG="${CMAKE_SOURCE_DIR}/tools/demo_log.sh"
  PELMAR41_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(bench_visit PRIVATE pelmar41_visit Qt6::Widgets pelmar41_warnings)
add_dependencies(bench_visit pelmar41 interlock-sim pelmar41_templates)

# The README's picture of the pack viewer: <build>/bin/pack_viewer_screenshot VISIT_PDF OUT_PNG.
add_executable(pack_viewer_screenshot ${CMAKE_CURRENT_LIST_DIR}/visit/PackViewerScreenshot.cpp)
target_link_libraries(pack_viewer_screenshot PRIVATE pelmar41_visit_ui Qt6::Test
                                                     pelmar41_warnings)
