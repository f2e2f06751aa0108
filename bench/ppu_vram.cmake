add_executable(bench_ppu_vram ${CMAKE_CURRENT_LIST_DIR}/ppu_vram.cpp)
target_link_libraries(bench_ppu_vram PRIVATE kmrd_ppu benchmark::benchmark_main)
