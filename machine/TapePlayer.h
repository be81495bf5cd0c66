// SPDX-License-Identifier: MIT
// The tape player: the cassette input at 0x87FF (Machine::TapeInput), its
// tones, and tape files loaded into the machine. The file formats are in
// media/Tape.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "media/Tape.h"

namespace lurak {

// One bit's tone into the sound stream, from the sample of the current
// cycle on (cutting off what is left of the tone before).
void AppendTapeTone(Machine& m, bool bit);

// Reads up to TapeImageSize bytes into TapeImage (cleared beyond a shorter
// file); TapePos is not changed. Throws IoError.
void LoadTapeImage(Machine& m, const std::string& path);
void LoadTapeImage(Machine& m, const uint8_t* data, size_t size);

// Reads the file named by the settings' datoteka: its first 360 bytes into
// TapeDirectory, the whole file into TapeImage, both cleared beyond a
// shorter file; returns the list lines. Throws IoError.
std::vector<TapeListLine> UcitajKazetu(Machine& m);
// The same for a file's bytes already in memory.
std::vector<TapeListLine> UcitajKazetu(Machine& m, const uint8_t* data, size_t size);

// The tape at path put in as the tape dialog's OK with its first line does:
// datoteka := path, the file read as UcitajKazetu reads it, TapePos at the
// first listed recording (0 when the directory lists none). Throws IoError;
// datoteka and TapePos then stay as they were.
void InsertTape(Machine& m, const std::string& path);

}  // namespace lurak
