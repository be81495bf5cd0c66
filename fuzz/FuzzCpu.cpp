// SPDX-License-Identifier: MIT
// The processor on the real bus: any memory image, any register record (as
// a snapshot could bring it), any held keys and tape state, then a few
// thousand instructions through CpuStep with the machine's own devices and
// slice hook. Whatever the program does, the protected area and the
// speaker address keep their bytes, the sample buffer stays within its
// room and the tape position within the image.
#include <algorithm>
#include <cstring>

#include "FuzzSupport.h"
#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/Keyboard.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"

using namespace lurak;
using namespace lurak::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzMachine fm;
  Machine& m = fm.m;

  // The register record as a loaded snapshot leaves it; Period is always the
  // machine's own (a load keeps it), here short so that many slices end.
  CpuState loaded;
  in.Bytes(&loaded, sizeof loaded);
  uint16_t period = in.U16();
  loaded.Period = period < 0x8000 ? 1500 + period % 6000 : DefaultPeriod;
  // The hook's refill: a loaded Budget never lasts.
  loaded.Budget = loaded.Period;
  m.Cpu.Period = loaded.Period;

  m.Config.uspori = static_cast<int8_t>(in.Byte());
  m.Config.turbo = static_cast<int8_t>(in.Byte());
  m.Config.zvuk = static_cast<int8_t>(in.Byte());
  m.PacingOn = m.Config.uspori;
  int32_t tapePos = in.I32();
  // Mostly a position inside the image, sometimes anything at all.
  if (tapePos & 0x40000000) tapePos = static_cast<int32_t>(static_cast<uint32_t>(tapePos) % (TapeImageSize + 2));
  m.TapePos = tapePos;
  m.TapeBitMask = in.Byte();
  m.TapeLowCount = in.Byte();
  m.TapeHighCount = in.Byte();
  for (int k = 0; k < 6; ++k) {
    int key = in.Byte();
    if (key != VkF10 && key != 0) FormKeyDown(m, key);
  }
  const uint16_t length = in.U16();
  // Mostly single steps; sometimes the real run loop for a few slices, ended
  // by a Stop from the slice hook's event delivery.
  const bool runLoop = (length & 0x8000) != 0;
  unsigned steps = 1 + length % 4096;

  // The rest is memory from PC on, so that a short input is a short program
  // at the start address; what the input does not cover stays 0xFF.
  uint16_t a = loaded.PC;
  for (size_t i = 0; i < 0x10000 && in.Left(); ++i) m.Memory[a++] = in.Byte();
  // Tape bytes to play: the same bytes again, behind the tape directory.
  std::memcpy(m.TapeImage.get() + TapeDirectorySize, m.Memory.data(), m.Memory.size());

  // Run up to the point where the processor starts, then the loaded
  // record in place of the reset's registers, as a snapshot loaded at the
  // first slice end would leave them.
  BeginRun(m);
  m.Cpu = loaded;
  // The machine's time counts from the loaded Budget.
  m.SliceBudget = m.Cpu.Budget;

  const std::vector<uint8_t> protectedArea(m.Memory.begin() + LastWritable + 1, m.Memory.end());
  const uint8_t speakerByte = m.Memory[SpeakerAddress];
  const int32_t startPos = m.TapePos;
  const bool tapeInRange = startPos > 0 && startPos < TapeImageSize;

  auto checkTape = [&] {
    if (tapeInRange)
      FUZZ_CHECK(m.TapePos >= startPos && m.TapePos <= TapeImageSize,
                 "TapePos " + std::to_string(m.TapePos) + " from " + std::to_string(startPos));
    else
      FUZZ_CHECK(m.TapePos == startPos, "TapePos moved outside the image: " + std::to_string(m.TapePos));
  };

  if (runLoop) {
    // A loaded SavedBudget of up to 2^31 would be a run of that many cycles
    // without a slice end: keep it to what the machine itself can save.
    m.Cpu.SavedBudget = static_cast<int32_t>(static_cast<uint32_t>(m.Cpu.SavedBudget) % (m.Cpu.Period + 1u));
    unsigned slices = 1 + steps % 4;
    fm.host.onMessages = [&] {
      FUZZ_CHECK(m.SoundLength >= 0 && m.SoundLength <= SoundBufferSize,
                 "SoundLength " + std::to_string(m.SoundLength));
      FUZZ_CHECK(m.Cpu.Budget <= 0, "a slice ended with Budget " + std::to_string(m.Cpu.Budget));
      checkTape();
      if (--slices == 0) Stop(m);
    };
    CpuRun<MachineBus>(m.Cpu);
    steps = 0;
  }
  for (unsigned i = 0; i < steps; ++i) {
    bool stopped = CpuStep<MachineBus>(m.Cpu);
    FUZZ_CHECK(m.SoundLength >= 0 && m.SoundLength <= SoundBufferSize, "SoundLength " + std::to_string(m.SoundLength));
    checkTape();
    FUZZ_CHECK(m.RunState == ReqNone, "RunState changed while running");
    if (stopped) break;
  }

  FUZZ_CHECK(std::equal(protectedArea.begin(), protectedArea.end(), m.Memory.begin() + LastWritable + 1),
             "a byte above 0xA7FF changed");
  FUZZ_CHECK(m.Memory[SpeakerAddress] == speakerByte, "the speaker address was stored to");
  if (!runLoop) CloseSound(m);
  return 0;
}
