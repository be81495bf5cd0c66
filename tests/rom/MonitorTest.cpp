// SPDX-License-Identifier: MIT
// The free ROM's monitor end to end: lurak-run starts the machine on a
// private copy of the program folder, types through the keyboard matrix and
// the test reads the screen back through the ROM's own font.
#include <cstdio>
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "machine/VirtualKeys.h"

namespace lurak::romtest {
namespace {

constexpr int TypeAt = 20;        // slices: the prompt is up long before
constexpr int SlicesPerChar = 8;  // lurak-run holds a key 4 slices, releases it 4

std::string Cycles(size_t chars, int extraSlices = 60) {
  return std::to_string((TypeAt + SlicesPerChar * chars + static_cast<size_t>(extraSlices)) * 20000);
}

using Monitor = MonitorFolder;

TEST_F(Monitor, StartupScreenMatchesBaseline) {
  const fs::path shot = Path("startup.bmp");
  const Result r = Run({"--cycles", "2000000", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), Font());
  EXPECT_EQ(rows[0], "      LURAK MONITOR 1.0") << Join(rows);
  EXPECT_EQ(rows[6], ">") << Join(rows);
  ExpectMatchesBaseline(shot, "startup.bmp");
}

// What is typed appears as typed: both cases, digits and every punctuation
// key of a US keyboard, with and without Shift.
TEST_F(Monitor, TypedTextAppearsAsTyped) {
  for (const std::string text : {"Hello, World! 0123456789", "!@#$%^&*()-_=+[]{}", ";:'\"\\|`~,<.>/? qWeRtY"}) {
    std::string typed;
    for (char c : text) {
      if (c == '\\') typed += '\\';
      typed += c;
    }
    const std::vector<std::string> rows =
        RunForText({"--cycles", Cycles(text.size()), "--type-at", std::to_string(TypeAt), "--type", typed});
    EXPECT_EQ(rows[6], "> " + text) << Join(rows);
  }
}

TEST_F(Monitor, LineEditingWithBackspaceArrowsAndRecall) {
  // "helo", Left, "l" gives "hello" with the cursor before the o; "x" goes
  // in there and Backspace takes it out again.
  const std::vector<int> keys = {'H', 'E', 'L', 'O', VkLeft, 'L', 'X', VkBack};
  std::vector<std::string> rows = RunForText(Concat({"--cycles", Cycles(keys.size())}, KeysAt(TypeAt, keys)));
  EXPECT_EQ(rows[6], "> hello") << Join(rows);

  // Return, then the up arrow brings the line back at the next prompt.
  const std::vector<int> recall = {'K', VkReturn, VkUp};
  rows = RunForText(Concat({"--cycles", Cycles(recall.size())}, KeysAt(TypeAt, recall)));
  EXPECT_EQ(rows[0], "> k") << Join(rows);
}

// A key held down repeats after a delay; one held briefly gives one
// character (the typing tests above).
TEST_F(Monitor, HeldKeyRepeats) {
  const std::vector<std::string> rows =
      RunForText({"--cycles", Cycles(0, 100), "--key", "65@" + std::to_string(TypeAt) + ":60"});
  ASSERT_GE(rows[6].size(), 2u) << Join(rows);
  const std::string typed = rows[6].substr(2);
  EXPECT_EQ(typed, std::string(typed.size(), 'a')) << Join(rows);
  // 60 slices are 1.2 million cycles: the first repeat comes after some
  // 0.6 to 0.8 million, the next ones every 60000 to 80000.
  EXPECT_GE(typed.size(), 6u) << Join(rows);
  EXPECT_LE(typed.size(), 20u) << Join(rows);
}

// Runs of the speaker's high level (255) in the sound of a paced run.
size_t SpeakerPulses(const std::vector<uint8_t>& wav) {
  size_t runs = 0;
  for (size_t i = 44; i < wav.size(); ++i)
    if (wav[i] == 255 && wav[i - 1] != 255) ++runs;
  return runs;
}

// Every key press clicks (one short pulse); an error beeps (a tone of many).
TEST_F(Monitor, KeysClickAndErrorsBeep) {
  Result r = Run({"--paced", "--cycles", Cycles(1, 20), "--type-at", std::to_string(TypeAt), "--type", "k", "--audio",
                  Path("click.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // the four keys of MON and Return, which enter the monitor, click too
  EXPECT_EQ(SpeakerPulses(ReadBytes(Path("click.wav"))), 4u + 1u);

  r = Run({"--paced", "--cycles", Cycles(3, 40), "--type-at", std::to_string(TypeAt), "--type", "zz\\n", "--audio",
           Path("beep.wav").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t pulses = SpeakerPulses(ReadBytes(Path("beep.wav")));
  EXPECT_GE(pulses, 3u + 100u) << "three clicks and a beep";
}

TEST_F(Monitor, MemoryCommandShowsHexAndText) {
  const std::string line = "m c000 c00f\\n";
  const std::vector<std::string> rows =
      RunForText({"--cycles", Cycles(line.size()), "--type-at", std::to_string(TypeAt), "--type", line});
  const std::vector<uint8_t> bas = ReadBytes(Path("lurak-bas.rom"));
  for (int l = 0; l < 2; ++l) {
    char expected[64];
    int n = std::snprintf(expected, sizeof expected, "C%03X ", l * 8);
    for (int i = 0; i < 8; ++i) {
      if (i == 4) expected[n++] = ' ';
      n += std::snprintf(expected + n, sizeof expected - static_cast<size_t>(n), "%02X",
                         bas[static_cast<size_t>(l * 8 + i)]);
    }
    expected[n++] = ' ';
    for (int i = 0; i < 8; ++i) {
      const uint8_t b = bas[static_cast<size_t>(l * 8 + i)];
      expected[n++] = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    expected[n] = 0;
    EXPECT_EQ(rows[static_cast<size_t>(7 + l)], expected) << Join(rows);
  }
}

// With an end address M lists up to the line holding it and stops there,
// without waiting for a key.
TEST_F(Monitor, MemoryCommandStopsAtItsEnd) {
  const std::string line = "m 0400 0410\\n";
  const std::vector<std::string> rows =
      RunForText({"--cycles", Cycles(line.size(), 100), "--type-at", std::to_string(TypeAt), "--type", line});
  EXPECT_EQ(rows[7].substr(0, 5), "0400 ") << Join(rows);
  EXPECT_EQ(rows[8].substr(0, 5), "0408 ") << Join(rows);
  EXPECT_EQ(rows[9].substr(0, 5), "0410 ") << Join(rows);
  EXPECT_EQ(rows[10], ">") << Join(rows);
}

// The line holds what fits on the screen row behind the prompt (30
// characters); a line that lost keys because it was full is refused, not
// run cut short, and the up arrow brings back what it kept.
TEST_F(Monitor, FullLineRunsAndOverlongLineIsRefused) {
  const std::string fits = "e 0400 41 42 43 44 de ad be ef\\n";
  const std::string overlong = "e 0500 41 42 43 44 de ad be ef 12\\n";
  const std::string lines = fits + overlong;
  const size_t typed = lines.size() - 2;  // the two escapes are one key each
  const std::vector<std::string> args =
      Concat({"--cycles", Cycles(typed + 2, 120), "--type-at", std::to_string(TypeAt), "--type", lines,
              "--print-memory", "0400:8", "--print-memory", "0500:8", "--screenshot", Path("line.bmp").string()},
             KeysAt(TypeAt + SlicesPerChar * typed + 40, {VkUp, VkReturn}));
  const Result r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0400: 41 42 43 44 DE AD BE EF\n"), std::string::npos) << r.out;
  const std::string all = Join(ScreenText(ScreenFromBmp(ReadBytes(Path("line.bmp"))), Font()));
  // The refused line, its error, then the recalled line run as it stood.
  EXPECT_NE(all.find("\n> e 0500 41 42 43 44 de ad be ef\nError: line too long\n"
                     "> e 0500 41 42 43 44 de ad be ef\n0500 41424344 DEADBEEF"),
            std::string::npos)
      << all;
  EXPECT_NE(r.out.find("0500: 41 42 43 44 DE AD BE EF\n"), std::string::npos) << r.out;
}

TEST_F(Monitor, ChangeFillAndCopyMemory) {
  // A fill, two changed bytes, then copies that overlap upwards and
  // downwards.
  const std::string lines = "f 3000 301f 11\\ne 3004 22 33\\nc 3000 3007 3002\\nc 3012 3019 3010\\n";
  const Result r = Run({"--cycles", Cycles(lines.size(), 80), "--type-at", std::to_string(TypeAt), "--type", lines,
                        "--print-memory", "3000:20"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3000: 11 11 11 11 11 11 22 33 11 11 11 11 11 11 11 11\n"
                       "3010: 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Monitor, CopyDownwardsOverItself) {
  const std::string lines = "e 3002 01 02 03 04\\nc 3002 3005 3001\\n";
  const Result r = Run({"--cycles", Cycles(lines.size()), "--type-at", std::to_string(TypeAt), "--type", lines,
                        "--print-memory", "3000:6"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3000: FF 01 02 03 04 04\n"), std::string::npos) << r.out;
}

TEST_F(Monitor, BrkShowsTheRegisters) {
  // LDA #$5A, LDX #$33, LDY #$C4, BRK
  const std::string lines = "e 2000 a9 5a a2 33 a0 c4 00\\ng 2000\\n";
  const std::vector<std::string> rows =
      RunForText({"--cycles", Cycles(lines.size()), "--type-at", std::to_string(TypeAt), "--type", lines});
  const std::string all = Join(rows);
  const size_t at = all.find("BRK at 2006\nPC   A  X  Y  S  NV-BDIZC\n2006 5A 33 C4 ");
  ASSERT_NE(at, std::string::npos) << all;
  // The status as BRK pushed it: N from LDY #$C4, B from the BRK itself.
  const std::string flags = all.substr(at + 55, 8);
  EXPECT_EQ(flags[0], '1') << flags;
  EXPECT_EQ(flags[3], '1') << flags;
  EXPECT_EQ(flags[6], '0') << flags;
}

struct ErrorCase {
  const char* typed;
  const char* message;
};

class MonitorErrors : public MonitorFolder, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MonitorErrors, AreReportedOnTheirLine) {
  const std::string typed = GetParam().typed;
  const std::vector<std::string> rows =
      RunForText({"--cycles", Cycles(typed.size(), 200), "--type-at", std::to_string(TypeAt), "--type", typed});
  // The message stands on its own line, the prompt right after it.
  const std::string all = Join(rows);
  EXPECT_NE(all.find("\n> " + typed.substr(0, typed.size() - 2) + "\n"), std::string::npos) << all;
  EXPECT_NE(all.find(std::string("\n") + GetParam().message + "\n>\n"), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Rom, MonitorErrors,
                         ::testing::Values(ErrorCase{"zz\\n", "Error: unknown command, H: help"},
                                           ErrorCase{"m 12345\\n", "Error: number too long"},
                                           ErrorCase{"m 10g0\\n", "Error: not a hex number"},
                                           ErrorCase{"m 10 5\\n", "Error: end lies before start"},
                                           ErrorCase{"f 2000 2010\\n", "Error: a number is missing"},
                                           ErrorCase{"f 0100 0200 00\\n", "Error: 00C0-03FF is monitor RAM"},
                                           ErrorCase{"c 2000 2010 fff8\\n", "Error: copy runs past FFFF"},
                                           ErrorCase{"e 2000 100\\n", "Error: a byte is 00 to FF"},
                                           ErrorCase{"g 1000 2000\\n", "Error: too much on the line"},
                                           ErrorCase{"x\\n", "Error: nothing loaded yet"},
                                           ErrorCase{"l abcdefghijk\\n", "Error: names have 10 characters"},
                                           ErrorCase{"l demo\\n", "Error: no tape signal"}));

}  // namespace
}  // namespace lurak::romtest
