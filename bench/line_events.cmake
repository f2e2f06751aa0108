add_executable(bench_line_events ${CMAKE_CURRENT_LIST_DIR}/line_events.cpp)
# The picture unit's and DMA operations come from the recording fakes until the real units link here.
target_link_libraries(bench_line_events PRIVATE kmrd_cpu kmrd_stubs benchmark::benchmark_main)
