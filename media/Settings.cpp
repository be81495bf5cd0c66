// SPDX-License-Identifier: MIT
#include "media/Settings.h"

#include <cstring>
#include <optional>

#include "media/FileIo.h"
#include "media/Ini.h"
#include "media/IoError.h"

namespace lurak {

const char* const DefaultSettingsText =
    "[rom]\r\n"
    "aktivni=2\r\n"
    "opis1=verzija 102\r\n"
    "crt1=crt12.rom\r\n"
    "bas1=bas12.rom\r\n"
    "opis2=verzija 103\r\n"
    "crt2=crt13.rom\r\n"
    "bas2=bas13.rom\r\n"
    "opis3=\r\n"
    "crt3=\r\n"
    "bas3=\r\n"
    "opis4=\r\n"
    "crt4=\r\n"
    "bas4=\r\n"
    "opis5=\r\n"
    "crt5=\r\n"
    "bas5=\r\n"
    "[ekran]\r\n"
    "x2=0\r\n"
    "xk=1\r\n"
    "yk=1\r\n"
    "[emulacija]\r\n"
    "uspori=1\r\n"
    "[kazeta]\r\n"
    "zvuk=1\r\n"
    "turbo=0\r\n"
    "datoteka=\r\n";

std::string SettingsPath(const std::string& programDir) {
  std::string path = programDir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + SettingsFileName;
}

std::optional<std::string> ReadSettings(const std::string& programDir, Settings& s, const char* defaultText) {
  const std::string path = SettingsPath(programDir);
  if (!FileExists(path)) ReplaceFile(path, defaultText, std::strlen(defaultText));

  // The file is read and split once. One too long to be a settings file is
  // not read at all: the defaults apply, as for a file that cannot be read.
  std::optional<std::string> text;
  bool tooLarge = false;
  try {
    text = IniReadFile(path);
  } catch (const IoError&) {
    tooLarge = true;
  }
  const IniText ini(text.value_or(""));
  s.aktivni = ini.GetInteger("rom", "aktivni", 1);
  for (int n = 1; n <= 5; ++n) {
    const std::string digit = std::to_string(n);
    s.opis[n] = ini.Get("rom", "opis" + digit, "");
    s.bas[n] = ini.Get("rom", "bas" + digit, "");
    s.crt[n] = ini.Get("rom", "crt" + digit, "");
  }
  s.x2 = ini.GetInteger("ekran", "x2", 0);
  s.xk = ini.GetInteger("ekran", "xk", 1);
  s.yk = ini.GetInteger("ekran", "yk", 0);
  s.uspori = ini.GetInteger("emulacija", "uspori", 1);
  s.zvuk = ini.GetInteger("kazeta", "zvuk", 1);
  s.turbo = ini.GetInteger("kazeta", "turbo", 1);
  s.datoteka = ini.Get("kazeta", "datoteka", "");
  if (tooLarge) return FileTooLarge(path);
  return std::nullopt;
}

void WriteSettings(const std::string& programDir, const Settings& s, int left, int top) {
  const std::string path = SettingsPath(programDir);
  if (!IniValueFits(s.datoteka)) throw IoError(UnableToWrite(path));
  // All eight keys in one replace of the file: it holds the old values or
  // the new, never a mix.
  IniUpdateFile(path, [&](IniText& ini) {
    ini.Put("rom", "aktivni", std::to_string(s.aktivni));
    ini.Put("ekran", "x2", std::to_string(s.x2));
    ini.Put("ekran", "xk", std::to_string(left));
    ini.Put("ekran", "yk", std::to_string(top));
    ini.Put("emulacija", "uspori", std::to_string(s.uspori));
    ini.Put("kazeta", "zvuk", std::to_string(s.zvuk));
    ini.Put("kazeta", "turbo", std::to_string(s.turbo));
    ini.Put("kazeta", "datoteka", s.datoteka);
  });
}

}  // namespace lurak
