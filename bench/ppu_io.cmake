add_executable(bench_ppu_io ${CMAKE_CURRENT_LIST_DIR}/ppu_io.cpp)
target_link_libraries(bench_ppu_io PRIVATE kmrd_ppu kmrd_stubs kmrd_apu benchmark::benchmark_main)
