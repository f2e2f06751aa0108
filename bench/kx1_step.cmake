add_executable(bench_kx1_step ${CMAKE_CURRENT_LIST_DIR}/kx1_step.cpp)
target_link_libraries(bench_kx1_step PRIVATE kmrd_cpu kmrd_accelerator kmrd_stubs benchmark::benchmark_main)
# The self-test cartridge's program, whose accelerator code one benchmark runs.
fixture_path_definition(bench_kx1_step KX1_SELFTEST_BIN kmrd_accelerator_program_kx1_selftest)
