add_executable(bench_kx1_step ${CMAKE_CURRENT_LIST_DIR}/kx1_step.cpp)
target_link_libraries(bench_kx1_step PRIVATE kmrd_cpu kmrd_accelerator kmrd_stubs benchmark::benchmark_main)
