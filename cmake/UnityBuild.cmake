# Libraries, programs and test programs compile their sources in batches: most of a file's compile time
# goes to parsing the project's, the standard library's and the test framework's headers, which a batch
# parses once. Each batch is a generated file that includes its sources by their path from the repository
# root, so the same sources give the same batch in every checkout and the compile cache is shared between
# checkouts.
# Files of one target keep their file-local helpers (unnamed namespaces, `static`) in names of their own,
# use no file-scope `using namespace` that makes a name ambiguous, and #undef the macros they define, so
# that any files of a target can share a batch.
# A source with compile options, definitions or include folders of its own (a file built with -mssse3),
# a generated source and a C file compile alone, and so does a source marked SKIP_UNITY_BUILD_INCLUSION:
# a library file whose functions a fake or stand-in replaces in some programs must stay an object of its
# own, so that the linker can leave it out.
# -DUNITY_BUILD=OFF compiles every file alone (to find a clash or a missing include);
# -DTEST_UNITY_BUILD=OFF only the test programs' files.
option(UNITY_BUILD "Compile the sources of libraries and programs in batches" ON)
option(TEST_UNITY_BUILD "Compile the test programs' sources in batches" ON)
set(UNITY_BATCH_SIZE 32 CACHE STRING "Library and program sources per batch")
set(TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Test sources per batch")

function(console_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    console_collect_targets(${child} child_targets)
    list(APPEND targets ${child_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes `text` to `path` only when it differs, so an unchanged batch is not rebuilt.
function(console_write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

# True when `source` (absolute) of a target in `source_dir` compiles the same inside a batch.
function(console_batchable source source_dir out)
  set(${out} FALSE PARENT_SCOPE)
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${source} NORMALIZE inside)
  if(NOT source MATCHES "\\.cpp$" OR NOT inside)
    return()
  endif()
  foreach(property GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS
      COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${source} DIRECTORY ${source_dir} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# `size` files per batch; with `even`, the files are spread evenly over as many batches (a size of 16 for
# 17 files gives 9 and 8, not 16 and 1).
function(console_batch_sources target size even)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept "")
  set(batched "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE absolute)
    console_batchable(${absolute} ${source_dir} batchable)
    if(batchable)
      cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
      list(APPEND batched ${relative})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(LENGTH batched count)
  set(batch_dir ${CMAKE_BINARY_DIR}/batches/${target})
  if(count LESS 2)
    file(REMOVE_RECURSE ${batch_dir})
    return()
  endif()
  set(per_batch ${size})
  if(even)
    math(EXPR batches "(${count} + ${size} - 1) / ${size}")
    math(EXPR per_batch "(${count} + ${batches} - 1) / ${batches}")
  endif()
  set(index 0)
  set(batch_text "")
  set(in_batch 0)
  foreach(relative IN LISTS batched)
    string(APPEND batch_text "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL per_batch)
      console_write_if_changed(${batch_dir}/batch_${index}.cpp "${batch_text}")
      list(APPEND kept ${batch_dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(batch_text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    console_write_if_changed(${batch_dir}/batch_${index}.cpp "${batch_text}")
    list(APPEND kept ${batch_dir}/batch_${index}.cpp)
  endif()
  # Batches left from a configuration with more files would only confuse a reader.
  file(GLOB stale ${batch_dir}/batch_*.cpp)
  list(REMOVE_ITEM stale ${kept})
  if(stale)
    file(REMOVE ${stale})
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  # A batch includes the sources, which GCC then takes for headers whose classes have members or bases
  # of a type in an unnamed namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

function(console_enable_unity_builds)
  console_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(type STREQUAL "EXECUTABLE" AND libraries MATCHES "GTest::")
      # Test files name their fixtures through the repository root's path relative to their folder, where
      # CTest runs them; they start there wherever they are started from (base/tests/StartInProgramFolder.cpp).
      build_path_definitions(${target} TEST_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/base/tests/StartInProgramFolder.cpp)
      if(UNITY_BUILD AND TEST_UNITY_BUILD)
        console_batch_sources(${target} ${TEST_UNITY_BATCH_SIZE} FALSE)
      endif()
    elseif(UNITY_BUILD)
      console_batch_sources(${target} ${UNITY_BATCH_SIZE} TRUE)
    endif()
  endforeach()
endfunction()
