# interlock-sim: a simulated interlock on a pseudo-terminal, for tests, the demo and benchmarks.
add_library(pelmar41_simlog STATIC ${CMAKE_CURRENT_LIST_DIR}/SimLog.cpp)
target_include_directories(pelmar41_simlog PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pelmar41_simlog PRIVATE pelmar41_warnings)

add_executable(interlock-sim ${CMAKE_CURRENT_LIST_DIR}/interlock_sim.cpp)
target_link_libraries(interlock-sim PRIVATE pelmar41_simlog pelmar41_warnings)
