add_executable(bench_rom_patches ${CMAKE_CURRENT_LIST_DIR}/rom_patches.cpp)
target_link_libraries(bench_rom_patches PRIVATE kmrd_rompatches kmrd_shell benchmark::benchmark_main)
