#include "machine/Machine.h"

#include <algorithm>
#include <utility>

namespace lurak {

Machine::Machine(std::string programDir, Host& h)
    : host(h),
      ProgramDir(std::move(programDir)),
      TapeImage(new uint8_t[TapeImageSize]()),
      SoundBuffer(new uint8_t[SoundBufferSize]()) {
  if (ProgramDir.empty() || ProgramDir.back() != '/') ProgramDir += '/';
  Memory.fill(0xFF);
}

}  // namespace lurak
