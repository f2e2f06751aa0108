add_executable(bench_zund_timerqueue ${CMAKE_CURRENT_LIST_DIR}/zund_timerqueue.cpp)
target_link_libraries(bench_zund_timerqueue PRIVATE zund benchmark::benchmark_main)
