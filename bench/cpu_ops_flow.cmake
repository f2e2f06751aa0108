add_executable(bench_cpu_ops_flow ${CMAKE_CURRENT_LIST_DIR}/cpu_ops_flow.cpp)
target_link_libraries(bench_cpu_ops_flow PRIVATE kmrd_cpu kmrd_stubs benchmark::benchmark_main)
