add_executable(bench_statesaver ${CMAKE_CURRENT_LIST_DIR}/statesaver.cpp)
target_link_libraries(bench_statesaver PRIVATE kmrd_shell benchmark::benchmark_main)
add_dependencies(bench_statesaver kmrd_shell_sramwriter_image kmrd_shell_kx1_tally_image)
build_path_definitions(bench_statesaver
  SRAMWRITER_IMAGE ${CMAKE_BINARY_DIR}/emulator/shell/sramwriter.vxrom
  KX1_TALLY_IMAGE ${CMAKE_BINARY_DIR}/emulator/shell/kx1_tally.vxrom)
