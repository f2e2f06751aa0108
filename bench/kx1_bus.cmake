add_executable(bench_kx1_bus ${CMAKE_CURRENT_LIST_DIR}/kx1_bus.cpp)
# The accelerator's register block comes from the recording fakes until its unit links here.
target_link_libraries(bench_kx1_bus PRIVATE kmrd_cpu kmrd_accelerator kmrd_stubs benchmark::benchmark_main)
