add_executable(bench_cpu_ops_alu ${CMAKE_CURRENT_LIST_DIR}/cpu_ops_alu.cpp)
target_link_libraries(bench_cpu_ops_alu PRIVATE kmrd_cpu kmrd_stubs benchmark::benchmark_main)
