// SPDX-License-Identifier: MIT
// The settings file "LurakEmulator.ini" in the program's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lurak {

// Fields carry the names of their keys. Numbers start at 0 and texts empty:
// that is what stays when reading the settings fails.
struct Settings {
  int32_t aktivni = 0;
  std::string opis[6];  // index 1..5
  std::string bas[6];
  std::string crt[6];
  int32_t x2 = 0;
  int32_t xk = 0;
  int32_t yk = 0;
  int32_t uspori = 0;
  int32_t zvuk = 0;
  int32_t turbo = 0;
  std::string datoteka;
  bool operator==(const Settings&) const = default;
};

inline constexpr const char* SettingsFileName = "LurakEmulator.ini";

// The 27 lines of a new settings file, each ended by CR LF.
extern const char* const DefaultSettingsText;
// The same lines with the free ROM as set 3 and active, as the build writes
// them into its program folder and an installed program into the config
// folder (rom/LurakEmulator.ini is their one source).
extern const char* const FreeRomSettingsText;

std::string SettingsPath(const std::string& programDir);

// Creates the default file (defaultText) in programDir when absent, then
// fills s from it. A file too large to be a settings file is not read (s gets the
// defaults) and its error text is returned, for the caller to show; the
// reading goes on. Throws IoError.
std::optional<std::string> ReadSettings(const std::string& programDir, Settings& s,
                                        const char* defaultText = DefaultSettingsText);
// Writes the eight keys the program changes, with left and top as the
// window's position, in one replace of the file. Throws IoError ("Unable to
// write to %s").
void WriteSettings(const std::string& programDir, const Settings& s, int left, int top);

}  // namespace lurak
