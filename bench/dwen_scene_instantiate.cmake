if(TARGET dwen_engine)
  add_executable(bench_dwen_scene_instantiate ${CMAKE_CURRENT_LIST_DIR}/dwen_scene_instantiate.cpp)
  target_link_libraries(bench_dwen_scene_instantiate PRIVATE dwen_engine benchmark::benchmark_main)
endif()
