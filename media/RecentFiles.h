// SPDX-License-Identifier: MIT
// The files used last, kept in the settings file in a section of their own
// ("nedavno") beside the keys the program's settings use: kazeta1..kazeta8
// for tapes, memorija1..memorija8 for snapshots, the newest first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "media/Ini.h"

namespace lurak {

inline constexpr const char* RecentSection = "nedavno";
inline constexpr const char* RecentTapes = "kazeta";
inline constexpr const char* RecentSnapshots = "memorija";
inline constexpr size_t RecentCount = 8;

// The list under prefix: keys prefix1 to prefix8 in order, empty values and
// repeats left out.
std::vector<std::string> ReadRecent(const IniText& ini, std::string_view prefix);
// path to the front; an earlier place of the same path is dropped, and the
// list keeps at most RecentCount. A path that cannot be written (a line
// end in it) is not added.
void AddRecent(std::vector<std::string>& list, const std::string& path);
void RemoveRecent(std::vector<std::string>& list, const std::string& path);
// Writes the list as prefix1.. and empties the keys after it that hold a
// value; no other line of the file changes.
void PutRecent(IniText& ini, std::string_view prefix, const std::vector<std::string>& list);

// path added to the front of the list under prefix in the settings file
// (add), or taken out of it, and the list written back: the list the file
// holds at that moment, so that what another program running at once put
// there stays (the update takes its turn with theirs, media/Ini.h).
// Returns the list as written. Throws IoError.
std::vector<std::string> UpdateRecentFile(const std::string& settingsPath, std::string_view prefix,
                                          const std::string& path, bool add);

}  // namespace lurak
