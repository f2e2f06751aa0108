# assemble_65816(<target> SOURCE <file.s> [CONFIG <file.cfg>])
# Assembles a 65816 test program with ca65/ld65 into <build>/<target>.bin and makes a target
# of that name. The path of the binary is stored in the target property BINARY_PATH; tests read it
# through a compile definition, for example:
#   target_compile_definitions(t PRIVATE PROGRAM_BIN="$<TARGET_PROPERTY:prog,BINARY_PATH>")
# The default linker configuration lays two 32 KiB banks ($00:8000 and $01:8000) into one flat file.
function(assemble_65816 target)
  cmake_parse_arguments(ARG "" "SOURCE;CONFIG" "" ${ARGN})
  if(NOT ARG_CONFIG)
    set(ARG_CONFIG ${CMAKE_SOURCE_DIR}/cmake/65816-flat.cfg)
  endif()
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  get_filename_component(config ${ARG_CONFIG} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(OUTPUT ${out}.bin
    COMMAND ${CA65} --cpu 65816 -l ${out}.lst -o ${out}.o ${source}
    COMMAND ${LD65} -C ${config} -m ${out}.map -Ln ${out}.lbl -o ${out}.bin ${out}.o
    DEPENDS ${source} ${config}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Assembling 65816 program ${target}")
  add_custom_target(${target} ALL DEPENDS ${out}.bin)
  set_target_properties(${target} PROPERTIES BINARY_PATH ${out}.bin)
endfunction()
