add_executable(bench_ppu_export ${CMAKE_CURRENT_LIST_DIR}/ppu_export.cpp)
target_link_libraries(bench_ppu_export PRIVATE kmrd_ppu benchmark::benchmark_main)
