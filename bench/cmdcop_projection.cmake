add_executable(bench_cmdcop_projection ${CMAKE_CURRENT_LIST_DIR}/cmdcop_projection.cpp)
# Linked as the program links the unit, so the library's other objects find what they use.
target_link_libraries(bench_cmdcop_projection PRIVATE kmrd_shell benchmark::benchmark_main)
