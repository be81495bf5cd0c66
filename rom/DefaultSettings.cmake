# SPDX-License-Identifier: MIT
# Writes the program's default settings with ROM set 3 as the free ROM and
# active (the lines of LurakEmulator.ini beside this script, each ended by
# CR LF). Run at build time; a settings file that already exists is the
# user's and stays as it is.
if(NOT OUT)
  message(FATAL_ERROR "OUT is not set")
endif()
if(EXISTS "${OUT}")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/SettingsText.cmake")
lurak_free_rom_settings(text)
# Written under a temporary name and renamed, so that an interrupted build
# never leaves half a file that would then count as the user's.
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
