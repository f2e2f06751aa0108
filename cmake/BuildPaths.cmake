# build_path_definitions(<target> <macro> <path> [<macro> <path>...])
# Defines each macro as a string: the path (a file or folder of the checkout or the build, generator
# expressions allowed) relative to the target's binary folder. CTest runs the tests there and the program
# itself lies there, so a test opens the path as it is and a program run from elsewhere (a benchmark, a
# fuzz replay) resolves it against its own folder (base/tests/ProgramFolder.h). No checkout's folder is
# compiled in: clones in other folders share the compile cache.
function(build_path_definitions target)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "build_path_definitions(${target}): a macro without a path")
  endif()
  while(pairs)
    list(POP_FRONT pairs macro path)
    target_compile_definitions(${target} PRIVATE
      ${macro}="$<PATH:RELATIVE_PATH,$<PATH:NORMAL_PATH,${path}>,${binary_dir}>")
  endwhile()
endfunction()
