if(TARGET dwen_engine)
  add_executable(bench_dwen_draw_list ${CMAKE_CURRENT_LIST_DIR}/dwen_draw_list.cpp)
  target_link_libraries(bench_dwen_draw_list PRIVATE dwen_engine benchmark::benchmark_main)
endif()
