// SPDX-License-Identifier: MIT
#include <cstring>

#include "MediaTestUtil.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"

namespace lurak {
namespace {

using test::Pattern;
using test::QuietHost;
using test::ReadText;
using test::TempDir;
using test::WriteBytes;
using test::WriteText;

// Lets two states be compared as raw bytes, so the reserved fields count too.
std::vector<uint8_t> CpuBytes(const CpuState& c) {
  std::vector<uint8_t> b(sizeof c);
  std::memcpy(b.data(), &c, sizeof c);
  return b;
}

class SnapshotTest : public ::testing::Test {
 protected:
  TempDir dir;
  QuietHost host;
  Machine m{dir.Path(), host};

  // The fields differ from each other, so a swapped pair shows up. FileSizes also calls this by
  // hand to undo an earlier load.
  void SetUp() override {
    m.Cpu.A = 0x11;
    m.Cpu.P = 0x24;
    m.Cpu.X = 0x33;
    m.Cpu.Y = 0x44;
    m.Cpu.S = 0xFD;
    m.Cpu.PC = 0xE123;
    m.Cpu.Period = 20000;
    m.Cpu.Budget = 1234;
    m.Cpu.PendingInt = ReqIrq;
    m.Cpu.SavedBudget = 77;
    m.Cpu.Reserved1 = 1;
    m.Cpu.Reserved2 = 0x0203;
    m.Cpu.Reserved3 = 4;
    const auto mem = Pattern(0x10000, 3);
    std::copy(mem.begin(), mem.end(), m.Memory.begin());
  }

  // The running machine's state, to see that a failed load changed nothing.
  std::vector<uint8_t> State() const {
    std::vector<uint8_t> s(sizeof(CpuState) + m.Memory.size());
    std::memcpy(s.data(), &m.Cpu, sizeof(CpuState));
    std::memcpy(s.data() + sizeof(CpuState), m.Memory.data(), m.Memory.size());
    return s;
  }

  // An empty result means success, so one comparison covers both outcomes.
  std::string LoadError(const std::string& path) {
    try {
      LoadSnapshot(m, path);
    } catch (const IoError& e) {
      return e.what();
    }
    return "";
  }
  std::string SaveError(const std::string& path) {
    try {
      SaveSnapshot(m, path);
    } catch (const IoError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(SnapshotTest, SavedFileLayout) {
  const std::string path = dir / "s.dmp";
  WriteText(path, std::string(50000, 'x'));  // an existing file is replaced
  SaveSnapshot(m, path);
  const std::string file = ReadText(path);
  ASSERT_EQ(file.size(), 32800u);
  const auto* b = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(b[4], 0xFD);
  // Low byte first: PC 0xE123 is stored as 23 E1.
  EXPECT_EQ(b[6] | b[7] << 8, 0xE123);
  EXPECT_EQ(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24, 20000);
  EXPECT_EQ(b[28], 4);
  EXPECT_TRUE(std::equal(m.Memory.begin(), m.Memory.begin() + 0x8000, b + 32));
  EXPECT_EQ(SnapshotImage(m), std::vector<uint8_t>(b, b + file.size()));
  EXPECT_EQ(dir.Names().size(), 1u);
}

TEST_F(SnapshotTest, RoundTripKeepsTheRunningPeriod) {
  const std::string path = dir / "s.dmp";
  SaveSnapshot(m, path);
  const CpuState saved = m.Cpu;
  const auto savedMem = m.Memory;

  Machine other(dir.Path(), host);
  other.Cpu.Period = 30000;
  other.Memory.fill(0x5A);
  LoadSnapshot(other, path);
  CpuState want = saved;
  // The loading machine runs with a period of 30000 and keeps it; the 20000 in the file is
  // dropped.
  want.Period = 30000;
  EXPECT_EQ(CpuBytes(other.Cpu), CpuBytes(want));
  EXPECT_TRUE(std::equal(savedMem.begin(), savedMem.begin() + 0x8000, other.Memory.begin()));
  EXPECT_TRUE(std::all_of(other.Memory.begin() + 0x8000, other.Memory.end(), [](uint8_t v) { return v == 0x5A; }));
}

// A file one byte short is refused and changes nothing, while bytes beyond 32800 are ignored.
TEST_F(SnapshotTest, FileSizes) {
  const auto image = Pattern(40000, 7);
  const struct {
    size_t size;
    bool loads;
  } cases[] = {{0, false}, {1000, false}, {32799, false}, {32800, true}, {40000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    SetUp();
    const std::string path = dir / "in.dmp";
    WriteBytes(path, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(c.size)));
    const auto before = State();
    const int32_t period = m.Cpu.Period;
    EXPECT_EQ(LoadError(path), c.loads ? "" : ReadBeyondEnd);
    EXPECT_EQ(m.Cpu.Period, period);
    if (!c.loads) {
      EXPECT_EQ(State(), before);
      continue;
    }
    CpuState want;
    std::memcpy(&want, image.data(), sizeof want);
    want.Period = period;
    EXPECT_EQ(CpuBytes(m.Cpu), CpuBytes(want));
    EXPECT_TRUE(std::equal(image.begin() + 32, image.begin() + 32800, m.Memory.begin()));
    // In State the upper half of memory starts at 32 + 0x8000, behind the CPU bytes and the lower
    // half.
    EXPECT_TRUE(std::equal(before.begin() + 32 + 0x8000, before.end(), m.Memory.begin() + 0x8000));
  }
  // The same from memory.
  const auto before = State();
  // The buffer version must also check the size before it copies anything: the first 32 of these
  // 1000 bytes would be enough to overwrite the CPU.
  EXPECT_THROW(LoadSnapshot(m, image.data(), 1000), IoError);
  EXPECT_EQ(State(), before);
}

TEST_F(SnapshotTest, LoadFailures) {
  WriteText(dir / "plain", "x");
  const struct {
    std::string path;
    const char* text;
  } cases[] = {{dir / "gone.dmp", "File not found"},
               {dir / "nofolder/s.dmp", "Invalid filename"},
               {dir / "plain/s.dmp", "Invalid filename"},
               {dir.Path(), "File access denied"}};
  // One copy serves all the cases, because none of them may change the machine.
  const auto before = State();
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.path), c.text) << c.path;
  EXPECT_EQ(State(), before);
}

TEST_F(SnapshotTest, FailedSaveKeepsTheEarlierFile) {
  WriteText(dir / "plain", "x");
  std::filesystem::create_directory(dir / "folder.dmp");
  const struct {
    std::string path;
    std::string text;
  } cases[] = {{dir / "nofolder/s.dmp", "Invalid filename"},
               {dir / "plain/s.dmp", "Invalid filename"},
               {dir / "folder.dmp", CannotCreateFile(dir / "folder.dmp")}};
  for (const auto& c : cases) EXPECT_EQ(SaveError(c.path), c.text) << c.path;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.dmp"));

  // A write that fails halfway (the file size limit stands in for a full
  // disk) leaves the earlier snapshot as it was.
  WriteText(dir / "old.dmp", "earlier snapshot");
  std::string error;
  {
    // 10000 bytes are less than a third of a snapshot, so the write gets under way and then stops.
    test::FileSizeLimit limit(10000);
    error = SaveError(dir / "old.dmp");
  }
  EXPECT_EQ(error, "Disk full");
  EXPECT_EQ(ReadText(dir / "old.dmp"), "earlier snapshot");
  // Nothing but the fixtures: no temporary file is left behind.
  EXPECT_EQ(dir.Names().size(), 3u);
}

}  // namespace
}  // namespace lurak
