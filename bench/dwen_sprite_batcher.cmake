if(TARGET dwen_engine)
  add_executable(bench_dwen_sprite_batcher ${CMAKE_CURRENT_LIST_DIR}/dwen_sprite_batcher.cpp)
  target_link_libraries(bench_dwen_sprite_batcher PRIVATE dwen_engine fontbake_format benchmark::benchmark_main)
  build_path_definitions(bench_dwen_sprite_batcher
    DWEN_SHADER_SOURCES ${CMAKE_SOURCE_DIR}/engine/resources/render/shaders)
endif()
