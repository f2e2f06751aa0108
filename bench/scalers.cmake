add_executable(bench_scalers ${CMAKE_CURRENT_LIST_DIR}/scalers.cpp)
target_link_libraries(bench_scalers PRIVATE kmrd_shell benchmark::benchmark_main)
