add_executable(bench_shell_loop ${CMAKE_CURRENT_LIST_DIR}/shell_loop.cpp)
target_link_libraries(bench_shell_loop PRIVATE kmrd_shell benchmark::benchmark_main)
