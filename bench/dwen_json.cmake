if(TARGET dwen_engine)
  add_executable(bench_dwen_json ${CMAKE_CURRENT_LIST_DIR}/dwen_json.cpp)
  target_link_libraries(bench_dwen_json PRIVATE dwen_engine benchmark::benchmark_main)
endif()
