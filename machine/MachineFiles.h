// SPDX-License-Identifier: MIT
// The machine's files: the settings, the ROM set and snapshots read into and
// written from the machine. The formats themselves are in media/, which
// works on plain data; these operations hand it the machine's pieces. Tape
// files are loaded through machine/TapePlayer.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "media/BasicProgram.h"
#include "media/RomSet.h"
#include "media/Settings.h"
#include "media/Snapshot.h"

namespace lurak {

// Creates the default file when absent, fills Config and PacingOn (a file
// too large to read is shown through the host and the defaults apply) and
// loads the tape named by datoteka (playing from 360; a name that is no file
// is cleared). Throws IoError.
void ReadSettings(Machine& m);
// Writes the eight keys the program changes; the window position comes from
// the host. Throws IoError ("Unable to write to %s").
void WriteSettings(Machine& m);

// Fills Memory with 0xFF, then loads the active set's BASIC image at 0xC000
// and CRT image at 0xE000 from the program's folder (installed: the config
// folder, then the data folder). Throws IoError at the
// first failure; what was loaded before it stays.
void LoadRomSet(Machine& m);
// The same with the active set's two images as bytes in place of the files.
void LoadRomSet(Machine& m, std::span<const uint8_t> bas, std::span<const uint8_t> crt);

// A data file named relative to the program's folder (a ROM image, the
// free ROM's labels): from ProgramDir, else from DataDir when installed;
// ProgramDir's path when neither holds it.
std::string DataFilePath(const Machine& m, const std::string& name);

// Snapshots of Cpu and Memory 0x0000..0x7FFF (media/Snapshot.h).
void SaveSnapshot(const Machine& m, const std::string& path);
std::vector<uint8_t> SnapshotImage(const Machine& m);
void LoadSnapshot(Machine& m, const std::string& path);
void LoadSnapshot(Machine& m, const uint8_t* data, size_t size);

// BASIC programs in the machine's memory (media/BasicProgram.h).
// The program the free ROM's BASIC keeps in memory; no lines when it is
// empty. Throws TapeError when memory holds no whole program.
std::vector<tap::BasicLine> BasicProgramInMemory(const Machine& m);

}  // namespace lurak
