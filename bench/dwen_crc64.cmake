if(TARGET dwen_engine)
  add_executable(bench_dwen_crc64 ${CMAKE_CURRENT_LIST_DIR}/dwen_crc64.cpp)
  target_link_libraries(bench_dwen_crc64 PRIVATE dwen_engine benchmark::benchmark_main)
endif()
