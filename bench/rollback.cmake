add_executable(bench_rollback ${CMAKE_CURRENT_LIST_DIR}/rollback.cpp)
target_link_libraries(bench_rollback PRIVATE kmrd_shell benchmark::benchmark_main)
add_dependencies(bench_rollback kmrd_shell_padecho_image)
build_path_definitions(bench_rollback PADECHO_IMAGE ${CMAKE_BINARY_DIR}/emulator/shell/padecho.vxrom)
