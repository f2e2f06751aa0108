add_executable(bench_present_gl ${CMAKE_CURRENT_LIST_DIR}/present_gl.cpp)
target_link_libraries(bench_present_gl PRIVATE kmrd_shell benchmark::benchmark)
