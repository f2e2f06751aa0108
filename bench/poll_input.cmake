add_executable(bench_poll_input ${CMAKE_CURRENT_LIST_DIR}/poll_input.cpp)
target_link_libraries(bench_poll_input PRIVATE kmrd_shell benchmark::benchmark_main)
