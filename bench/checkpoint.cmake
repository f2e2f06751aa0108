add_executable(bench_checkpoint ${CMAKE_CURRENT_LIST_DIR}/checkpoint.cpp)
target_link_libraries(bench_checkpoint PRIVATE kmrd_shell kmrd_program_standins benchmark::benchmark_main)
add_dependencies(bench_checkpoint kmrd_shell_padecho_image)
target_compile_definitions(bench_checkpoint PRIVATE PADECHO_IMAGE="${CMAKE_BINARY_DIR}/emulator/shell/padecho.vxrom")
