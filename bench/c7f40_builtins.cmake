add_executable(bench_c7f40_builtins ${CMAKE_CURRENT_LIST_DIR}/c7f40_builtins.cpp)
target_link_libraries(bench_c7f40_builtins PRIVATE kmrd_cpu_testing kmrd_cpu kmrd_ppu kmrd_apu kmrd_stubs
  benchmark::benchmark_main)
