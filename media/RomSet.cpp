// SPDX-License-Identifier: MIT
#include "media/RomSet.h"

#include <algorithm>
#include <cstdio>

#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/Places.h"

namespace lurak {

namespace {

// Fills memory with 0xFF and refuses a set outside 1..5.
void StartRomSet(std::span<uint8_t, 0x10000> memory, int32_t n) {
  std::fill(memory.begin(), memory.end(), uint8_t{0xFF});
  if (n < 1 || n > 5) {
    char text[48];
    std::snprintf(text, sizeof text, "ROM set %d is not defined", static_cast<int>(n));
    throw IoError(text);
  }
}

// The image's first 8 KB at base; a shorter file leaves what it had there.
void LoadRomImage(std::span<uint8_t, 0x10000> memory, const std::string& path, uint16_t base) {
  InFile in(path);
  in.ReadExactAt(0, memory.data() + base, RomImageSize);
  in.Close();
}

void LoadRomImage(std::span<uint8_t, 0x10000> memory, std::span<const uint8_t> image, uint16_t base) {
  const size_t n = std::min(image.size(), RomImageSize);
  // Copied before the size test, so a short image leaves its bytes in memory just as a short file
  // does; anything beyond RomImageSize is ignored.
  std::copy_n(image.begin(), n, memory.begin() + base);
  if (n < RomImageSize) throw IoError(ReadBeyondEnd);
}

}  // namespace

void LoadRomSet(std::span<uint8_t, 0x10000> memory, const Settings& s, const std::string& programDir) {
  LoadRomSet(memory, s, std::vector<std::string>{programDir});
}

void LoadRomSet(std::span<uint8_t, 0x10000> memory, const Settings& s, const std::vector<std::string>& dirs) {
  // Must come first: it rejects a number outside 1 to 5 before that number indexes bas and crt,
  // and its fill would wipe images loaded earlier.
  StartRomSet(memory, s.aktivni);
  LoadRomImage(memory, FindInFolders(dirs, s.bas[s.aktivni]), BasicRomBase);
  LoadRomImage(memory, FindInFolders(dirs, s.crt[s.aktivni]), CrtRomBase);
}

void LoadRomSet(std::span<uint8_t, 0x10000> memory, int32_t aktivni, std::span<const uint8_t> bas,
                std::span<const uint8_t> crt) {
  StartRomSet(memory, aktivni);
  LoadRomImage(memory, bas, BasicRomBase);
  LoadRomImage(memory, crt, CrtRomBase);
}

}  // namespace lurak
