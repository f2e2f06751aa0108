add_executable(bench_console_frame ${CMAKE_CURRENT_LIST_DIR}/console_frame.cpp)
target_link_libraries(bench_console_frame PRIVATE kmrd_shell benchmark::benchmark)
set_target_properties(bench_console_frame PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(bench_console_frame demo_mode1_image demo_mode7_image demo_stall_stop_image demo_stall_wait_image
  kmrd_rzp_rzpplot_image kmrd_kx1_selftest_image)
build_path_definitions(bench_console_frame
  DEMO_MODE1_IMAGE ${DEMO_MODE1_IMAGE} DEMO_MODE7_IMAGE ${DEMO_MODE7_IMAGE}
  DEMO_STALL_STOP_IMAGE ${DEMO_STALL_STOP_IMAGE} DEMO_STALL_WAIT_IMAGE ${DEMO_STALL_WAIT_IMAGE}
  RZPPLOT_IMAGE ${RZPPLOT_IMAGE} KX1_SELFTEST_IMAGE ${KX1_SELFTEST_IMAGE})
