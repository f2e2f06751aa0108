# Test programs compile their sources in batches: most of a test file's compile time goes to parsing the
# test framework's and the project's headers, which a batch parses once. Test files keep their helpers
# in their own namespaces so that files of one program can share a translation unit.
# -DTEST_UNITY_BUILD=OFF compiles each test file alone (to find a clash or a missing include).
option(TEST_UNITY_BUILD "Compile the test programs' sources in batches" ON)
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

function(console_enable_test_unity_builds)
  if(NOT TEST_UNITY_BUILD)
    return()
  endif()
  console_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries MATCHES "GTest::")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TEST_UNITY_BATCH_SIZE})
      # A batch includes the test files, which GCC then takes for headers whose classes derive from a
      # fixture in an unnamed namespace.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()
