# assemble_65816(<target> SOURCE <file.s> [CONFIG <file.cfg>] [DEPENDS <generated files...>]
#                [DEFINES <symbol[=value]>...])
# Assembles a 65816 test program with ca65/ld65 into <build>/<target>.bin and makes a target
# of that name. The path of the binary is stored in the target property BINARY_PATH; tests read it
# through a compile definition made by fixture_path_definition (below).
# The default linker configuration is the mapping-kind-20 test image (emulator/cpu/tests/fixtures/kind20.cfg):
# two 32 KiB banks ($00:8000 and $01:8000) in one file, with the internal header and the vectors.
# ca65 writes the files the source includes (.include, .incbin) into a dependency file, so editing an
# include file reassembles exactly the programs that use it. DEPENDS names generated files the source
# reads, so they are made before the first assembly. DEFINES are ca65 symbols (-D), so one source can
# be assembled into more than one program.
function(assemble_65816 target)
  cmake_parse_arguments(ARG "" "SOURCE;CONFIG" "DEPENDS;DEFINES" ${ARGN})
  if(NOT ARG_CONFIG)
    set(ARG_CONFIG ${CMAKE_SOURCE_DIR}/emulator/cpu/tests/fixtures/kind20.cfg)
  endif()
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  get_filename_component(config ${ARG_CONFIG} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(defines)
  foreach(define ${ARG_DEFINES})
    list(APPEND defines -D ${define})
  endforeach()
  # Two steps: the dependency file names the object as its output. The object also depends on this
  # file, so a build folder made before the dependency file existed reassembles once and starts tracking.
  add_custom_command(OUTPUT ${out}.o
    COMMAND ${CA65} --cpu 65816 ${defines} --create-dep ${out}.d -l ${out}.lst -o ${out}.o ${source}
    DEPENDS ${source} ${ARG_DEPENDS} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPFILE ${out}.d
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Assembling 65816 program ${target}")
  add_custom_command(OUTPUT ${out}.bin
    COMMAND ${LD65} -C ${config} -m ${out}.map -Ln ${out}.lbl -o ${out}.bin ${out}.o
    DEPENDS ${out}.o ${config}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Linking 65816 program ${target}")
  add_custom_target(${target} ALL DEPENDS ${out}.bin)
  set_target_properties(${target} PROPERTIES BINARY_PATH ${out}.bin)
endfunction()

# fixture_path_definition(<test target> <macro> <program target>)
# Makes <test target> depend on the assembled program and defines <macro> as the program's path relative
# to the test's binary folder (build_path_definitions).
function(fixture_path_definition test_target macro program_target)
  add_dependencies(${test_target} ${program_target})
  build_path_definitions(${test_target} ${macro} $<TARGET_PROPERTY:${program_target},BINARY_PATH>)
endfunction()

# prepare_title_fixture(<target> PROGRAM <assembled target> TITLE <title> [FLIP <offset>])
# The raw image of an assembled program given, at every place the title's ROM patches compare, the
# bytes they expect (mktitlefixture), as <build>/<target>.bin with the target property BINARY_PATH (what
# wrap_vxrom wraps); FLIP then inverts the byte at <offset>.
function(prepare_title_fixture target)
  cmake_parse_arguments(ARG "" "PROGRAM;TITLE;FLIP" "" ${ARGN})
  get_target_property(program ${ARG_PROGRAM} BINARY_PATH)
  set(fixture ${CMAKE_CURRENT_BINARY_DIR}/${target}.bin)
  set(flip)
  if(DEFINED ARG_FLIP)
    set(flip FLIP ${ARG_FLIP})
  endif()
  add_custom_command(OUTPUT ${fixture}
    COMMAND mktitlefixture ${program} ${fixture} ${ARG_TITLE} ${flip}
    DEPENDS mktitlefixture ${ARG_PROGRAM} ${program}
    COMMENT "Preparing ${target} for the ROM patches of title ${ARG_TITLE}")
  add_custom_target(${target} ALL DEPENDS ${fixture})
  set_target_properties(${target} PROPERTIES BINARY_PATH ${fixture})
endfunction()

# add_title_cartridge(<target> SOURCE <file.s> TITLE <n> [MAPPING 20|21] [CHIP <k>] [CONFIG <file.cfg>]
#                     [PATCHED_FOR <title> [FLIP <offset>]])
# A title cartridge: a test program of ours that carries a title number, so the title's per-title code
# fires on it. The program is assembled as <target> (assemble_65816; its raw image, BINARY_PATH, is what
# a test loads into a TitleRig) and wrapped as <target>_image (wrap_vxrom of the emulator shell, with the
# title, mapping and chip kind in the container header; its IMAGE_PATH is what `ravik-kmrd -rom` runs).
# MAPPING defaults to 20, CHIP to 0, CONFIG to lorom1m.cfg (mapping 20) or hirom512k.cfg (mapping 21),
# both beside kind20.cfg.
# PATCHED_FOR gives the raw image, at every place that title's ROM patches compare, the bytes they expect
# (prepare_title_fixture, growing the image as far as they reach), so the load applies them instead of
# refusing the image with 80; FLIP then inverts the byte at <offset>, for a test of a refused image.
function(add_title_cartridge target)
  cmake_parse_arguments(ARG "" "SOURCE;TITLE;MAPPING;CHIP;CONFIG;PATCHED_FOR;FLIP" "" ${ARGN})
  if(NOT ARG_SOURCE OR NOT ARG_TITLE)
    message(FATAL_ERROR "add_title_cartridge(${target}): SOURCE and TITLE are required")
  endif()
  if(DEFINED ARG_FLIP AND NOT DEFINED ARG_PATCHED_FOR)
    message(FATAL_ERROR "add_title_cartridge(${target}): FLIP needs PATCHED_FOR")
  endif()
  if(NOT ARG_MAPPING)
    set(ARG_MAPPING 20)
  endif()
  if(NOT ARG_CHIP)
    set(ARG_CHIP 0)
  endif()
  if(NOT ARG_CONFIG)
    set(fixtures ${CMAKE_SOURCE_DIR}/emulator/cpu/tests/fixtures)
    if(ARG_MAPPING EQUAL 21)
      set(ARG_CONFIG ${fixtures}/hirom512k.cfg)
    else()
      set(ARG_CONFIG ${fixtures}/lorom1m.cfg)
    endif()
  endif()
  if(DEFINED ARG_PATCHED_FOR)
    assemble_65816(${target}_program SOURCE ${ARG_SOURCE} CONFIG ${ARG_CONFIG})
    set(flip)
    if(DEFINED ARG_FLIP)
      set(flip FLIP ${ARG_FLIP})
    endif()
    prepare_title_fixture(${target} PROGRAM ${target}_program TITLE ${ARG_PATCHED_FOR} ${flip})
  else()
    assemble_65816(${target} SOURCE ${ARG_SOURCE} CONFIG ${ARG_CONFIG})
  endif()
  wrap_vxrom(${target}_image ROM ${target} OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.vxrom
    TITLE ${ARG_TITLE} CHIP ${ARG_CHIP} MAPPING ${ARG_MAPPING})
endfunction()
