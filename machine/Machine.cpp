// SPDX-License-Identifier: MIT
#include "machine/Machine.h"

#include <algorithm>
#include <utility>

namespace lurak {

alignas(64) MemoryArray MachineMemory;

// An empty folder is the current directory, not the root; as "./" it keeps
// every name built on it relative, so a ROM name starting with '/' cannot
// reach outside the folder.
Machine::Machine(std::string programDir, Host& h) : Machine(PortablePlaces(std::move(programDir)), h) {}

Machine::Machine(const Places& places, Host& h)
    : HostRef(h),
      ProgramDir(places.SettingsDir),
      DataDir(places.DataDir),
      DialogDir(places.DialogDir),
      TapeImage(new uint8_t[TapeImageSize]),
      SoundBuffer(new uint8_t[SoundBufferSize]) {
  // A new machine is a renewed one: the two can never differ.
  Renew();
  // The hooks reach the machine from its creation on, as the start-up
  // sequence already needs.
  MachineRef = this;
}

void Machine::Renew() {
  State() = MachineState{};
  Debug.RenewRun();
  Pace = PaceSchedule{};
  PacedCycles = 0;
  Queue = SoundQueue{};
  Memory.fill(0xFF);
  std::fill_n(TapeImage.get(), TapeImageSize, uint8_t{0});
  std::fill_n(SoundBuffer.get(), SoundBufferSize, uint8_t{0});
}

Machine::~Machine() {
  if (MachineRef == this) MachineRef = nullptr;
}

}  // namespace lurak
