add_executable(bench_bus_access ${CMAKE_CURRENT_LIST_DIR}/bus_access.cpp)
# The neighbour units' bus operations come from the recording fakes until the real units link here.
target_link_libraries(bench_bus_access PRIVATE kmrd_cpu kmrd_stubs benchmark::benchmark_main)
