add_executable(bench_kx1_hooks ${CMAKE_CURRENT_LIST_DIR}/kx1_hooks.cpp)
target_link_libraries(bench_kx1_hooks PRIVATE kmrd_cpu_testing kmrd_accelerator kmrd_cpu kmrd_ppu kmrd_apu
  kmrd_stubs benchmark::benchmark_main)
assemble_65816(bench_kx1_hooks_program SOURCE ${CMAKE_CURRENT_LIST_DIR}/kx1_hooks.s)
add_dependencies(bench_kx1_hooks bench_kx1_hooks_program)
build_path_definitions(bench_kx1_hooks
  KX1_HOOKS_BENCH_BIN $<TARGET_PROPERTY:bench_kx1_hooks_program,BINARY_PATH>)
