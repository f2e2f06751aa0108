add_executable(bench_title_dispatch ${CMAKE_CURRENT_LIST_DIR}/title_dispatch.cpp)
# The frame stand-ins (two-cycle sound CPU) go first so the units' own instruction set is not linked.
target_link_libraries(bench_title_dispatch PRIVATE kmrd_frame_standins kmrd_title_rig kmrd_cpu_testing kmrd_titles
  kmrd_cpu kmrd_ppu kmrd_stubs kmrd_apu benchmark::benchmark_main)
add_dependencies(bench_title_dispatch kmrd_title_dispatch)
build_path_definitions(bench_title_dispatch
  TITLE_DISPATCH_BIN $<TARGET_PROPERTY:kmrd_title_dispatch,BINARY_PATH>)
