add_executable(bench_ppu_mode7 ${CMAKE_CURRENT_LIST_DIR}/ppu_mode7.cpp)
target_link_libraries(bench_ppu_mode7 PRIVATE kmrd_ppu kmrd_stubs benchmark::benchmark_main)
