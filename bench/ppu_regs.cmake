add_executable(bench_ppu_regs ${CMAKE_CURRENT_LIST_DIR}/ppu_regs.cpp)
target_link_libraries(bench_ppu_regs PRIVATE kmrd_ppu benchmark::benchmark_main)
