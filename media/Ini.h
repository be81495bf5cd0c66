// A small INI facility that edits the file the way a user would: a write
// changes one value where it stands (or adds the key, its section, the
// file) and leaves every other byte of the file as it was. Nothing is
// cached; every call reads the file afresh.
//
// Section and key names match without regard to letter case; names and
// values are read without the blanks around them. The text functions work
// on the file's content and need no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lurak {

std::string IniGetString(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view def);
// text with section/key set to value. A new key goes after the last line of
// its section, a new section at the end; new lines end the way the file's
// lines end (CR LF for a file that has no line end yet).
std::string IniPutString(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);
// Decimal, or hexadecimal after "$" or "0x", with an optional sign; anything
// else, or a number outside 32 bits, gives def.
int32_t IniParseInteger(std::string_view value, int32_t def);

// A file that is missing or cannot be read gives the default.
std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def);
int32_t IniReadInteger(const std::string& path, std::string_view section, std::string_view key,
                       int32_t def);
// Throws IoError "Unable to write to <path>" when the file cannot be read
// back or written.
void IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);
void IniWriteInteger(const std::string& path, std::string_view section, std::string_view key,
                     int32_t value);

}  // namespace lurak
