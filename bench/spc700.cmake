add_executable(bench_spc700 ${CMAKE_CURRENT_LIST_DIR}/spc700.cpp)
target_link_libraries(bench_spc700 PRIVATE kmrd_apu benchmark::benchmark_main)
