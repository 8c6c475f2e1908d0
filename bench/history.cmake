# The history of uploads: the History window, a rebuild, recording in PostgreSQL:
# <build>/bin/bench_history.
add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(bench_history PRIVATE pelmar41_history_ui pelmar41_history_test_support
                                            SQLite::SQLite3 pelmar41_warnings)

# The history under load on PostgreSQL: the window's first page over 100,000 uploads, one upload
# recorded, fifty agent processes at once: <build>/bin/bench_history_load.
add_executable(bench_history_agent ${CMAKE_CURRENT_LIST_DIR}/HistoryAgentBench.cpp)
target_link_libraries(bench_history_agent PRIVATE pelmar41_history pelmar41_history_test_support
                                                  pelmar41_warnings)
add_executable(bench_history_load ${CMAKE_CURRENT_LIST_DIR}/HistoryLoadBench.cpp)
target_link_libraries(bench_history_load PRIVATE pelmar41_history_ui pelmar41_history_test_support
                                                 pelmar41_warnings)
target_compile_definitions(bench_history_load PRIVATE
  PELMAR41_AGENT="$<TARGET_FILE:bench_history_agent>")
add_dependencies(bench_history_load bench_history_agent)
