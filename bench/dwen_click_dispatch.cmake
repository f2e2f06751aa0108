if(TARGET dwen_engine)
  add_executable(bench_dwen_click_dispatch ${CMAKE_CURRENT_LIST_DIR}/dwen_click_dispatch.cpp)
  target_link_libraries(bench_dwen_click_dispatch PRIVATE dwen_engine benchmark::benchmark_main)
endif()
