# SPDX-License-Identifier: MIT
# The free ROM's settings text from rom/LurakEmulator.ini (kept with LF in
# the repository), each line ended by CR LF as the program writes it.
function(lurak_free_rom_settings out)
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LurakEmulator.ini" lines)
  set(text "")
  foreach(line IN LISTS lines)
    string(APPEND text "${line}\r\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The same text as a C++ definition of FreeRomSettingsText, written to file.
function(lurak_free_rom_settings_source file)
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LurakEmulator.ini" lines)
  set(body "")
  foreach(line IN LISTS lines)
    string(REPLACE "\\" "\\\\" line "${line}")
    string(REPLACE "\"" "\\\"" line "${line}")
    string(APPEND body "    \"${line}\\r\\n\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT
"// Made by the build from rom/LurakEmulator.ini.
#include \"media/Settings.h\"

namespace lurak {

const char* const FreeRomSettingsText =
${body};

}  // namespace lurak
" @ONLY)
endfunction()
