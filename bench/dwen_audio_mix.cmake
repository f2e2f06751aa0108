if(TARGET platform_audio)
  add_executable(bench_dwen_audio_mix ${CMAKE_CURRENT_LIST_DIR}/dwen_audio_mix.cpp)
  target_link_libraries(bench_dwen_audio_mix PRIVATE platform_audio benchmark::benchmark_main)
endif()
