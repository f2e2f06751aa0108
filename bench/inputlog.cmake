add_executable(bench_inputlog ${CMAKE_CURRENT_LIST_DIR}/inputlog.cpp)
target_link_libraries(bench_inputlog PRIVATE kmrd_shell benchmark::benchmark_main)
