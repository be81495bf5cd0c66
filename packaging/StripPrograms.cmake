# SPDX-License-Identifier: MIT
# CPack, before it packs the staging folder: the programs stripped as
# Debian's dh_strip strips them, the debugging symbols and the compiler's
# .comment and .note sections gone. CPACK_LURAK_PROGRAMS are their paths
# in the package, CPACK_LURAK_STRIP the strip program.
foreach(program IN LISTS CPACK_LURAK_PROGRAMS)
  set(file "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${program}")
  if(NOT EXISTS "${file}")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_LURAK_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
                          "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${file}")
  endif()
endforeach()
