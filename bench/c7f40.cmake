add_executable(bench_c7f40 ${CMAKE_CURRENT_LIST_DIR}/c7f40.cpp)
target_link_libraries(bench_c7f40 PRIVATE kmrd_shell kmrd_cpu_testing
  benchmark::benchmark_main)
set_target_properties(bench_c7f40 PROPERTIES ENABLE_EXPORTS ON)
# demo-mode1 as a cartridge that carries the $7F40 coprocessor, which it never starts.
wrap_vxrom(bench_c7f40_demo_image ROM demo_mode1_program
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo-mode1-c7f40.vxrom TITLE 4000 CHIP 4)
add_dependencies(bench_c7f40 demo_mode1_image bench_c7f40_demo_image c7f40_fixture_calc)
build_path_definitions(bench_c7f40
  DEMO_MODE1_IMAGE ${DEMO_MODE1_IMAGE}
  DEMO_MODE1_C7F40_IMAGE ${CMAKE_CURRENT_BINARY_DIR}/demo-mode1-c7f40.vxrom
  C7F40_CALC_BIN $<TARGET_PROPERTY:c7f40_fixture_calc,BINARY_PATH>)
