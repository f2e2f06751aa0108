add_executable(bench_cpu_present ${CMAKE_CURRENT_LIST_DIR}/cpu_present.cpp)
target_link_libraries(bench_cpu_present PRIVATE kmrd_shell benchmark::benchmark_main)
