// SPDX-License-Identifier: MIT
// Any bytes as a .dmp file, loaded into a running machine from a file and
// from a buffer. A file shorter than a snapshot is refused with "Read
// beyond end of file" and changes nothing at all; a longer one replaces
// exactly the register record (Period kept) and memory below 0x8000. The
// machine then runs on from the loaded state through the real bus, and a
// save of it writes exactly its image and leaves no temporary file.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "FuzzSupport.h"
#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

// A machine in the middle of a run, with something everywhere.
void Prepare(Machine& m) {
  for (size_t a = 0; a < m.Memory.size(); ++a) m.Memory[a] = static_cast<uint8_t>(a ^ (a >> 8) ^ 0x5A);
  m.Cpu.A = 1;
  m.Cpu.X = 2;
  m.Cpu.Y = 3;
  m.Cpu.S = 0xF0;
  m.Cpu.P = 0x24;
  m.Cpu.PC = 0x1234;
  m.Cpu.Period = DefaultPeriod;
  m.Cpu.Budget = 777;
  m.RunState = ReqNone;
  m.TapePos = 400;
  m.PacingOn = 1;
  m.SoundLength = 99;
  m.KeyState[65] = 1;
}

void Load(Machine& m, bool viaFile, const uint8_t* data, size_t size, std::string& error) {
  try {
    if (viaFile) {
      const std::string path = ScratchDir() + "s.dmp";
      WriteFile(path, data, size);
      LoadSnapshot(m, path);
    } else {
      LoadSnapshot(m, data, size);
    }
  } catch (const IoError& e) {
    error = e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool viaFile : {false, true}) {
    FuzzMachine fm;
    Machine& m = fm.m;
    Prepare(m);
    const MachineImage before(m);
    std::string error;
    Load(m, viaFile, data, size, error);

    if (size < SnapshotSize) {
      FUZZ_CHECK(error == ReadBeyondEnd, "a short snapshot gave \"" + error + "\"");
      const MachineImage after(m);
      FUZZ_CHECK(after == before, "a refused snapshot " + before.Difference(after));
      continue;
    }
    FUZZ_CHECK(error.empty(), "a whole snapshot gave \"" + error + "\"");
    CpuState want;
    std::memcpy(&want, data, sizeof want);
    want.Period = DefaultPeriod;
    FUZZ_CHECK(std::memcmp(&want, &m.Cpu, sizeof want) == 0, "the register record");
    FUZZ_CHECK(std::memcmp(m.Memory.data(), data + sizeof(CpuState), 0x8000) == 0, "memory below 0x8000");
    MachineImage after(m);
    std::copy_n(before.memory.begin(), 0x8000, after.memory.begin());
    after.state.Cpu = before.state.Cpu;
    FUZZ_CHECK(after == before, "a load " + before.Difference(after));

    if (viaFile) continue;
    // The hook returns and the run goes on from the loaded state.
    m.Cpu.Budget = m.Cpu.Period;
    const std::vector<uint8_t> rom(m.Memory.begin() + LastWritable + 1, m.Memory.end());
    for (int i = 0; i < 3000; ++i)
      if (CpuStep<MachineBus>(m.Cpu)) break;
    FUZZ_CHECK(std::equal(rom.begin(), rom.end(), m.Memory.begin() + LastWritable + 1), "the run wrote above 0xA7FF");
    FUZZ_CHECK(m.SoundLength >= 0 && m.SoundLength <= SoundBufferSize, "SoundLength");
    FUZZ_CHECK(m.Cpu.Period == DefaultPeriod, "Period changed");

    // Saving what runs now writes exactly its image, and only the file.
    const std::string dir = ScratchDir();
    const std::string path = dir + "out.dmp";
    try {
      SaveSnapshot(m, path);
    } catch (const IoError& e) {
      FUZZ_CHECK(false, std::string("save failed: ") + e.what());
    }
    std::vector<uint8_t> file = ReadFile(path);
    FUZZ_CHECK(file.size() == SnapshotSize && std::memcmp(file.data(), &m.Cpu, sizeof(CpuState)) == 0 &&
                   std::memcmp(file.data() + sizeof(CpuState), m.Memory.data(), 0x8000) == 0,
               "the saved file");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    FUZZ_CHECK(entries == 1, "a save left other files behind");
  }
  return 0;
}
