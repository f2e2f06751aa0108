add_executable(bench_apu_callback ${CMAKE_CURRENT_LIST_DIR}/apu_callback.cpp)
target_link_libraries(bench_apu_callback PRIVATE kmrd_apu benchmark::benchmark_main)
