// SPDX-License-Identifier: MIT
// A small INI facility that edits the file the way a user would: a write
// changes one value where it stands (or adds the key, its section, the
// file) and leaves every other byte of the file as it was.
//
// Section and key names match without regard to letter case; names and
// values are read without the blanks around them. IniText splits a text
// into lines once and then answers reads and takes edits; the file
// functions read the file afresh at each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lurak {

// Far above any real settings file; a longer file is not read.
inline constexpr size_t IniFileLimit = 1 << 20;

class IniText {
 public:
  explicit IniText(std::string_view text = {});

  std::string Get(std::string_view section, std::string_view key, std::string_view def) const;
  int32_t GetInteger(std::string_view section, std::string_view key, int32_t def) const;
  // section/key set to value. A new key goes after the last line of its
  // section, a new section at the end; new lines end the way the file's
  // lines end (CR LF for a file that has no line end yet).
  void Put(std::string_view section, std::string_view key, std::string_view value);
  std::string Text() const;

 private:
  size_t ContentSize(size_t line) const;
  std::string_view LineEnd(size_t after) const;
  void Insert(size_t at, std::string line);

  std::string bom_;                 // an editor's UTF-8 byte order mark
  std::vector<std::string> lines_;  // each with its own line end
  // Lower-case "section\nkey" to its first line; lower-case section to the
  // line after the last non-blank line of its first occurrence.
  std::unordered_map<std::string, size_t> keys_;
  std::unordered_map<std::string, size_t> sectionEnds_;
};

std::string IniGetString(std::string_view text, std::string_view section, std::string_view key, std::string_view def);
std::string IniPutString(std::string_view text, std::string_view section, std::string_view key, std::string_view value);
// Decimal, or hexadecimal after "$" or "0x", with an optional sign; anything
// else, or a number outside 32 bits, gives def.
int32_t IniParseInteger(std::string_view value, int32_t def);

// The file's text; nothing when it is missing or cannot be read. A file
// longer than IniFileLimit throws IoError "File too large: <path>".
std::optional<std::string> IniReadFile(const std::string& path);
// Reads the file (a missing one is empty), applies edit and writes the
// result back in one replace through links, keeping the file's mode; where
// the folder takes no new file but the file is writable, in place. Throws
// IoError "Unable to write to <path>" when the file cannot be read back or
// written; then it is as it was. Updates of one file by programs running at
// once take turns (an advisory lock), so each edit sees the others' changes.
void IniUpdateFile(const std::string& path, const std::function<void(IniText&)>& edit);

// A file that is missing, cannot be read or is too long gives the default.
std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def);
int32_t IniReadInteger(const std::string& path, std::string_view section, std::string_view key, int32_t def);
// A value with a line end in it is "Unable to write to <path>" as well.
void IniWriteString(const std::string& path, std::string_view section, std::string_view key, std::string_view value);
void IniWriteInteger(const std::string& path, std::string_view section, std::string_view key, int32_t value);
// True when value can be written (it has no line end).
bool IniValueFits(std::string_view value);

}  // namespace lurak
