if(TARGET dwen_engine)
  add_executable(bench_dwen_resource_pump ${CMAKE_CURRENT_LIST_DIR}/dwen_resource_pump.cpp)
  target_link_libraries(bench_dwen_resource_pump PRIVATE dwen_engine benchmark::benchmark_main)
endif()
