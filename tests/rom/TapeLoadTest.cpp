// SPDX-License-Identifier: MIT
// The free ROM's tape loader end to end: the demonstration tape and
// damaged or missing recordings, played through the tape input.
#include <sstream>
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "machine/VirtualKeys.h"
#include "media/Tape.h"
#include "media/TapeRecording.h"

namespace lurak::romtest {
namespace {

// Plays recordings into the emulated machine, types monitor commands at it, then compares memory,
// screen text and sound with the bytes the recordings were made from. A test first prepares its
// tape inside its private program folder, because the run reads it from there, and only then
// starts the machine with the whole key schedule given up front. The fixture types MON ahead of
// these keys and moves later key times and the end of the run on by 48 slices, so the slices and
// cycles written here leave that detour out. Results are read after the run has ended, from its
// printed output and the files it leaves.
constexpr int TypeAt = 20;

using TapeLoad = MonitorFolder;

std::vector<uint8_t> DemoProgram() { return ReadBytes(DEMO_BIN); }

// Memory as lurak-run prints it, from its "ADDR: xx xx ..." lines.
std::vector<uint8_t> PrintedMemory(const std::string& out) {
  std::vector<uint8_t> bytes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Takes lines whose fifth character is a colon, as in "2000: B1 B2", which yields B1 and B2.
    // The address is dropped, so bytes simply follow in printed order.
    if (line.size() < 5 || line[4] != ':') continue;
    std::istringstream values(line.substr(5));
    std::string v;
    while (values >> v) bytes.push_back(static_cast<uint8_t>(std::stoul(v, nullptr, 16)));
  }
  return bytes;
}

// Upper case without leading zeros, so 16 gives "10". lurak-run reads the length after
// --print-memory as hex, which is why sizes pass through here.
std::string Hex(size_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%zX", v);
  return t;
}

// In fast mode: loads DEMO by name, runs it with X, and its picture is on
// the screen while it waits for a key.
TEST_F(TapeLoad, DemoLoadsByNameInFastModeRunsAndDraws) {
  SetSetting("turbo", "1");
  const std::vector<uint8_t> demo = DemoProgram();
  const fs::path shot = Path("demo.bmp");
  const Result r =
      Run(Concat({"--tape", Path("demo.tap").string(), "--cycles", "30000000", "--type-at", std::to_string(TypeAt),
                  "--type", "l demo\\n", "--print-memory", "1000:" + Hex(demo.size()), "--screenshot", shot.string()},
                 KeysAt(500, {'X', VkReturn})));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PrintedMemory(r.out), demo);
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), Font());
  EXPECT_EQ(rows[30], "          Press a key.") << Join(rows);
  ExpectMatchesBaseline(shot, "demo.bmp");
}

// Paced with tape tones: the sound holds one tone per bit of the
// recording, 18 samples at 240 for a 1, 9 for a 0.
TEST_F(TapeLoad, DemoLoadsWithTonesInTheSound) {
  const fs::path wav = Path("load.wav");
  const std::vector<std::string> rows =
      RunForText({"--tape", Path("demo.tap").string(), "--paced", "--cycles", "7000000", "--type-at",
                  std::to_string(TypeAt), "--type", "l demo\\n", "--audio", wav.string()});
  const std::string size = Hex(0x1000 + DemoProgram().size() - 1);
  EXPECT_EQ(rows[9], "Loaded 1000-" + size + ", X runs it.") << Join(rows);

  // DEMO's bytes: from its leader to where the next recording starts.
  const std::vector<uint8_t> tape = ReadBytes(Path("demo.tap"));
  std::array<uint8_t, TapeDirectorySize> dir{};
  std::copy_n(tape.begin(), TapeDirectorySize, dir.begin());
  const size_t end = static_cast<size_t>(TapeEntryOffset(dir, 1));
  size_t ones = 0, zeros = 0;
  for (size_t i = 360; i < end; ++i)
    for (int bit = 0; bit < 8; ++bit) (tape[i] >> bit & 1 ? ones : zeros)++;
  const std::vector<uint8_t> sound = ReadBytes(wav);
  ASSERT_GT(sound.size(), 44u);
  size_t long_tones = 0, short_tones = 0, other = 0;
  for (size_t i = 44; i < sound.size();) {
    if (sound[i] != 240) {
      ++i;
      continue;
    }
    size_t run = 0;
    while (i < sound.size() && sound[i] == 240) ++run, ++i;
    if (run == 18)
      ++long_tones;
    else if (run == 9)
      ++short_tones;
    else
      ++other;
  }
  // Every tone plays whole, from the read that starts its pulse; this
  // loader reads faster than the tones last, so of those that come while
  // one plays only the newest follows it: fewer tones than bits, back to
  // back, and the recording as long as the machine's time.
  EXPECT_EQ(other, 0u);
  EXPECT_GT(long_tones, ones / 3);
  EXPECT_GT(short_tones, zeros / 3);
  EXPECT_LE(long_tones, ones);
  EXPECT_LE(short_tones, zeros);
  // (The run goes through the monitor: 48 slices more.)
  EXPECT_NEAR(static_cast<double>(sound.size() - 44), (7000000.0 + 48 * 20000) / 45, 20000.0 / 45 + 2);
}

TEST_F(TapeLoad, ListShowsEveryRecordingAndChecksIt) {
  WriteBytes(Path("small.bin"), std::vector<uint8_t>(16, 0x42));
  ASSERT_EQ(Tap({"create", Path("two.tap").string(), "--name", "DEMO", DEMO_BIN, "--load", "2000", "--start", "2008",
                 Path("small.bin").string()})
                .status,
            0);
  std::vector<uint8_t> tape = ReadBytes(Path("two.tap"));
  tape.back() ^= 0x01;  // the small recording's last byte
  WriteBytes(Path("two.tap"), tape);
  const std::vector<std::string> rows = RunForText({"--tape", Path("two.tap").string(), "--cycles", "20000000",
                                                    "--type-at", std::to_string(TypeAt), "--type", "t\\n"});
  EXPECT_EQ(rows[7], "Name       Load Len  Run") << Join(rows);
  EXPECT_EQ(rows[8], "DEMO       1000 " + std::string(4 - Hex(DemoProgram().size()).size(), '0') +
                         Hex(DemoProgram().size()) + " 1000 ok")
      << Join(rows);
  EXPECT_EQ(rows[9], "small      2000 0010 2008 bad") << Join(rows);
  EXPECT_EQ(rows[10], "End of tape.") << Join(rows);
}

TEST_F(TapeLoad, LoadByNamePassesOverOtherRecordings) {
  // Both recordings load at 2000 and a is the longer, so if a were loaded before b its A1 would
  // remain at 2003. Reading four bytes, one more than b has, exposes that; FF is what untouched
  // memory holds.
  WriteBytes(Path("a.bin"), std::vector<uint8_t>(40, 0xA1));
  WriteBytes(Path("b.bin"), {0xB1, 0xB2, 0xB3});
  ASSERT_EQ(Tap({"create", Path("ab.tap").string(), "--load", "2000", Path("a.bin").string(), "--load", "2000",
                 "--start", "2001", Path("b.bin").string()})
                .status,
            0);
  const fs::path shot = Path("screen.bmp");
  // The name is typed quoted and in upper case although the recording is called b, so the match
  // has to ignore both.
  const Result r = Run({"--tape", Path("ab.tap").string(), "--cycles", "20000000", "--type-at", std::to_string(TypeAt),
                        "--type", "l \"B\"\\n", "--print-memory", "2000:4", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string all = Join(ScreenText(ScreenFromBmp(ReadBytes(shot)), Font()));
  EXPECT_NE(all.find("Found a\nFound b\nLoaded 2000-2002, X runs it.\n"), std::string::npos) << all;
  EXPECT_EQ(PrintedMemory(r.out), (std::vector<uint8_t>{0xB1, 0xB2, 0xB3, 0xFF})) << "a's bytes stayed away";
}

// Play may start anywhere in the leader, part-way into a byte's bits: the
// loader needs 64 zero bits before the sync and nothing else.
TEST_F(TapeLoad, LoadStartsAnywhereInTheLeader) {
  // Offsets 0, 11 and 55 bytes into the leader. The last one must still leave 8 zero bytes before
  // the sync, or the load would rightly fail.
  for (const int pos : {360, 371, 415}) {
    const Result r = Run({"--tape", Path("demo.tap").string(), "--tape-pos", std::to_string(pos), "--cycles",
                          "20000000", "--type-at", std::to_string(TypeAt), "--type", "l\\n", "--print-memory",
                          "1000:" + Hex(DemoProgram().size())});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PrintedMemory(r.out), DemoProgram()) << "from offset " << pos;
  }
}

// The what text picks the damage in MakeTape and also becomes the test's name, so it has to be
// unique. One that MakeTape does not know, such as "demo", gets an unaltered copy of the tape.
struct BadTape {
  const char* what;
  const char* typed;
  const char* message;
};

class TapeErrors : public MonitorFolder, public ::testing::WithParamInterface<BadTape> {
 protected:
  // Writes the tape for the case and returns the lurak-run options for it.
  std::vector<std::string> MakeTape(const std::string& what) {
    std::vector<uint8_t> tape = ReadBytes(Path("demo.tap"));
    // The header follows the leader and one sync byte; its own two-byte CRC stands between it and
    // the data.
    const size_t header = 360 + tap::LeaderBytes + 1;
    const size_t data = header + tap::HeaderSize + 2;
    if (what == "no tape") return {};
    // One flipped bit leaves the header valid, so only the data checksum can notice. DEMO must be
    // longer than 100 bytes for this to hit its data, and longer than 200 for the cut below.
    if (what == "data byte") tape[data + 100] ^= 0x10;
    // Offset 11 is the high byte of the address, after a 10-character name and the low byte: 1000
    // turns into 1100. The header's checksum is left as it was and no longer fits.
    if (what == "header byte") tape[header + 11] ^= 0x01;  // the load address
    // Starts play behind the last byte, so a tape is in place but nothing on it is left to find.
    if (what == "end of tape") return {"--tape", Path("demo.tap").string(), "--tape-pos", std::to_string(tape.size())};
    if (what == "cut short") tape.resize(data + 200);
    if (what == "basic") {
      const std::string program = "10 PRINT 1\n";
      WriteBytes(Path("p.bas"), std::vector<uint8_t>(program.begin(), program.end()));
      // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
      // that returns a value.
      EXPECT_EQ(Tap({"basic", Path("p.bas").string(), Path("bad.tap").string()}).status, 0);
      return {"--tape", Path("bad.tap").string()};
    }
    if (what == "into the monitor") {
      // A recording no lurak-tap makes: it would load over the monitor.
      std::vector<uint8_t> rec(tap::LeaderBytes, 0);
      rec.push_back(tap::SyncByte);
      // Name, load address 0200, length 4 and start 0200, low bytes first. Both checksums below
      // are correct, so the address is the only ground for refusing it.
      std::vector<uint8_t> h = {'L', 'O', 'W', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 0x02, 0x04, 0x00, 0x00, 0x02};
      const uint8_t body[4] = {1, 2, 3, 4};
      const uint16_t dcrc = tap::Crc16(body, 4);
      h.push_back(static_cast<uint8_t>(dcrc));
      h.push_back(static_cast<uint8_t>(dcrc >> 8));
      // Taken after the data's CRC has been appended, since the header's checksum covers those two
      // bytes as well.
      const uint16_t hcrc = tap::Crc16(h.data(), h.size());
      rec.insert(rec.end(), h.begin(), h.end());
      rec.push_back(static_cast<uint8_t>(hcrc));
      rec.push_back(static_cast<uint8_t>(hcrc >> 8));
      rec.insert(rec.end(), body, body + 4);
      // Keeps the directory area and drops the recordings, so the new one begins where DEMO did.
      tape.resize(360);
      tape.insert(tape.end(), rec.begin(), rec.end());
    }
    WriteBytes(Path("bad.tap"), tape);
    return {"--tape", Path("bad.tap").string()};
  }
};

TEST_P(TapeErrors, GiveTheLoadersError) {
  const BadTape& c = GetParam();
  const std::vector<std::string> rows = RunForText(
      Concat({"--cycles", "20000000", "--type-at", std::to_string(TypeAt), "--type", c.typed}, MakeTape(c.what)));
  const std::string all = Join(rows);
  EXPECT_NE(all.find(std::string(c.message) + "\n>\n"), std::string::npos) << c.what << "\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Rom, TapeErrors,
                         ::testing::Values(BadTape{"data byte", "l demo\\n", "Error: checksum wrong, bad load"},
                                           BadTape{"header byte", "l demo\\n", "Error: damaged header"},
                                           BadTape{"cut short", "l\\n", "Error: checksum wrong, bad load"},
                                           BadTape{"no tape", "l\\n", "Error: no tape signal"},
                                           BadTape{"end of tape", "l\\n", "Error: no recording found"},
                                           BadTape{"demo", "l other\\n", "Error: recording not found"},
                                           BadTape{"into the monitor", "l\\n", "Error: does not fit in RAM"},
                                           BadTape{"basic", "l\\n", "Error: BASIC: B, then LOAD"}),
                         [](const ::testing::TestParamInfo<BadTape>& p) {
                           std::string n = p.param.what;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace lurak::romtest
