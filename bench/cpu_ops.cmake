add_executable(bench_cpu_ops ${CMAKE_CURRENT_LIST_DIR}/cpu_ops.cpp)
# The neighbour units' bus operations come from the recording fakes until the real units link here.
target_link_libraries(bench_cpu_ops PRIVATE kmrd_cpu kmrd_stubs benchmark::benchmark_main)
