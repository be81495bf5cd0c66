# SPDX-License-Identifier: MIT
# Run by cmake --install (and by CPack's install into its staging folder):
# the man pages from their templates with the folders of this install,
# gzipped with -9n (no name or time, so that every build makes the same
# bytes), into MANDIR/man6. The caller sets LURAK_MAN_SOURCE, LURAK_MAN_WORK,
# LURAK_MAN_PAGES, LURAK_VERSION, LURAK_DATE, LURAK_MANDIR, LURAK_DOCDIR,
# LURAK_DATA_DIR and LURAK_GZIP; the GNUInstallDirs folders may be relative
# to the prefix or absolute.
function(lurak_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

lurak_full_path(LURAK_FULL_DOCDIR "${LURAK_DOCDIR}")
lurak_full_path(LURAK_FULL_DATA_DIR "${LURAK_DATA_DIR}")
lurak_full_path(mandir "${LURAK_MANDIR}")
# Made in a folder of this install's own, so that installs into different
# places at the same time (the tests' scratch prefixes) never share a file.
string(MD5 install_id "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(LURAK_MAN_WORK "${LURAK_MAN_WORK}/${install_id}")
file(MAKE_DIRECTORY "${LURAK_MAN_WORK}")
set(pages "")
foreach(page IN LISTS LURAK_MAN_PAGES)
  file(READ "${LURAK_MAN_SOURCE}/${page}.6.in" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${LURAK_MAN_WORK}/${page}.6" "${text}")
  execute_process(COMMAND "${LURAK_GZIP}" -9nf "${LURAK_MAN_WORK}/${page}.6" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${LURAK_MAN_WORK}/${page}.6")
  endif()
  list(APPEND pages "${LURAK_MAN_WORK}/${page}.6.gz")
endforeach()
file(INSTALL DESTINATION "${mandir}/man6" TYPE FILE FILES ${pages})
