# SPDX-License-Identifier: MIT
# Assembling 6502 sources with ca65/ld65 at build time.
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

# lurak_assemble(<target> OUTPUT <file> CONFIG <ld65 cfg> SOURCES <s...> [INCLUDES <dir...>]
#                [LABELS <file>])
# Assembles the sources and links them into one raw binary. LABELS also
# writes ld65's label file (every label, with the sources' debug info).
function(lurak_assemble target)
  cmake_parse_arguments(A "" "OUTPUT;CONFIG;LABELS" "SOURCES;INCLUDES;DEPENDS" ${ARGN})
  set(objects "")
  set(incflags "")
  set(labelflags "")
  set(outputs "${A_OUTPUT}")
  if(A_LABELS)
    list(APPEND incflags -g)
    set(labelflags -Ln "${A_LABELS}")
    list(APPEND outputs "${A_LABELS}")
  endif()
  foreach(dir ${A_INCLUDES})
    list(APPEND incflags -I "${dir}")
  endforeach()
  foreach(src ${A_SOURCES})
    get_filename_component(abs "${src}" ABSOLUTE)
    get_filename_component(name "${src}" NAME_WE)
    set(obj "${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.o")
    add_custom_command(OUTPUT "${obj}"
      COMMAND "${CA65}" --cpu 6502 ${incflags} -o "${obj}" "${abs}"
      DEPENDS "${abs}" ${A_DEPENDS}
      COMMENT "ca65 ${name}.s" VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()
  get_filename_component(cfg "${A_CONFIG}" ABSOLUTE)
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${LD65}" -C "${cfg}" -o "${A_OUTPUT}" ${labelflags} ${objects}
    DEPENDS ${objects} "${cfg}"
    COMMENT "ld65 ${target}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${A_OUTPUT}")
endfunction()
