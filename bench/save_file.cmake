add_executable(bench_save_file ${CMAKE_CURRENT_LIST_DIR}/save_file.cpp)
target_link_libraries(bench_save_file PRIVATE kmrd_shell benchmark::benchmark_main)
add_dependencies(bench_save_file kmrd_shell_tally_image)
build_path_definitions(bench_save_file TALLY_IMAGE ${CMAKE_BINARY_DIR}/emulator/shell/tally.vxrom)
