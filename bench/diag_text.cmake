add_executable(bench_diag_text ${CMAKE_CURRENT_LIST_DIR}/diag_text.cpp)
target_link_libraries(bench_diag_text PRIVATE diag_text benchmark::benchmark)
