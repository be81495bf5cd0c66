#include "media/Settings.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "machine/Machine.h"
#include "media/FileIo.h"
#include "media/Ini.h"
#include "media/IoError.h"
#include "media/Tape.h"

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

namespace {

void CreateDefaultFile(const std::string& path) {
  OutFile out(path);
  try {
    out.Write(DefaultSettingsText, std::strlen(DefaultSettingsText));
    out.Close();
  } catch (const IoError&) {
    // A half-written file would be read as the settings at the next start.
    ::unlink(path.c_str());
    throw;
  }
}

}  // namespace

void ReadSettings(Machine& m) {
  const std::string path = SettingsPath(m.ProgramDir);
  if (!FileExists(path)) CreateDefaultFile(path);

  Settings& s = m.settings;
  s.aktivni = IniReadInteger(path, "rom", "aktivni", 1);
  for (int n = 1; n <= 5; ++n) {
    const std::string digit = std::to_string(n);
    s.opis[n] = IniReadString(path, "rom", "opis" + digit, "");
    s.bas[n] = IniReadString(path, "rom", "bas" + digit, "");
    s.crt[n] = IniReadString(path, "rom", "crt" + digit, "");
  }
  s.x2 = IniReadInteger(path, "ekran", "x2", 0);
  s.xk = IniReadInteger(path, "ekran", "xk", 1);
  s.yk = IniReadInteger(path, "ekran", "yk", 0);
  s.uspori = IniReadInteger(path, "emulacija", "uspori", 1);
  m.PacingOn = s.uspori;
  s.zvuk = IniReadInteger(path, "kazeta", "zvuk", 1);
  s.turbo = IniReadInteger(path, "kazeta", "turbo", 1);
  s.datoteka = IniReadString(path, "kazeta", "datoteka", "");

  if (!s.datoteka.empty()) {
    if (FileExists(s.datoteka)) {
      m.TapePos = TapeDirectorySize;
      LoadTapeImage(m, s.datoteka);
    } else {
      s.datoteka.clear();
    }
  }
}

void WriteSettings(Machine& m) {
  const std::string path = SettingsPath(m.ProgramDir);
  const Settings& s = m.settings;
  IniWriteInteger(path, "rom", "aktivni", s.aktivni);
  IniWriteInteger(path, "ekran", "x2", s.x2);
  // The window's place at closing time, so that a moved window opens where
  // the user left it.
  int left = s.xk, top = s.yk;
  m.host.WindowPosition(left, top);
  IniWriteInteger(path, "ekran", "xk", left);
  IniWriteInteger(path, "ekran", "yk", top);
  IniWriteInteger(path, "emulacija", "uspori", s.uspori);
  IniWriteInteger(path, "kazeta", "zvuk", s.zvuk);
  IniWriteInteger(path, "kazeta", "turbo", s.turbo);
  IniWriteString(path, "kazeta", "datoteka", s.datoteka);
}

}  // namespace lurak
