add_executable(bench_tarzic_detect ${CMAKE_CURRENT_LIST_DIR}/tarzic_detect.cpp)
target_link_libraries(bench_tarzic_detect PRIVATE kmrd_flash benchmark::benchmark_main)
