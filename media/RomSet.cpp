#include "media/RomSet.h"

#include <cstdio>

#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {

namespace {

inline constexpr size_t RomImageSize = 0x2000;

// The image's first 8 KB at base; a shorter file leaves what it had there.
void LoadRomImage(Machine& m, const std::string& name, uint16_t base) {
  InFile in(m.ProgramDir + name);
  in.ReadExactAt(0, m.Memory.data() + base, RomImageSize);
  in.Close();
}

}  // namespace

void LoadRomSet(Machine& m) {
  m.Memory.fill(0xFF);
  const int32_t n = m.settings.aktivni;
  if (n < 1 || n > 5) {
    char text[48];
    std::snprintf(text, sizeof text, "ROM set %d is not defined", static_cast<int>(n));
    throw IoError(text);
  }
  LoadRomImage(m, m.settings.bas[n], 0xC000);
  LoadRomImage(m, m.settings.crt[n], 0xE000);
}

}  // namespace lurak
