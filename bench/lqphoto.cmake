add_executable(bench_lqphoto ${CMAKE_CURRENT_LIST_DIR}/lqphoto.cpp)
target_link_libraries(bench_lqphoto PRIVATE kmrd_flash kmrd_shell benchmark::benchmark_main)
