# Checked (AddressSanitizer) builds: a test process of a large program spends about a second starting up
# (sanitizer set-up, loading), so one process per discovered test makes start-up a large part of the
# checked test pass. There every gtest_discover_tests call registers a few shards of its program instead
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), named <target>.shard<i>of<n>, with the call's filter and
# properties. Normal builds keep one CTest test per test. -DSANITIZER_TEST_SHARDS=OFF goes back to that.
option(SANITIZER_TEST_SHARDS "Checked builds run each test program as a few shards" ON)

# separate_tests(<target> <Suite.Test>...): tests that stay CTest tests of their own with shards, named
# <prefix><Suite.Test> and left out of the shards: tests that skip where the machine lacks something
# (privilege, a second file system, a CPU), since a shard that ran one would pass and hide the skip,
# and tests run by name (ctest -R) to check a change. CTest's summary lists a skip of one. Call before
# the program's gtest_discover_tests. Without shards every test is a CTest test already and
# gtest_discover_tests marks a skip.
function(separate_tests target)
  set_property(TARGET ${target} APPEND PROPERTY SEPARATE_TESTS ${ARGN})
endfunction()
# whole_console_tests(<test>...): tests that run the whole console (the real tamsel-mcp supervising the
# menu and the games). tamsel-mcp runs them with its waits ten times as long (TAMSEL_TIME_SCALE, which
# console builds ignore): the menu's stop, 2 s on the console, can take longer in a build of ours on a
# busy machine. The waits only bound a child that fails, so the tests still check the console's exact
# road; the scenario tests keep the console's own budget. In the checked build their programs also skip
# the leak scan at exit, the slowest part of a stop; the menu's and the emulator's own leak tests keep it.
set(WHOLE_CONSOLE_TIME_SCALE 10)
function(whole_console_tests)
  set(modification "TAMSEL_TIME_SCALE=set:${WHOLE_CONSOLE_TIME_SCALE}")
  if(SANITIZE MATCHES "address")
    list(APPEND modification "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION "${modification}")
endfunction()
if(NOT SANITIZE MATCHES "address")
  return()
endif()
# A position-independent program relocates over a million addresses at every start under
# AddressSanitizer (a third of the start-up); fixed-address programs skip that.
string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
# Programs keep the system libraries loaded to the end (KeepLibrariesLoaded.c says why), once all targets
# exist.
add_library(keep_libraries_loaded OBJECT ${CMAKE_CURRENT_LIST_DIR}/KeepLibrariesLoaded.c)
console_add_to_every_program(keep_libraries_loaded dlclose)
if(NOT SANITIZER_TEST_SHARDS)
  return()
endif()

# Tests per shard: the shards of one program spread its slow tests (gtest deals the tests out in turn).
set(SANITIZER_TESTS_PER_SHARD 30)
set(SANITIZER_MAX_SHARDS 8)
# A shard runs many tests: its time-out is the sum of theirs, not one test's.
set(SANITIZER_SHARD_TIMEOUT 1200)

# The number of TEST-like definitions in the target's sources: the size of the program, roughly.
function(_sanitizer_count_tests target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(count 0)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    if(source MATCHES "\\.(cpp|cc)$" AND EXISTS "${source}")
      file(STRINGS "${source}" lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
      list(LENGTH lines n)
      math(EXPR count "${count} + ${n}")
    endif()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# The properties a gtest_discover_tests call gave, but ENVIRONMENT, on one of its tests (reads the
# caller's `keys` and `values_<key>`).
function(_sanitizer_call_properties name)
  foreach(key IN LISTS keys)
    if(NOT key STREQUAL "ENVIRONMENT")
      set_tests_properties(${name} PROPERTIES ${key} "${values_${key}}")
    endif()
  endforeach()
endfunction()

function(gtest_discover_tests target)
  cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
    "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TEST_LIST;DISCOVERY_TIMEOUT;DISCOVERY_MODE;XML_OUTPUT_DIR;TEST_FILTER"
    "EXTRA_ARGS;PROPERTIES" ${ARGN})
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  # A call that names some suites (a positive filter) is a small part of its program: one shard.
  set(shards 1)
  if(NOT arg_TEST_FILTER OR arg_TEST_FILTER MATCHES "^-")
    _sanitizer_count_tests(${target} count)
    math(EXPR shards "(${count} + ${SANITIZER_TESTS_PER_SHARD} - 1) / ${SANITIZER_TESTS_PER_SHARD}")
    if(shards LESS 1)
      set(shards 1)
    elseif(shards GREATER SANITIZER_MAX_SHARDS)
      set(shards ${SANITIZER_MAX_SHARDS})
    endif()
  endif()
  # Several calls on one program (different filters) get their own names.
  get_property(calls GLOBAL PROPERTY _sanitizer_shard_calls_${target})
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR next "${calls} + 1")
  set_property(GLOBAL PROPERTY _sanitizer_shard_calls_${target} ${next})
  set(group "")
  if(calls GREATER 0)
    set(group "-${calls}")
  endif()

  # The properties as key -> values; ENVIRONMENT's values are one list (the call's arguments split it).
  set(keys "")
  set(key "")
  set(known ENVIRONMENT LABELS RESOURCE_LOCK RUN_SERIAL TIMEOUT PROCESSORS COST DEPENDS FIXTURES_REQUIRED
    SKIP_RETURN_CODE WILL_FAIL)
  foreach(item IN LISTS arg_PROPERTIES)
    if(item IN_LIST known)
      set(key ${item})
      list(APPEND keys ${key})
      set(values_${key} "")
    elseif(key)
      list(APPEND values_${key} "${item}")
    endif()
  endforeach()

  # The separate tests run alone: the first call on the program registers them.
  get_target_property(alone ${target} SEPARATE_TESTS)
  set(filter_text "${arg_TEST_FILTER}")
  if(alone)
    list(JOIN alone ":" alone_text)
    if(filter_text MATCHES "-")
      set(filter_text "${filter_text}:${alone_text}")
    else()
      set(filter_text "${filter_text}-${alone_text}")
    endif()
    if(calls EQUAL 0)
      foreach(case IN LISTS alone)
        set(name "${arg_TEST_PREFIX}${case}")
        add_test(NAME ${name} COMMAND ${target} --gtest_filter=${case} ${arg_EXTRA_ARGS}
          WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}")
        set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
          ENVIRONMENT "${values_ENVIRONMENT}")
        _sanitizer_call_properties(${name})
      endforeach()
    endif()
  endif()
  set(filter "")
  if(filter_text)
    set(filter "--gtest_filter=${filter_text}")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${target}${group}.shard${number}of${shards}")
    add_test(NAME ${name} COMMAND ${target} ${filter} ${arg_EXTRA_ARGS}
      WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}")
    set(environment ${values_ENVIRONMENT} GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${SANITIZER_SHARD_TIMEOUT} ENVIRONMENT "${environment}")
    _sanitizer_call_properties(${name})
  endforeach()
endfunction()
