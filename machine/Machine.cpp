#include "machine/Machine.h"

#include <algorithm>
#include <utility>

namespace lurak {

alignas(64) MemoryArray MachineMemory;

Machine::Machine(std::string programDir, Host& h)
    : host(h),
      ProgramDir(std::move(programDir)),
      TapeImage(new uint8_t[TapeImageSize]()),
      SoundBuffer(new uint8_t[SoundBufferSize]()) {
  // An empty folder stays empty (the current directory), not the root.
  if (!ProgramDir.empty() && ProgramDir.back() != '/') ProgramDir += '/';
  Memory.fill(0xFF);
  Cpu.Period = DefaultPeriod;
  // The hooks reach the machine from its creation on, as the start-up
  // sequence already needs.
  MachineRef = this;
}

Machine::~Machine() {
  if (MachineRef == this) MachineRef = nullptr;
}

}  // namespace lurak
