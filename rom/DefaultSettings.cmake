# Writes the program's default settings with ROM set 3 as the free ROM and
# active. Run at build time; a settings file that already exists is the
# user's and stays as it is.
if(NOT OUT)
  message(FATAL_ERROR "OUT is not set")
endif()
if(EXISTS "${OUT}")
  return()
endif()
set(lines
  "[rom]"
  "aktivni=3"
  "opis1=verzija 102"
  "crt1=crt12.rom"
  "bas1=bas12.rom"
  "opis2=verzija 103"
  "crt2=crt13.rom"
  "bas2=bas13.rom"
  "opis3=slobodni ROM"
  "crt3=lurak-crt.rom"
  "bas3=lurak-bas.rom"
  "opis4="
  "crt4="
  "bas4="
  "opis5="
  "crt5="
  "bas5="
  "[ekran]"
  "x2=0"
  "xk=1"
  "yk=1"
  "[emulacija]"
  "uspori=1"
  "[kazeta]"
  "zvuk=1"
  "turbo=0"
  "datoteka=")
set(text "")
foreach(line IN LISTS lines)
  string(APPEND text "${line}\r\n")
endforeach()
# Written under a temporary name and renamed, so that an interrupted build
# never leaves half a file that would then count as the user's.
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
