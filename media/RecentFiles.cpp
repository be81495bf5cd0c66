// SPDX-License-Identifier: MIT
#include "media/RecentFiles.h"

#include <algorithm>

namespace lurak {

namespace {

std::string Key(std::string_view prefix, size_t n) { return std::string(prefix) + std::to_string(n); }

}  // namespace

std::vector<std::string> ReadRecent(const IniText& ini, std::string_view prefix) {
  std::vector<std::string> list;
  for (size_t n = 1; n <= RecentCount; ++n) {
    std::string path = ini.Get(RecentSection, Key(prefix, n), "");
    // Skipped entries leave no gap: the values A, empty, A, B give the list A, B.
    if (!path.empty() && std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
  }
  return list;
}

void AddRecent(std::vector<std::string>& list, const std::string& path) {
  if (path.empty() || !IniValueFits(path)) return;
  // Removing first means that reopening a listed path only moves it, so a full list loses no other
  // entry.
  RemoveRecent(list, path);
  list.insert(list.begin(), path);
  if (list.size() > RecentCount) list.resize(RecentCount);
}

void RemoveRecent(std::vector<std::string>& list, const std::string& path) {
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

void PutRecent(IniText& ini, std::string_view prefix, const std::vector<std::string>& list) {
  for (size_t n = 1; n <= RecentCount; ++n) {
    const std::string key = Key(prefix, n);
    if (n <= list.size()) {
      // Get gives empty text for a missing key too, so unused keys are not created, and an
      // unchanged value keeps its line byte for byte.
      if (ini.Get(RecentSection, key, "") != list[n - 1]) ini.Put(RecentSection, key, list[n - 1]);
    } else if (!ini.Get(RecentSection, key, "").empty()) {
      ini.Put(RecentSection, key, "");
    }
  }
}

std::vector<std::string> UpdateRecentFile(const std::string& settingsPath, std::string_view prefix,
                                          const std::string& path, bool add) {
  std::vector<std::string> list;
  IniUpdateFile(settingsPath, [&](IniText& ini) {
    list = ReadRecent(ini, prefix);
    if (add)
      AddRecent(list, path);
    else
      RemoveRecent(list, path);
    PutRecent(ini, prefix, list);
  });
  return list;
}

}  // namespace lurak
