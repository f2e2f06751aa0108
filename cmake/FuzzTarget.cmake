# add_fuzz_target(<name> SOURCE <files...> CORPUS <dirs...> [LIBRARIES <targets...>] [DEPENDS <targets...>]
#                 [PATHS <NAME> <path>...])
#
# Every build: fuzz_<name>_replay, the target's sources linked with the replay driver, and the ctest
# fuzz_<name>_replay that runs it over the corpus directories and their fixed mutations.
# With -DKMRD_FUZZ=ON and clang: fuzz_<name>, a libFuzzer program for long runs by hand.
# PATHS define each name in both programs as a path relative to their folder (build_path_definitions), for
# example an image a target loads.
option(KMRD_FUZZ "Build libFuzzer targets (clang only)" OFF)
if(KMRD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KMRD_FUZZ=ON needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

function(add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCE;CORPUS;LIBRARIES;DEPENDS;PATHS" ${ARGN})
  # The driver declares the target's optional hooks weak: it compiles apart from the target's files.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/emulator/shell/fuzz/ReplayDriver.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(fuzz_${name}_replay ${ARG_SOURCE} ${CMAKE_SOURCE_DIR}/emulator/shell/fuzz/ReplayDriver.cpp)
  target_link_libraries(fuzz_${name}_replay PRIVATE ${ARG_LIBRARIES})
  build_path_definitions(fuzz_${name}_replay ${ARG_PATHS})
  if(ARG_DEPENDS)
    add_dependencies(fuzz_${name}_replay ${ARG_DEPENDS})
  endif()
  # A short run for CI: 3 mutations of each corpus file (the full list: run the program by hand).
  add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay --per-file 3 ${ARG_CORPUS})
  # The checked build's leak check applies here as everywhere: a loader must give back the machine and
  # the image on every input.
  set_tests_properties(fuzz_${name}_replay PROPERTIES TIMEOUT 300
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen")

  if(KMRD_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBRARIES})
    build_path_definitions(fuzz_${name} ${ARG_PATHS})
    if(ARG_DEPENDS)
      add_dependencies(fuzz_${name} ${ARG_DEPENDS})
    endif()
  endif()
endfunction()
