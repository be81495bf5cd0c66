// SPDX-License-Identifier: MIT
#include <algorithm>
#include <optional>

#include "MediaTestUtil.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"

namespace lurak {
namespace {

using test::Pattern;
using test::QuietHost;
using test::TempDir;
using test::WriteBytes;
using test::WriteText;

// One image file: its size, or nothing for a missing file.
using Image = std::optional<size_t>;

struct RomCase {
  const char* name;
  Image bas, crt;
  size_t basLoaded, crtLoaded;  // bytes that land at 0xC000 and 0xE000
  const char* error;            // nullptr: no error
};

TEST(RomSet, LoadsTheActiveSetsImages) {
  const RomCase cases[] = {
      {"both complete", 8192, 8192, 8192, 8192, nullptr},
      {"longer files", 16384, 8193, 8192, 8192, nullptr},
      {"short BASIC", 100, 8192, 100, 0, ReadBeyondEnd},
      {"empty BASIC", 0, 8192, 0, 0, ReadBeyondEnd},
      {"short CRT", 8192, 8191, 8192, 8191, ReadBeyondEnd},
      {"missing BASIC", std::nullopt, 8192, 0, 0, "File not found"},
      {"missing CRT", 8192, std::nullopt, 8192, 0, "File not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto bas = Pattern(c.bas.value_or(0), 3), crt = Pattern(c.crt.value_or(0), 5);
    std::filesystem::create_directories(dir / "roms");
    if (c.bas) WriteBytes(dir / "roms/b.rom", bas);
    if (c.crt) WriteBytes(dir / "c.rom", crt);
    QuietHost host;
    Machine m(dir.Path(), host);
    m.Config.aktivni = 4;
    m.Config.bas[4] = "roms/b.rom";  // a name may reach into a subfolder
    m.Config.crt[4] = "c.rom";
    m.Memory.fill(0x12);  // a program typed in earlier is gone after the load
    std::string error;
    try {
      LoadRomSet(m);
    } catch (const IoError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error ? c.error : "");
    for (size_t a = 0; a < 0x10000; ++a) {
      uint8_t want = 0xFF;
      if (a >= 0xC000 && a < 0xE000 && a - 0xC000 < c.basLoaded) want = bas[a - 0xC000];
      if (a >= 0xE000 && a - 0xE000 < c.crtLoaded) want = crt[a - 0xE000];
      if (m.Memory[a] != want) {
        ADD_FAILURE() << "address " << std::hex << a;
        break;
      }
    }
  }
}

TEST(RomSet, NamesThatCannotBeRead) {
  TempDir dir;
  WriteText(dir / "plain", "x");
  WriteBytes(dir / "good.rom", Pattern(8192, 1));
  const struct {
    const char* bas;
    const char* text;
  } cases[] = {
      {"", "File access denied"},  // an empty name is the program's folder itself
      {"nofolder/b.rom", "Invalid filename"},
      {"plain/b.rom", "Invalid filename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bas);
    QuietHost host;
    Machine m(dir.Path(), host);
    m.Config.aktivni = 1;
    m.Config.bas[1] = c.bas;
    m.Config.crt[1] = "good.rom";
    try {
      LoadRomSet(m);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(m.Memory[0xE000], 0xFF);  // the CRT image is not attempted
  }
}

// Image names are relative to the program's folder, also when that folder is
// the current directory: a name starting with '/' does not become an
// absolute path.
TEST(RomSet, NamesStayInsideTheProgramsFolder) {
  TempDir dir, elsewhere;
  WriteBytes(elsewhere / "b.rom", Pattern(8192, 1));
  WriteBytes(elsewhere / "c.rom", Pattern(8192, 2));
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  QuietHost host;
  Machine m("", host);
  m.Config.aktivni = 1;
  m.Config.bas[1] = elsewhere / "b.rom";
  m.Config.crt[1] = elsewhere / "c.rom";
  std::string error;
  try {
    LoadRomSet(m);
  } catch (const IoError& e) {
    error = e.what();
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(error, "Invalid filename");
  EXPECT_TRUE(std::all_of(m.Memory.begin(), m.Memory.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST(RomSet, SetNumberOutsideOneToFive) {
  TempDir dir;
  WriteBytes(dir / "r.rom", Pattern(8192, 1));
  for (int32_t n : {0, 6, -1, 1000}) {
    QuietHost host;
    Machine m(dir.Path(), host);
    for (int k = 1; k <= 5; ++k) m.Config.bas[k] = m.Config.crt[k] = "r.rom";
    m.Config.aktivni = n;
    m.Memory.fill(0);
    try {
      LoadRomSet(m);
      ADD_FAILURE() << "no error for " << n;
    } catch (const IoError& e) {
      EXPECT_EQ(e.what(), "ROM set " + std::to_string(n) + " is not defined");
    }
    EXPECT_TRUE(std::all_of(m.Memory.begin(), m.Memory.end(), [](uint8_t b) { return b == 0xFF; }));
  }
}

}  // namespace
}  // namespace lurak
