if(TARGET dwen_engine)
  add_executable(bench_dwen_frame_pacing ${CMAKE_CURRENT_LIST_DIR}/dwen_frame_pacing.cpp)
  target_link_libraries(bench_dwen_frame_pacing PRIVATE dwen_engine benchmark::benchmark_main)
endif()
