add_executable(bench_ppu_sprites ${CMAKE_CURRENT_LIST_DIR}/ppu_sprites.cpp)
target_link_libraries(bench_ppu_sprites PRIVATE kmrd_ppu kmrd_stubs benchmark::benchmark_main)
