// SPDX-License-Identifier: MIT
#include <algorithm>
#include <climits>
#include <vector>

#include "MediaTestUtil.h"
#include "machine/Sound.h"
#include "machine/TapePlayer.h"
#include "media/IoError.h"

namespace lurak {
namespace {

using test::Pattern;
using test::QuietHost;
using test::TempDir;
using test::WriteBytes;
using test::WriteText;

class TapeTest : public ::testing::Test {
 protected:
  QuietHost host;
  Machine m{"/nonexistent", host};
  void Settings(int32_t zvuk, int32_t turbo) {
    m.Config.zvuk = zvuk;
    m.Config.turbo = turbo;
  }
  // The machine's time, from a run's start: reads happen at the cycles the
  // test gives, and Sound() counts the stream up to a cycle and returns its
  // samples.
  void StartRun() {
    m.Cpu.Period = m.Cpu.Budget = 1000000;
    StartSound(m);
  }
  uint8_t ReadAt(uint64_t cycle) {
    m.Cpu.Budget = m.SliceBudget - static_cast<int32_t>(cycle);
    return m.TapeInput();
  }
  std::vector<uint8_t> Sound(uint64_t until) {
    m.Cpu.Budget = m.SliceBudget - static_cast<int32_t>(until);
    EndSliceSound(m);
    return std::vector<uint8_t>(m.SoundBuffer.get(), m.SoundBuffer.get() + m.SoundLength);
  }
  // Plays the byte at TapePos with each pulse's reads one cycle apart and
  // the pulses `pulseCycles(bit)` apart; returns the cycle after the last.
  uint64_t PlayByte(uint64_t from, uint64_t (*pulseCycles)(bool)) {
    uint64_t t = from;
    for (int bit = 0; bit < 8; ++bit) {
      const bool one = (m.TapeImage[static_cast<size_t>(m.TapePos)] >> bit) & 1;
      const int reads = one ? 97 : 47;
      for (int r = 0; r < reads; ++r) ReadAt(t + static_cast<uint64_t>(r));
      t += pulseCycles(one);
    }
    return t;
  }
};

// A tone's own length in cycles: 36 or 18 samples of 45 cycles.
uint64_t ToneCycles(bool one) { return one ? 36 * 45 : 18 * 45; }

// Today's tones of a byte, back to back: half zeros, then half 240s; 18 for
// a 1, 9 for a 0, least significant bit first.
std::vector<uint8_t> Tones(uint8_t byte) {
  std::vector<uint8_t> expected;
  for (int bit = 0; bit < 8; ++bit) {
    const size_t half = (byte >> bit) & 1 ? 18 : 9;
    expected.insert(expected.end(), half, 0);
    expected.insert(expected.end(), half, 240);
  }
  return expected;
}

// Reads answering 0x00 (with the starting read) and 0xFF for each bit of
// 0xA5, least significant first.
const std::pair<int, int> PulsesOfA5[8] = {{49, 48}, {24, 23}, {49, 48}, {24, 23},
                                           {24, 23}, {49, 48}, {24, 23}, {49, 48}};

TEST_F(TapeTest, PlaysAByteAsPulsesWithTones) {
  Settings(1, 0);
  m.PacingOn = 1;
  m.TapeImage[360] = 0xA5;
  m.TapeImage[361] = 0x00;
  m.TapePos = 360;
  for (int bit = 0; bit < 8; ++bit) {
    SCOPED_TRACE(bit);
    const auto [low, high] = PulsesOfA5[bit];
    for (int i = 0; i < low; ++i) {
      ASSERT_EQ(m.TapeInput(), 0x00) << "read " << i;
      // The position moves on at the read that starts bit 7's pulse.
      ASSERT_EQ(m.TapePos, bit == 7 ? 361 : 360);
    }
    for (int i = 0; i < high; ++i) ASSERT_EQ(m.TapeInput(), 0xFF) << "read " << i;
  }
  EXPECT_EQ(m.TapeBitMask, 1);
  EXPECT_EQ(m.PacingOn, 1);
}

// Each pulse's tone sounds from the sample of the read that starts it, and
// whole. A loader whose pulses last as long as their tones hears them back
// to back; a faster one hears them back to back too, but of the tones that
// come while one plays only the newest (never more than one tone behind its
// reads); between tones further apart the speaker's level holds.
TEST_F(TapeTest, EachToneTakesItsPlaceInTheStreamAtTheReadThatStartsIt) {
  Settings(1, 0);
  struct Case {
    const char* name;
    uint64_t (*pulse)(bool);
    std::vector<uint8_t> (*want)();
  };
  for (const Case& c : {
           Case{"as long as the tones", ToneCycles, [] { return Tones(0xA5); }},
           Case{"shorter: the free ROM's loader", [](bool one) -> uint64_t { return one ? 20 * 45 : 10 * 45; },
                [] {
                  // 0xA5's bits 1 0 1 0 0 1 0 1 start at samples 0, 20, 30,
                  // 50, 60, 70, 90, 100: bit 0 plays at 0 to 35 (bits 1 and
                  // 2 come meanwhile: bit 2 waits), bit 2 at 36 to 71 (bits
                  // 3 to 5: bit 5 waits), bit 5 at 72 to 107 (bits 6 and 7:
                  // bit 7 waits), bit 7 at 108 to 143.
                  std::vector<uint8_t> v;
                  for (int tone = 0; tone < 4; ++tone) {
                    v.insert(v.end(), 18, 0);
                    v.insert(v.end(), 18, 240);
                  }
                  return v;
                }},
           Case{"longer: the level between", [](bool one) -> uint64_t { return ToneCycles(one) + 4 * 45; },
                [] {
                  std::vector<uint8_t> v;
                  for (int bit = 0; bit < 8; ++bit) {
                    const size_t half = (0xA5 >> bit) & 1 ? 18 : 9;
                    v.insert(v.end(), half, 0);
                    v.insert(v.end(), half, 240);
                    if (bit < 7) v.insert(v.end(), 4, 0);  // the speaker's low level
                  }
                  return v;
                }},
       }) {
    SCOPED_TRACE(c.name);
    m.TapeImage[360] = 0xA5;
    m.TapePos = 360;
    m.TapeBitMask = 1;
    StartRun();
    const uint64_t end = PlayByte(0, c.pulse);
    const std::vector<uint8_t> want = c.want();
    // Up to the end of the last tone.
    const std::vector<uint8_t> got = Sound(std::max<uint64_t>(end, want.size() * 45));
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want);
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(want.size()), got.end(),
                            [](uint8_t v) { return v == 0; }));
  }
}

TEST_F(TapeTest, TonesAndPacingFollowTheSettings) {
  const struct {
    int32_t zvuk, turbo;
    int32_t samples;  // tone samples at 240 for the byte 0xA5
    int32_t pacing;   // PacingOn after the byte, set to 1 before each read
  } cases[] = {
      {1, 0, 108, 1}, {5, 0, 108, 1}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {-1, 0, 0, 1}, {1, 2, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zvuk " << c.zvuk << " turbo " << c.turbo);
    Settings(c.zvuk, c.turbo);
    m.TapeImage[360] = 0xA5;
    m.TapePos = 360;
    m.TapeBitMask = 1;
    StartRun();
    int pulseStarts = 0, clearedInsidePulse = 0;
    // Each pulse lasts as long as its tone, its reads one cycle apart.
    uint64_t t = 0, next = 0;
    for (int read = 0; read < 97 + 47 + 97 + 47 + 47 + 97 + 47 + 97; ++read) {
      const bool starts = m.TapeLowCount == 0 && m.TapeHighCount == 0;
      m.PacingOn = 1;
      t = starts ? next : t + 1;
      ReadAt(t);
      if (starts) next = t + ToneCycles(m.TapeLowCount == 48);
      pulseStarts += starts;
      if (!starts && m.PacingOn == 0) ++clearedInsidePulse;
      if (starts) {
        EXPECT_EQ(m.PacingOn, c.pacing);
      }
    }
    EXPECT_EQ(pulseStarts, 8);
    EXPECT_EQ(clearedInsidePulse, 0);  // reads inside a pulse never touch pacing
    const std::vector<uint8_t> sound = Sound(8 * 36 * 45);
    EXPECT_EQ(std::count(sound.begin(), sound.end(), 240), c.samples);
    EXPECT_EQ(m.TapePos, 361);
  }
}

TEST_F(TapeTest, NoTapeOrPastTheEndAnswersZeroAndChangesNothing) {
  const struct {
    const char* name;
    int32_t pos;
  } cases[] = {{"no tape", 0}, {"negative", -5}, {"end of image", TapeImageSize}, {"far beyond", INT32_MAX}};
  for (int32_t turbo : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " turbo " << turbo);
      Settings(1, turbo);
      m.TapePos = c.pos;
      m.TapeBitMask = 8;
      m.SoundLength = 0;
      for (int i = 0; i < 500; ++i) {
        m.PacingOn = 1;
        ASSERT_EQ(m.TapeInput(), 0x00);
        // Fast loading still lifts pacing at every read that would start a pulse.
        ASSERT_EQ(m.PacingOn, turbo == 1 ? 0 : 1);
      }
      EXPECT_EQ(m.TapePos, c.pos);
      EXPECT_EQ(m.TapeBitMask, 8);
      EXPECT_EQ(m.TapeLowCount, 0);
      EXPECT_EQ(m.TapeHighCount, 0);
      EXPECT_EQ(m.SoundLength, 0);
    }
  }
}

TEST_F(TapeTest, LastByteOfTheImagePlaysThenTheTapeEnds) {
  Settings(0, 0);
  m.TapeImage[TapeImageSize - 1] = 0x80;
  m.TapePos = TapeImageSize - 1;
  m.TapeBitMask = 0x80;
  EXPECT_EQ(m.TapeInput(), 0x00);
  // The position moves on when bit 7 starts, so it is already past the image while 48 low and 48
  // high reads are still due. The counters alone carry the pulse to its end.
  EXPECT_EQ(m.TapePos, TapeImageSize);
  EXPECT_EQ(m.TapeLowCount, 48);  // bit 7 is a 1 and still plays
  for (int i = 0; i < 48; ++i) m.TapeInput();
  for (int i = 0; i < 48; ++i) EXPECT_EQ(m.TapeInput(), 0xFF);
  EXPECT_EQ(m.TapeInput(), 0x00);
  EXPECT_EQ(m.TapePos, TapeImageSize);
  EXPECT_EQ(m.TapeLowCount, 0);
}

// A full buffer (pacing off for long, or a slice of very many cycles) hands
// everything to the host's stream and keeps only the newest samples, all
// that a paced slice end would give the device.
TEST_F(TapeTest, AFullSampleBufferKeepsItsNewestSamples) {
  constexpr int32_t Kept = static_cast<int32_t>(SoundQueue::Target);
  const struct {
    int32_t length, count, after;
  } cases[] = {
      {0, 36, 36},    {SoundBufferSize - 10, 36, Kept + 26}, {SoundBufferSize, 36, Kept + 36}, {100, 0, 100},
      {100, -5, 100}, {0, SoundBufferSize + 1, Kept + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " + " << c.count);
    StartSound(m);
    for (int32_t i = 0; i < SoundBufferSize; ++i) m.SoundBuffer[i] = static_cast<uint8_t>(i % 239);
    m.SoundLength = c.length;
    AppendSamples(m, 240, c.count);
    EXPECT_EQ(m.SoundLength, c.after);
    // The buffer ends in the appended samples (as many as it holds), and
    // before them comes the newest of what it held.
    const auto* b = m.SoundBuffer.get();
    const int32_t tail = std::min(std::max(0, c.count), c.after);
    EXPECT_TRUE(std::all_of(b + c.after - tail, b + c.after, [](uint8_t v) { return v == 240; }));
    if (c.after > tail) {
      EXPECT_EQ(b[c.after - tail - 1], static_cast<uint8_t>((c.length - 1) % 239));
    }
  }
  // Tones at a full buffer: the tape still plays.
  Settings(1, 0);
  StartRun();
  m.SoundLength = SoundBufferSize - 3;
  m.TapeImage[400] = 0xFF;
  m.TapePos = 400;
  m.TapeBitMask = 1;
  ReadAt(10);
  Sound(100000);
  EXPECT_LE(m.SoundLength, SoundBufferSize);
  EXPECT_EQ(m.TapeLowCount, 48);
}

// Loading replaces the whole image: the file's bytes from the start, zeros behind them, and
// nothing past TapeImageSize. TapePos is left to the caller and stays at 1234.
TEST_F(TapeTest, LoadingImages) {
  TempDir dir;
  WriteBytes(dir / "long.tap", Pattern(5000, 3));
  WriteBytes(dir / "short.tap", Pattern(100, 7));
  WriteText(dir / "empty.tap", "");
  WriteBytes(dir / "huge.tap", Pattern(TapeImageSize + 100, 11));
  m.TapePos = 1234;

  LoadTapeImage(m, dir / "long.tap");
  LoadTapeImage(m, dir / "short.tap");
  const auto shortTape = Pattern(100, 7);
  const auto zeroFrom = [&](size_t at) {
    return std::all_of(m.TapeImage.get() + at, m.TapeImage.get() + TapeImageSize, [](uint8_t b) { return b == 0; });
  };
  EXPECT_TRUE(std::equal(shortTape.begin(), shortTape.end(), m.TapeImage.get()));
  // Nothing of the earlier, longer tape is left behind the shorter one.
  EXPECT_TRUE(zeroFrom(100));

  // A file that cannot be read changes nothing.
  for (const std::string& bad : {dir / "gone.tap", dir.Path()}) {
    try {
      LoadTapeImage(m, bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), bad == dir.Path() ? "File access denied" : "File not found");
    }
    EXPECT_TRUE(std::equal(shortTape.begin(), shortTape.end(), m.TapeImage.get()));
  }

  LoadTapeImage(m, dir / "empty.tap");
  EXPECT_TRUE(zeroFrom(0));

  LoadTapeImage(m, dir / "huge.tap");
  const auto huge = Pattern(TapeImageSize + 100, 11);
  EXPECT_TRUE(std::equal(huge.begin(), huge.begin() + TapeImageSize, m.TapeImage.get()));

  const auto fromMemory = Pattern(TapeImageSize + 5, 13);
  LoadTapeImage(m, fromMemory.data(), fromMemory.size());
  EXPECT_TRUE(std::equal(fromMemory.begin(), fromMemory.begin() + TapeImageSize, m.TapeImage.get()));
  LoadTapeImage(m, shortTape.data(), shortTape.size());
  EXPECT_TRUE(std::equal(shortTape.begin(), shortTape.end(), m.TapeImage.get()));
  EXPECT_TRUE(zeroFrom(100));
  EXPECT_EQ(m.TapePos, 1234);
}

using Directory = std::array<uint8_t, TapeDirectorySize>;

// Writes one 18-byte entry: three bytes of offset, ten of name, the kind, then two 16-bit words,
// the numbers low byte first. Offset 360 (0x168) is stored as 68 01 00. The name must have at
// least ten characters, since ten are copied, and i must be 0 to 19.
void SetEntry(Directory& dir, int i, uint32_t offset, const std::string& name, char kind, uint16_t w1,
              uint16_t w2 = 0) {
  uint8_t* e = dir.data() + 18 * i;
  e[0] = static_cast<uint8_t>(offset);
  e[1] = static_cast<uint8_t>(offset >> 8);
  e[2] = static_cast<uint8_t>(offset >> 16);
  std::copy_n(name.begin(), 10, e + 3);
  e[13] = static_cast<uint8_t>(kind);
  e[14] = static_cast<uint8_t>(w1);
  e[15] = static_cast<uint8_t>(w1 >> 8);
  e[16] = static_cast<uint8_t>(w2);
  e[17] = static_cast<uint8_t>(w2 >> 8);
}

// A space as the kind marks an entry as unused. Zeros alone would not do, as an entry whose kind
// is zero is listed.
Directory EmptyDirectory() {
  Directory dir{};
  for (int i = 0; i < 20; ++i) dir[18 * i + 13] = ' ';
  return dir;
}

// Kind 'B' shows w1 as a decimal number, padded to three places and free to grow, and leaves w2
// out. The other kinds here show both words as four hex digits, so a small 'b' with 0xabcd gives
// ABCD. Name bytes pass through unchanged, zeros included, which is why those literals end in s.
TEST(TapeList, LineFormats) {
  using namespace std::string_literals;
  const struct {
    char kind;
    uint16_t w1, w2;
    std::string name;
    std::string line;
  } cases[] = {
      {'B', 7, 0x9999, "IGRA      ", "IGRA       B   7 blokova"},
      {'B', 1234, 0, "IGRA      ", "IGRA       B 1234 blokova"},
      {'B', 65535, 0, "IGRA      ", "IGRA       B 65535 blokova"},
      {'B', 0, 0, "0123456789", "0123456789 B   0 blokova"},
      {'C', 0x1A2B, 0x00FF, "KOD       ", "KOD        C 1A2B 00FF"},
      {'b', 0xabcd, 0x0001, "mala slova", "mala slova b ABCD 0001"},
      {'\0', 0, 0, "\0\0\0\0\0\0\0\0\0\0"s, "\0\0\0\0\0\0\0\0\0\0 \0 0000 0000"s},
      {'D', 0x8000, 0xFFFF, "\xE8\xE6\x9A\x9E\xF0 \t\r\n."s, "\xE8\xE6\x9A\x9E\xF0 \t\r\n. D 8000 FFFF"s},
  };
  for (const auto& c : cases) {
    Directory dir = EmptyDirectory();
    SetEntry(dir, 0, 360, c.name, c.kind, c.w1, c.w2);
    const auto lines = BuildTapeList(dir);
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0].text, c.line);
    EXPECT_EQ(lines[0].entry, 0);
  }
}

TEST(TapeList, EachLineRemembersItsEntry) {
  const struct { std::vector<int> used; } cases[] = {{{0, 1, 2}}, {{0, 5, 19}}, {{19}}, {{}}};
  for (const auto& c : cases) {
    Directory dir = EmptyDirectory();
    for (int i : c.used) SetEntry(dir, i, 1000u * i + 7, "NAME      ", 'B', 1);
    const auto lines = BuildTapeList(dir);
    ASSERT_EQ(lines.size(), c.used.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].entry, c.used[k]);
      EXPECT_EQ(TapeEntryOffset(dir, lines[k].entry), 1000 * c.used[k] + 7);
    }
  }
  // A directory of zeros (before any tape was read) lists all 20 entries.
  EXPECT_EQ(BuildTapeList(Directory{}).size(), 20u);
}

// The three bytes are unsigned: FF FF FF is 16777215 and not -1. An entry number outside 0 to 19
// gives 0, the position at which nothing plays.
TEST(TapeList, EntryOffsets) {
  Directory dir{};
  const struct {
    uint8_t b0, b1, b2;
    int32_t offset;
  } cases[] = {{0x68, 0x01, 0x00, 360}, {0x00, 0x00, 0x01, 65536}, {0xFF, 0xFF, 0xFF, 0xFFFFFF}};
  for (const auto& c : cases) {
    dir[18 * 3] = c.b0;
    dir[18 * 3 + 1] = c.b1;
    dir[18 * 3 + 2] = c.b2;
    EXPECT_EQ(TapeEntryOffset(dir, 3), c.offset);
  }
  EXPECT_EQ(TapeEntryOffset(dir, -1), 0);
  EXPECT_EQ(TapeEntryOffset(dir, 20), 0);
}

class TapeFileTest : public TapeTest {
 protected:
  TempDir dir;
  Directory earlier;
  // Starts from a machine that already holds a tape, so that leftovers can be seen: one entry,
  // 1000 bytes of 0x55 and a position of 777.
  void SetUp() override {
    earlier = EmptyDirectory();
    SetEntry(earlier, 4, 5000, "STARA     ", 'B', 3);
    m.TapeDirectory = earlier;
    std::fill_n(m.TapeImage.get(), 1000, uint8_t{0x55});
    m.TapePos = 777;
  }
};

TEST_F(TapeFileTest, ReadsDirectoryAndImage) {
  Directory fresh = EmptyDirectory();
  SetEntry(fresh, 0, 360, "PRVA      ", 'B', 7);
  SetEntry(fresh, 2, 400, "DRUGA     ", 'C', 0x1A2B, 0xFF);
  std::vector<uint8_t> file(fresh.begin(), fresh.end());
  file.insert(file.end(), 300, 0xA5);
  WriteBytes(dir / "t.tap", file);
  m.Config.datoteka = dir / "t.tap";
  const auto lines = UcitajKazetu(m);
  EXPECT_EQ(m.TapeDirectory, fresh);
  // The image holds the whole file, directory included, which is why the recording starts at
  // position 360 and not at 0.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), m.TapeImage.get()));
  EXPECT_EQ(m.TapeImage[file.size()], 0);  // the earlier tape's 0x55 is gone
  EXPECT_EQ(m.TapePos, 777);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "PRVA       B   7 blokova");
  EXPECT_EQ(lines[1].text, "DRUGA      C 1A2B 00FF");
  EXPECT_EQ(lines[1].entry, 2);

  // The same bytes from memory give the same result.
  Machine other("/nonexistent", host);
  const auto fromMemory = UcitajKazetu(other, file.data(), file.size());
  EXPECT_EQ(other.TapeDirectory, fresh);
  ASSERT_EQ(fromMemory.size(), 2u);
  EXPECT_EQ(fromMemory[1].text, lines[1].text);
}

TEST_F(TapeFileTest, ShortEmptyAndOversizedFiles) {
  const struct {
    const char* name;
    size_t size;
  } cases[] = {{"short", 100}, {"empty", 0}, {"oversized", TapeImageSize + 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const auto file = Pattern(c.size, 9);
    WriteBytes(dir / "t.tap", file);
    m.Config.datoteka = dir / "t.tap";
    const auto lines = UcitajKazetu(m);
    // The file fills the front of the directory and of the image; the rest
    // is zero, as in a program just started.
    Directory want{};
    std::copy_n(file.begin(), std::min(c.size, want.size()), want.begin());
    EXPECT_EQ(m.TapeDirectory, want);
    EXPECT_EQ(lines.size(), BuildTapeList(want).size());
    const size_t loaded = std::min(c.size, static_cast<size_t>(TapeImageSize));
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + static_cast<long>(loaded), m.TapeImage.get()));
    EXPECT_TRUE(
        std::all_of(m.TapeImage.get() + loaded, m.TapeImage.get() + TapeImageSize, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(m.TapePos, 777);
  }
}

// Opening a tape and then a shorter one (an empty file, a directory cut
// short, a directory with no recording) shows and plays only the new one:
// no line and no byte of the earlier tape is left, from a file or a buffer.
TEST_F(TapeFileTest, NothingOfAnEarlierLongerTapeSurvives) {
  Directory demo = EmptyDirectory();
  SetEntry(demo, 10, 360, "DEMO      ", 'B', 12);  // beyond a short file's bytes
  Directory nova = EmptyDirectory();
  SetEntry(nova, 0, 360, "NOVA      ", 'B', 1);
  std::vector<uint8_t> demoFile(demo.begin(), demo.end());
  demoFile.insert(demoFile.end(), 5000, 0xA5);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } later[] = {
      {"empty", {}},
      {"directory cut short", std::vector<uint8_t>(nova.begin(), nova.begin() + 100)},
      {"no recording",
       [] {
         Directory d = EmptyDirectory();
         std::vector<uint8_t> f(d.begin(), d.end());
         f.insert(f.end(), 40, 0x11);
         return f;
       }()},
  };
  for (const auto& c : later) {
    for (const bool fromFile : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (fromFile ? " from a file" : " from a buffer"));
      std::vector<TapeListLine> lines;
      if (fromFile) {
        WriteBytes(dir / "demo.tap", demoFile);
        WriteBytes(dir / "later.tap", c.bytes);
        m.Config.datoteka = dir / "demo.tap";
        ASSERT_EQ(UcitajKazetu(m).size(), 1u);
        m.Config.datoteka = dir / "later.tap";
        lines = UcitajKazetu(m);
      } else {
        ASSERT_EQ(UcitajKazetu(m, demoFile.data(), demoFile.size()).size(), 1u);
        lines = UcitajKazetu(m, c.bytes.data(), c.bytes.size());
      }
      for (const TapeListLine& line : lines) EXPECT_EQ(line.text.find("DEMO"), std::string::npos) << line.text;
      const size_t n = c.bytes.size();
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), m.TapeImage.get()));
      EXPECT_TRUE(
          std::all_of(m.TapeImage.get() + n, m.TapeImage.get() + TapeImageSize, [](uint8_t b) { return b == 0; }));
      EXPECT_TRUE(std::all_of(m.TapeDirectory.begin() + static_cast<long>(std::min<size_t>(n, TapeDirectorySize)),
                              m.TapeDirectory.end(), [](uint8_t b) { return b == 0; }));
    }
  }
}

TEST_F(TapeFileTest, FileThatCannotBeReadChangesNothing) {
  std::filesystem::create_directory(dir / "folder.tap");
  const struct {
    std::string path;
    const char* text;
  } cases[] = {{dir / "gone.tap", "File not found"},
               {dir / "nofolder/t.tap", "Invalid filename"},
               {dir / "folder.tap", "File access denied"}};
  for (const auto& c : cases) {
    m.Config.datoteka = c.path;
    try {
      UcitajKazetu(m);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(m.TapeDirectory, earlier);
    EXPECT_EQ(m.TapeImage[0], 0x55);
    // The name stays as it was set, unlike in ReadSettings, which clears the name of a missing
    // tape.
    EXPECT_EQ(m.Config.datoteka, c.path);
  }
}

}  // namespace
}  // namespace lurak
