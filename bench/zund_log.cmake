add_executable(bench_zund_log ${CMAKE_CURRENT_LIST_DIR}/zund_log.cpp)
target_link_libraries(bench_zund_log PRIVATE zund_malloc_counter zund benchmark::benchmark_main)
