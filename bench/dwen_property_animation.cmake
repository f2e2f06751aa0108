if(TARGET dwen_engine)
  add_executable(bench_dwen_property_animation ${CMAKE_CURRENT_LIST_DIR}/dwen_property_animation.cpp)
  target_link_libraries(bench_dwen_property_animation PRIVATE dwen_engine benchmark::benchmark_main)
endif()
