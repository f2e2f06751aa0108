add_executable(bench_cmdcop ${CMAKE_CURRENT_LIST_DIR}/cmdcop.cpp)
# Linked as the program links the unit, so the library's other objects find what they use.
target_link_libraries(bench_cmdcop PRIVATE kmrd_shell benchmark::benchmark_main)
