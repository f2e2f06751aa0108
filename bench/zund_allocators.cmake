add_executable(bench_zund_allocators ${CMAKE_CURRENT_LIST_DIR}/zund_allocators.cpp)
target_link_libraries(bench_zund_allocators PRIVATE zund benchmark::benchmark_main)
