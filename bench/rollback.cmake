add_executable(bench_rollback ${CMAKE_CURRENT_LIST_DIR}/rollback.cpp)
target_link_libraries(bench_rollback PRIVATE kmrd_shell kmrd_program_standins benchmark::benchmark_main)
