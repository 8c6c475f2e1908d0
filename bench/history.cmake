# The history of uploads: the History window, a rebuild, recording in PostgreSQL:
# <build>/bin/bench_history.
add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp)
find_package(SQLite3 REQUIRED)
target_link_libraries(bench_history PRIVATE pelmar41_history_ui pelmar41_history_test_support
                                            SQLite::SQLite3 pelmar41_warnings)
