// The settings file "LurakEmulator.ini" in the program's folder.
#pragma once

#include <cstdint>
#include <string>

namespace lurak {

struct Machine;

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
};

inline constexpr const char* SettingsFileName = "LurakEmulator.ini";

// The 27 lines of a new settings file, each ended by CR LF.
extern const char* const DefaultSettingsText;

std::string SettingsPath(const std::string& programDir);

// Creates the default file when absent, fills m.settings and m.PacingOn and
// loads the tape named by datoteka. Throws IoError.
void ReadSettings(Machine& m);
// Writes the eight keys the program changes; the window position comes from
// the host. Throws IoError ("Unable to write to %s").
void WriteSettings(Machine& m);

}  // namespace lurak
