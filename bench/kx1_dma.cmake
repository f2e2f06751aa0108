add_executable(bench_kx1_dma ${CMAKE_CURRENT_LIST_DIR}/kx1_dma.cpp)
target_link_libraries(bench_kx1_dma PRIVATE kmrd_cpu kmrd_accelerator kmrd_stubs benchmark::benchmark_main)
