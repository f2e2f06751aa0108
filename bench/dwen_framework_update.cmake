if(TARGET dwen_engine)
  add_executable(bench_dwen_framework_update ${CMAKE_CURRENT_LIST_DIR}/dwen_framework_update.cpp)
  target_link_libraries(bench_dwen_framework_update PRIVATE dwen_engine benchmark::benchmark_main)
endif()
