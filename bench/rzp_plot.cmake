add_executable(bench_rzp_plot ${CMAKE_CURRENT_LIST_DIR}/rzp_plot.cpp)
# The coprocessor on its own: its library and the console core it raises interrupts on.
target_link_libraries(bench_rzp_plot PRIVATE kmrd_coprocessors kmrd_cpu kmrd_stubs benchmark::benchmark_main)
