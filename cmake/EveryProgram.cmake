# console_add_to_every_program(<object library> <symbol>): once all targets exist, links the object library
# into every program of the tree and exports <symbol> from the program, so that the libraries it loads at
# run time (the GL driver among them) call the program's own <symbol>.
function(console_add_to_every_program objects symbol)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _console_add_to_every_program [[${objects}]] [[${symbol}]])")
endfunction()
function(_console_add_to_every_program objects symbol)
  console_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(type STREQUAL "EXECUTABLE" AND NOT imported)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
      target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=${symbol}")
    endif()
  endforeach()
endfunction()

# Library threads keep to the CPUs the program was given (base/concurrency/LibraryThreadCpus.c).
add_library(library_thread_cpus OBJECT ${CMAKE_SOURCE_DIR}/base/concurrency/LibraryThreadCpus.c)
console_add_to_every_program(library_thread_cpus pthread_setaffinity_np)
