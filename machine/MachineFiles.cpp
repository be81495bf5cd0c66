// SPDX-License-Identifier: MIT
#include "machine/MachineFiles.h"

#include "machine/TapePlayer.h"
#include "media/FileIo.h"

namespace lurak {

void ReadSettings(Machine& m) {
  Settings& s = m.Config;
  // An installed program's first settings file starts on the free ROM, as
  // the build's own does.
  const std::optional<std::string> error =
      ReadSettings(m.ProgramDir, s, m.DataDir.empty() ? DefaultSettingsText : FreeRomSettingsText);
  m.PacingOn = s.uspori;
  if (error) m.HostRef.ShowError(*error);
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
  // The window's place at closing time, so that a moved window opens where
  // the user left it.
  int left = m.Config.xk, top = m.Config.yk;
  m.HostRef.WindowPosition(left, top);
  WriteSettings(m.ProgramDir, m.Config, left, top);
}

namespace {

std::vector<std::string> DataFolders(const Machine& m) {
  if (m.DataDir.empty()) return {m.ProgramDir};
  return {m.ProgramDir, m.DataDir};
}

}  // namespace

void LoadRomSet(Machine& m) { LoadRomSet(m.Memory, m.Config, DataFolders(m)); }

std::string DataFilePath(const Machine& m, const std::string& name) { return FindInFolders(DataFolders(m), name); }

void LoadRomSet(Machine& m, std::span<const uint8_t> bas, std::span<const uint8_t> crt) {
  LoadRomSet(m.Memory, m.Config.aktivni, bas, crt);
}

void SaveSnapshot(const Machine& m, const std::string& path) { SaveSnapshot(m.Cpu, m.Memory, path); }

std::vector<uint8_t> SnapshotImage(const Machine& m) { return SnapshotImage(m.Cpu, m.Memory); }

void LoadSnapshot(Machine& m, const std::string& path) { LoadSnapshot(m.Cpu, m.Memory, path); }

void LoadSnapshot(Machine& m, const uint8_t* data, size_t size) { LoadSnapshot(m.Cpu, m.Memory, data, size); }

std::vector<tap::BasicLine> BasicProgramInMemory(const Machine& m) { return tap::ProgramInMemory(m.Memory); }

}  // namespace lurak
