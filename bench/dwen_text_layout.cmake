if(TARGET dwen_engine)
  add_executable(bench_dwen_text_layout ${CMAKE_CURRENT_LIST_DIR}/dwen_text_layout.cpp)
  target_link_libraries(bench_dwen_text_layout PRIVATE dwen_engine benchmark::benchmark_main)
endif()
