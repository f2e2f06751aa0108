add_executable(bench_tarzic ${CMAKE_CURRENT_LIST_DIR}/tarzic.cpp)
target_link_libraries(bench_tarzic PRIVATE kmrd_flash kmrd_shell benchmark::benchmark_main)
