add_executable(bench_cpu_frame ${CMAKE_CURRENT_LIST_DIR}/cpu_frame.cpp)
# The frame stand-ins (two-cycle sound CPU) go first so the units' own instruction set is not linked.
target_link_libraries(bench_cpu_frame PRIVATE kmrd_frame_standins kmrd_cpu_testing kmrd_cpu kmrd_ppu kmrd_stubs
  kmrd_apu benchmark::benchmark_main)
add_dependencies(bench_cpu_frame kmrd_cpu_fixture_busy)
build_path_definitions(bench_cpu_frame
  FIXTURE_BUSY_BIN $<TARGET_PROPERTY:kmrd_cpu_fixture_busy,BINARY_PATH>)
