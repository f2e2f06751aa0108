add_executable(bench_dsp ${CMAKE_CURRENT_LIST_DIR}/dsp.cpp)
target_link_libraries(bench_dsp PRIVATE kmrd_apu benchmark::benchmark_main)
