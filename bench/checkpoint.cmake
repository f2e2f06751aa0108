add_executable(bench_checkpoint ${CMAKE_CURRENT_LIST_DIR}/checkpoint.cpp)
target_link_libraries(bench_checkpoint PRIVATE kmrd_shell benchmark::benchmark_main)
add_dependencies(bench_checkpoint kmrd_shell_padecho_image)
build_path_definitions(bench_checkpoint PADECHO_IMAGE ${CMAKE_BINARY_DIR}/emulator/shell/padecho.vxrom)
