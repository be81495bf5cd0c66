// SPDX-License-Identifier: MIT
// The emulated computer: every piece of its state in one object, owned by
// whoever hosts it (the main window, the headless runner, a test).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cpu/CpuState.h"
#include "debug/Debugger.h"
#include "machine/Host.h"
#include "machine/PaceSchedule.h"
#include "machine/SampleStream.h"
#include "machine/SoundQueue.h"
#include "machine/Typing.h"
#include "media/Places.h"
#include "media/Settings.h"
#include "media/Tape.h"

namespace lurak {

inline constexpr int32_t SoundBufferSize = 200000;
inline constexpr int32_t DefaultPeriod = 20000;
inline constexpr uint16_t ScreenStart = 0x6000;
inline constexpr uint16_t TapeAddress = 0x87FF;
inline constexpr uint16_t SpeakerAddress = 0x8800;
inline constexpr uint16_t LastWritable = 0xA7FF;

// The keyboard addresses in the order the bus compares them.
inline constexpr uint16_t KeyboardAddresses[20] = {0x87FC, 0x87FD, 0x87FA, 0x87FB, 0x87F6, 0x87F7, 0x87EE,
                                                   0x87EF, 0x87DE, 0x87DF, 0x87BE, 0x87BF, 0x877E, 0x877F,
                                                   0x86FE, 0x86FF, 0x85FE, 0x85FF, 0x83FE, 0x83FF};

using MemoryArray = std::array<uint8_t, 0x10000>;

// The address space of the one machine. There is exactly one machine per
// program; keeping its memory at a fixed place lets every bus access index it
// directly, with no pointer to load first.
extern MemoryArray MachineMemory;

// Everything the emulated machine is, apart from its memory (MachineMemory)
// and the two big buffers (TapeImage, SoundBuffer): one plain value, so that
// a reset is one assignment, a saved state one copy and a comparison one
// ==, and a field added here is reset, copied and compared with the rest
// without another line anywhere. A field of the emulated machine belongs
// here, not in Machine.
struct MachineState {
  // Processor
  CpuState Cpu{.Period = DefaultPeriod};

  // Settings and run control
  uint8_t RunState = ReqStop;
  int32_t PacingOn = 0;
  uint32_t SliceStartTick = 0;
  uint32_t StopCount = 0;    // Stops so far: Reset tells by it that a Stop came during its event delivery
  int32_t LoadedRomSet = 0;  // the set whose images Memory holds; 0 until a load has succeeded
  int32_t DumpStart = 0;
  std::string VersionText;
  Settings Config;  // the settings file's values

  // Tape player (the image itself is Machine::TapeImage)
  int32_t TapePos = 0;
  uint8_t TapeBitMask = 1;
  uint8_t TapeLowCount = 0;
  uint8_t TapeHighCount = 0;
  TapeDirectoryBytes TapeDirectory{};  // the tape dialog's copy

  // Machine time: the cycles of the run's slices before the current one,
  // Budget at the current slice's start, and Budget's moves in it other
  // than charging (the delay after CLI and PLP).
  uint64_t RunCycles = 0;
  int32_t SliceBudget = 0;
  int64_t BudgetMoves = 0;

  // Speaker sound: the level and the stream of samples in machine time;
  // its samples not yet handed to the device are Machine::SoundBuffer's
  // first SoundLength.
  uint8_t SpeakerLevel = 0;
  SampleStream Stream;
  int32_t SoundLength = 0;
  // How many of the first SoundLength samples earlier, unpaced slices left
  // behind; the rest are the current slice's own.
  int32_t PiledSamples = 0;
  // How many of the first SoundLength samples the host's stream has had.
  int32_t StreamedLength = 0;

  // Keyboard
  std::array<uint8_t, 256> KeyState{};
  // While the machine runs each state of a key lasts at least one whole
  // slice: which keys changed since the last slice end, and how many later
  // changes of each wait for the next slice ends (machine/Keyboard.h).
  std::array<uint8_t, 256> KeyChanged{};
  std::array<uint8_t, 256> KeyChangesWaiting{};
  // False when no key has changed since the last slice end and none waits:
  // the slice end then has nothing to walk.
  bool KeysMoving = false;
  // The matrix keys a person holds (FormKeyDown without its FormKeyUp), and
  // how many: while any is held an unpaced run goes at the machine's pace.
  std::array<uint8_t, 256> UserKeys{};
  int32_t UserKeysHeld = 0;
  // Slices are numbered from 1 on; the matrix notes the number of the slice
  // that last read each keyboard address (0: never), by its index in
  // KeyboardAddresses. Typed text waits for these reads.
  uint64_t SliceNumber = 1;
  std::array<uint64_t, 20> KeyReadSlice{};
  TypingQueue Typing;

  // Video: 256 rows of 32 bytes, most significant bit leftmost, row 0 on top.
  std::array<uint8_t, 8192> FrameBitmap{};
  // The screen bytes FrameBitmap was last rendered from; while FrameStale
  // the next render converts every row.
  std::array<uint8_t, 8192> FrameSource{};
  bool FrameStale = true;

  bool operator==(const MachineState&) const = default;
};

// The machine: its state (as the base, so that every field keeps its plain
// name and costs no more to reach than a field of its own), the memory, the
// two buffers, the debugger, and what it needs of its surroundings.
struct Machine : MachineState {
  // programDir is the program's folder (settings, ROM images, capture);
  // a trailing '/' is added when missing. host must outlive the machine.
  // Only one machine lives at a time: its Memory is MachineMemory.
  Machine(std::string programDir, Host& host);
  // The same with the places an installed program uses (media/Places.h).
  Machine(const Places& places, Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  MachineState& State() { return *this; }
  const MachineState& State() const { return *this; }
  // The machine as a new one is, in one step: MachineState's defaults,
  // Memory 0xFF, TapeImage and SoundBuffer zero, and the debugger's run
  // fields as a new debugger has them (its breakpoints, watchpoints and
  // labels are the user's and stay). Host and folders stay too.
  void Renew();

  Host& HostRef;  // the window, runner or test that hosts the machine
  // The settings file's and the capture's folder: the program's folder
  // (portable), or the config folder (installed). Ends in '/' ("./" for
  // the current directory).
  std::string ProgramDir;
  std::string DataDir;    // installed: ROM images not in ProgramDir; empty when portable
  std::string DialogDir;  // where the file dialogs open first

  MemoryArray& Memory = MachineMemory;
  std::unique_ptr<uint8_t[]> TapeImage;    // TapeImageSize bytes
  std::unique_ptr<uint8_t[]> SoundBuffer;  // SoundBufferSize bytes

  // The host's side of the pace and the sound, not the emulated machine's:
  // the paced slices' schedule (with the cycles of the slice that just
  // ended) and the device's queue.
  PaceSchedule Pace;
  uint64_t PacedCycles = 0;
  SoundQueue Queue;

  // Breakpoints, watchpoints and steps (debug/Debugger.h); with nothing
  // set the machine runs its normal core.
  Debugger Debug;

  // Devices behind the bus (cold paths: the bus calls them only for their
  // addresses).
  uint8_t TapeInput();                      // machine/TapePlayer.cpp
  uint8_t ReadKeyMatrix(uint16_t address);  // machine/Keyboard.cpp
  void SpeakerWrite();                      // machine/Sound.cpp
};

// The one machine that the processor's hooks reach.
extern Machine* MachineRef;

}  // namespace lurak
