# SPDX-License-Identifier: MIT
# CHANGELOG.md read at configure time, so that the AppStream releases, the
# man pages' date and the Debian changelog all follow the one file.
#
# lurak_read_changelog(<file>) sets, in the caller's scope:
#   LURAK_CHANGELOG_VERSION  the newest entry's version
#   LURAK_CHANGELOG_DATE     its date (YYYY-MM-DD)
#   LURAK_CHANGELOG_EPOCH    its date as seconds since 1970 (midnight, UTC)
#   LURAK_CHANGELOG_YEARS    the years from the oldest entry to the newest
#                            ("2026", "2026-2028")
#   LURAK_METAINFO_RELEASES  the <release> elements of every entry
#   LURAK_DEBIAN_CHANGELOG   the Debian changelog of every entry, with
#                            LURAK_PACKAGE and LURAK_MAINTAINER (set those first)
# A line that breaks the file's form stops the configuration with the line.

# Days since 1970-01-01 of a proleptic Gregorian date (year 1 on).
function(lurak_days_from_civil out y m d)
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# RFC 5322 date at midnight UTC, as Debian changelogs write it.
function(lurak_rfc_date out y m d)
  lurak_days_from_civil(days ${y} ${m} ${d})
  math(EXPR wd "(${days} + 4) % 7")
  set(days "Sun;Mon;Tue;Wed;Thu;Fri;Sat")
  list(GET days ${wd} day_name)
  math(EXPR mi "${m} - 1")
  set(months "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec")
  list(GET months ${mi} month_name)
  set(${out} "${day_name}, ${d} ${month_name} ${y} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(lurak_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(lurak_read_changelog file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" content)
  # Lines as a list: a semicolon in the text would split it, so it travels
  # as a control character and is put back in the output.
  # Brackets would keep a list from splitting between them: they travel the
  # same way.
  string(ASCII 1 semi)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semi}" content "${content}")
  string(REPLACE "[" "${open}" content "${content}")
  string(REPLACE "]" "${close}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")

  set(versions "")
  set(metainfo "")
  set(debian "")
  set(item "")  # the item being read, its lines joined by "\n"
  set(items "")  # the entry's items so far, each as metainfo and Debian text
  set(debian_items "")
  set(version "")
  set(lineno 0)

  # Ends the item being read: into the entry's metainfo and Debian text.
  macro(end_item)
    if(NOT item STREQUAL "")
      string(REPLACE "\n" " " flat "${item}")
      lurak_xml_escape(flat "${flat}")
      string(APPEND items "          <li>${flat}</li>\n")
      string(REPLACE "\n" "\n    " indented "${item}")
      string(APPEND debian_items "  * ${indented}\n")
      set(item "")
    endif()
  endmacro()
  # Ends the entry being read.
  macro(end_entry)
    end_item()
    if(NOT version STREQUAL "")
      if(items STREQUAL "")
        message(FATAL_ERROR "${file}: the entry for ${version} has no items")
      endif()
      string(APPEND metainfo "    <release version=\"${version}\" date=\"${date}\">\n"
             "      <description>\n        <ul>\n${items}        </ul>\n      </description>\n    </release>\n")
      string(APPEND debian "${LURAK_PACKAGE} (${version}) unstable; urgency=medium\n\n${debian_items}\n"
             " -- ${LURAK_MAINTAINER}  ${rfc_date}\n\n")
      set(items "")
      set(debian_items "")
    endif()
  endmacro()

  foreach(line IN LISTS lines)
    math(EXPR lineno "${lineno} + 1")
    string(LENGTH "${line}" length)
    if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      end_entry()
      set(version "${CMAKE_MATCH_1}")
      set(year "${CMAKE_MATCH_2}")
      set(month "${CMAKE_MATCH_3}")
      set(day "${CMAKE_MATCH_4}")
      set(date "${year}-${month}-${day}")
      # The numbers without their leading zeros, for math().
      string(REGEX REPLACE "^0" "" month "${month}")
      string(REGEX REPLACE "^0" "" day "${day}")
      lurak_rfc_date(rfc_date ${year} ${month} ${day})
      if(versions STREQUAL "")
        set(newest_date "${date}")
        set(newest_year "${year}")
        lurak_days_from_civil(days ${year} ${month} ${day})
        math(EXPR newest_epoch "${days} * 86400")
      endif()
      list(APPEND versions "${version}")
      set(oldest_year "${year}")
    elseif(line MATCHES "^##")
      message(FATAL_ERROR "${file}:${lineno}: an entry's line is \"## VERSION (YYYY-MM-DD)\": ${line}")
    elseif(NOT version STREQUAL "" AND line MATCHES "^- (.+)$")
      end_item()
      set(item "${CMAKE_MATCH_1}")
    elseif(NOT version STREQUAL "" AND NOT item STREQUAL "" AND line MATCHES "^  ([^ ].*)$")
      string(APPEND item "\n${CMAKE_MATCH_1}")
    elseif(NOT version STREQUAL "" AND NOT line STREQUAL "")
      message(FATAL_ERROR "${file}:${lineno}: an entry holds items (\"- \", continued indented by two): ${line}")
    endif()
    if(NOT version STREQUAL "" AND length GREATER 72)
      message(FATAL_ERROR "${file}:${lineno}: longer than 72 characters")
    endif()
  endforeach()
  end_entry()
  if(versions STREQUAL "")
    message(FATAL_ERROR "${file}: no entry")
  endif()

  list(GET versions 0 newest)
  foreach(text metainfo debian)
    string(REPLACE "${semi}" ";" ${text} "${${text}}")
    string(REPLACE "${open}" "[" ${text} "${${text}}")
    string(REPLACE "${close}" "]" ${text} "${${text}}")
  endforeach()
  set(LURAK_CHANGELOG_VERSION "${newest}" PARENT_SCOPE)
  set(LURAK_CHANGELOG_DATE "${newest_date}" PARENT_SCOPE)
  set(LURAK_CHANGELOG_EPOCH "${newest_epoch}" PARENT_SCOPE)
  if(oldest_year STREQUAL newest_year)
    set(LURAK_CHANGELOG_YEARS "${newest_year}" PARENT_SCOPE)
  else()
    set(LURAK_CHANGELOG_YEARS "${oldest_year}-${newest_year}" PARENT_SCOPE)
  endif()
  set(LURAK_METAINFO_RELEASES "${metainfo}" PARENT_SCOPE)
  set(LURAK_DEBIAN_CHANGELOG "${debian}" PARENT_SCOPE)
endfunction()
