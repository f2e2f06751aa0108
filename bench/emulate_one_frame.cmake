add_executable(bench_emulate_one_frame ${CMAKE_CURRENT_LIST_DIR}/emulate_one_frame.cpp)
# The frame stand-ins (two-cycle sound CPU) go first so the units' own instruction set is not linked.
target_link_libraries(bench_emulate_one_frame PRIVATE kmrd_frame_standins kmrd_shell kmrd_cpu kmrd_ppu kmrd_stubs
  kmrd_apu benchmark::benchmark_main)
add_dependencies(bench_emulate_one_frame kmrd_shell_loadcheck_image)
build_path_definitions(bench_emulate_one_frame
  LOADCHECK_IMAGE ${CMAKE_BINARY_DIR}/emulator/shell/loadcheck.vxrom)
