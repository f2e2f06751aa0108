add_executable(bench_overlay ${CMAKE_CURRENT_LIST_DIR}/overlay.cpp)
target_link_libraries(bench_overlay PRIVATE kmrd_shell benchmark::benchmark_main)
