if(TARGET dwen_engine)
  add_executable(bench_dwen_lua_binding_call ${CMAKE_CURRENT_LIST_DIR}/dwen_lua_binding_call.cpp)
  target_link_libraries(bench_dwen_lua_binding_call PRIVATE dwen_engine benchmark::benchmark_main)
endif()
