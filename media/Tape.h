// The tape player's files: tape images, the directory and its list lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Machine.h"

namespace lurak {

// Reads up to TapeImageSize bytes into TapeImage (a shorter file leaves the
// rest as it was); TapePos is not changed. Throws IoError.
void LoadTapeImage(Machine& m, const std::string& path);
void LoadTapeImage(Machine& m, const uint8_t* data, size_t size);

// One bit's tone into the sample buffer.
void AppendTapeTone(Machine& m, bool bit);

// One line of the tape dialog's list, with the directory entry it was built
// from.
struct TapeListLine {
  std::string text;
  int entry = 0;
};

// The list of a directory: one line per entry whose kind is not a space.
std::vector<TapeListLine> BuildTapeList(const std::array<uint8_t, TapeDirectorySize>& dir);
// The 24-bit offset of entry i.
int32_t TapeEntryOffset(const std::array<uint8_t, TapeDirectorySize>& dir, int entry);

// Reads the file named by settings.datoteka: its first 360 bytes into
// TapeDirectory, the whole file into TapeImage; returns the list lines.
// Throws IoError.
std::vector<TapeListLine> UcitajKazetu(Machine& m);
// The same for a file's bytes already in memory.
std::vector<TapeListLine> UcitajKazetu(Machine& m, const uint8_t* data, size_t size);

}  // namespace lurak
