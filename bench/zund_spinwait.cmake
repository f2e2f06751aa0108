add_executable(bench_zund_spinwait ${CMAKE_CURRENT_LIST_DIR}/zund_spinwait.cpp)
target_link_libraries(bench_zund_spinwait PRIVATE zund benchmark::benchmark_main)
