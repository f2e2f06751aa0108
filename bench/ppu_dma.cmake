add_executable(bench_ppu_dma ${CMAKE_CURRENT_LIST_DIR}/ppu_dma.cpp)
target_link_libraries(bench_ppu_dma PRIVATE kmrd_cpu_testing kmrd_cpu kmrd_ppu kmrd_apu kmrd_stubs
  benchmark::benchmark_main)
# Any assembled image gives the console its work-RAM map; the program itself is not run.
add_dependencies(bench_ppu_dma kmrd_cpu_fixture_busy)
build_path_definitions(bench_ppu_dma
  FIXTURE_BUSY_BIN $<TARGET_PROPERTY:kmrd_cpu_fixture_busy,BINARY_PATH>)
