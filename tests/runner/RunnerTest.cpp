// SPDX-License-Identifier: MIT
// lurak-run end to end: small programs of our own run through the real
// start-up, Run and slice hook, checked by what the runner prints and
// writes (memory, registers, picture, sound, snapshots, settings).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using lurak::test::Quote;
using lurak::test::ReadBytes;
using lurak::test::ReadText;
using lurak::test::WriteBytes;
using lurak::test::WriteText;

struct Result : lurak::test::ProgramResult {
  std::vector<std::string> lines;  // stdout, line by line
};

class Runner : public ::testing::Test {
 protected:
  fs::path Temp(const std::string& name) const { return fs::path(dir_.Path()) / name; }
  static std::string Program(const std::string& name) { return std::string(PROGRAMS) + "/" + name; }

  Result Run(const std::vector<std::string>& args) const {
    Result r;
    static_cast<lurak::test::ProgramResult&>(r) = lurak::test::RunProgram(LURAK_RUN, args, dir_.Path());
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    return r;
  }

  // The value of one byte from a --print-memory line "AAAA: xx xx ...".
  static std::vector<int> MemoryBytes(const Result& r, const std::string& address) {
    for (const std::string& line : r.lines) {
      if (line.rfind(address + ":", 0) != 0) continue;
      std::vector<int> bytes;
      std::istringstream in(line.substr(address.size() + 1));
      std::string hex;
      while (in >> hex) bytes.push_back(std::stoi(hex, nullptr, 16));
      return bytes;
    }
    return {};
  }

  lurak::test::TempDir dir_;
};

// Is this the runner's register line, "PC=xxxx A=xx X=xx Y=xx S=xx P=xx
// cycles=N" in upper-case hexadecimal? Parsed, then printed again the same
// way: the two must be equal.
bool IsRegisterLine(const std::string& line) {
  unsigned pc, a, x, y, s, p;
  unsigned long long cycles;
  if (std::sscanf(line.c_str(), "PC=%4X A=%2X X=%2X Y=%2X S=%2X P=%2X cycles=%llu", &pc, &a, &x, &y, &s, &p, &cycles) !=
      7)
    return false;
  char again[96];
  std::snprintf(again, sizeof again, "PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X cycles=%llu", pc, a, x, y, s, p,
                cycles);
  return line == again;
}

int PcOf(const std::string& registerLine) { return std::stoi(registerLine.substr(3, 4), nullptr, 16); }

long long CyclesOf(const std::string& registerLine) {
  return std::stoll(registerLine.substr(registerLine.find("cycles=") + 7));
}

// A run that the runner would wait on for ever is cut off and fails.
lurak::test::ProgramResult RunBounded(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> all = {"60", LURAK_RUN};
  all.insert(all.end(), args.begin(), args.end());
  return lurak::test::RunProgram("timeout", all, dir);
}

// --- Options and exit status ----------------------------------------------

struct BadCase {
  std::vector<std::string> args;
  int status;
  std::string message;  // part of the one-line message
};

TEST_F(Runner, BadInputAndUsageErrors) {
  const std::string draw = Program("draw.bin");
  const std::vector<BadCase> cases = {
      {{}, 2, "--cycles"},
      {{"--bogus", "--cycles", "1"}, 2, "--bogus"},
      {{"--cycles"}, 2, "--cycles"},
      {{"--load", draw, "--cycles", "1"}, 2, "FILE@ADDR"},
      {{"--flat-ram", "--screenshot", "x.bmp", "--cycles", "1"}, 2, "--flat-ram"},
      {{"--rom-set", "1", "--cycles", "1"}, 2, "--dir"},
      {{"--load", Temp("missing.bin").string() + "@400", "--cycles", "1"}, 1, "missing.bin"},
      {{"--load", draw + "@FFF0", "--cycles", "1"}, 1, "FFFF"},
      {{"--load", draw + "@10000", "--cycles", "1"}, 2, "10000"},
      {{"--pc", "XYZ", "--cycles", "1"}, 2, "XYZ"},
      {{"--cycles", "12a"}, 2, "12a"},
      {{"--registers", "Q=1", "--cycles", "1"}, 2, "Q=1"},
      {{"--print-memory", "FFF0:20", "--cycles", "1"}, 2, "FFF0:20"},
      {{"--tape", Temp("none.tap").string(), "--cycles", "1"}, 1, "none.tap: File not found"},
      {{"--load-snapshot", Temp("none.dmp").string(), "--cycles", "1"}, 1, "none.dmp"},
  };
  for (const BadCase& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "-> " << r.err;
  }
}

// The option parser takes options whole: what getopt_long would also take
// is refused by name, and only "=" joins a value to its option.
TEST_F(Runner, OptionsAreTakenWholeAndAValueMayFollowAnEqualsSign) {
  const std::vector<std::vector<std::string>> refused = {
      {"--cyc", "1"},
      {"--stats=1", "--cycles", "1"},
      {"--cycles", "1", "foo"},
      {"--", "--cycles", "1"},
      {"-hx"},
      {"--help=1"},
      {"--vers"},
      {"--version=1"},
      {"-cycles", "1"},
  };
  for (const auto& args : refused) {
    const std::string first = args[0] == "--cycles" ? args[2] : args[0];
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << first;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "lurak-run: unknown option " + first);
  }
  const Result joined = Run({"--flat-ram", "--load=" + Program("draw.bin") + "@400", "--pc=400", "--steps=3"});
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(PcOf(joined.lines.back()), 0x406) << joined.lines.back();
}

// Every option --help lists is one the parser knows, with a value exactly
// when the help shows one: given alone, an option with a value is refused
// for the missing value; a switch is taken, and the missing value of the
// --cycles after it is refused.
TEST_F(Runner, HelpListsTheOptionsTheParserTakes) {
  const Result help = Run({"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_EQ(help.lines.front(), "usage: lurak-run [options]");
  int listed = 0;
  for (const std::string& line : help.lines) {
    // --help and --version exit at once.
    if (line.rfind("  --", 0) != 0 || line.rfind("  --help, --version ", 0) == 0) continue;
    const size_t end = line.find(' ', 2);
    const std::string name = line.substr(2, end - 2);
    const bool takesValue = line.at(end + 1) != ' ';
    const auto r = RunBounded(takesValue ? std::vector<std::string>{name} : std::vector<std::string>{name, "--cycles"},
                              dir_.Path());
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "lurak-run: option " + (takesValue ? name : "--cycles") + " needs a value");
    ++listed;
  }
  EXPECT_GE(listed, 20);
}

TEST_F(Runner, AnOutputThatCannotBeWrittenFailsButStillReportsTheMachine) {
  const std::string noFolder = Temp("no-such-folder").string();
  const std::vector<std::pair<std::string, std::string>> outputs = {
      {"--screenshot", noFolder + "/shot.bmp"},
      {"--screenshot", noFolder + "/shot.png"},
      {"--audio", noFolder + "/sound.wav"},
      {"--save-snapshot", noFolder + "/state.dmp"},
  };
  for (const auto& [option, path] : outputs) {
    const Result r = Run({"--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap", option, path});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find(path), std::string::npos) << option << " -> " << r.err;
    ASSERT_FALSE(r.lines.empty()) << option;
    EXPECT_TRUE(IsRegisterLine(r.lines.back())) << option;
  }
}

TEST_F(Runner, LoadReadsAtMostWhatFitsAndNamesTheFile) {
  ASSERT_EQ(::mkfifo(Temp("pipe.bin").c_str(), 0644), 0);
  fs::create_directory(Temp("folder.bin"));
  WriteText(Temp("huge.bin"), "x");
  fs::resize_file(Temp("huge.bin"), 1ull << 30);  // sparse
  const struct {
    std::string file, message;
  } cases[] = {
      {Temp("folder.bin").string(), Temp("folder.bin").string() + ": File access denied (it is a folder)"},
      {Temp("pipe.bin").string(),
       Temp("pipe.bin").string() + ": File access denied (it is not a file but a device, pipe or socket)"},
      {Temp("huge.bin").string(), Temp("huge.bin").string() + ": a load at 0400 runs past 0xFFFF"},
  };
  for (const auto& c : cases) {
    const auto r = RunBounded({"--load", c.file + "@400", "--cycles", "1"}, dir_.Path());
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, "lurak-run: " + c.message + "\n") << c.file;
  }
}

TEST_F(Runner, OutputsGoThroughTheWriter) {
  // A pipe at an output's path is refused, not written into; a reader holds
  // it open so that a write would not block this test.
  ASSERT_EQ(::mkfifo(Temp("shot.png").c_str(), 0644), 0);
  const int reader = ::open(Temp("shot.png").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Result r = Run({"--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap", "--screenshot",
                  Temp("shot.png").string()});
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot create file " + Temp("shot.png").string()), std::string::npos) << r.err;

  // A full disk (a file-size limit, its signal at the default a shell
  // leaves) keeps the earlier files and leaves no new empty one.
  WriteText(Temp("old.wav"), "earlier");
  auto old = ::signal(SIGXFSZ, SIG_DFL);
  const auto full =
      lurak::test::RunProgram("sh",
                              {"-c", "ulimit -f 8; exec \"$0\" \"$@\"", LURAK_RUN, "--load",
                               Program("beep.bin") + "@400", "--pc", "400", "--paced", "--cycles", "200000", "--audio",
                               Temp("old.wav").string(), "--save-snapshot", Temp("new.dmp").string()},
                              dir_.Path());
  ::signal(SIGXFSZ, old);
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find(Temp("old.wav").string() + ": Disk full"), std::string::npos) << full.err;
  EXPECT_EQ(ReadText(Temp("old.wav")), "earlier");
  EXPECT_FALSE(fs::exists(Temp("new.dmp")));
}

// Every output of the runner keeps a file of mode 0444 that a user may not
// write, in a folder the user may (as a user: root passes the check).
TEST_F(Runner, AReadOnlyFileIsKeptByEveryOutput) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir_.Path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  const std::string locked = Temp("locked.out");
  for (const char* option : {"--trace", "--screenshot", "--audio", "--save-snapshot"}) {
    WriteText(locked, "mine");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    std::vector<std::string> args = {LURAK_RUN, "--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap",
                                     option,    locked};
    if (root) args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    const lurak::test::ProgramResult r = lurak::test::RunProgram(
        root ? "setpriv" : args[0], root ? args : std::vector(args.begin() + 1, args.end()), dir_.Path());
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "lurak-run: Cannot create file " + locked + " (the file is read-only)\n") << option;
    EXPECT_EQ(ReadText(locked), "mine") << option;
  }
}

// Inputs that lead to devices are refused, and every output's refusal says
// why in plain words beside the standard text.
TEST_F(Runner, DevicesPipesLongNamesAndLinkLoopsAreRefusedWithTheirCause) {
  fs::create_symlink("/dev/zero", Temp("zero.dmp"));
  fs::create_symlink("/dev/urandom", Temp("noise.tap"));
  fs::create_symlink("loop-b", Temp("loop-a"));
  fs::create_symlink("loop-a", Temp("loop-b"));
  const std::string device = "File access denied (it is not a file but a device, pipe or socket)";
  const std::string draw = Program("draw.bin") + "@400", longName = Temp(std::string(300, 'n')).string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--load", "/dev/zero@400", "--pc", "400"}, "/dev/zero: " + device},
      {{"--load", draw, "--pc", "400", "--load-snapshot", Temp("zero.dmp")}, Temp("zero.dmp").string() + ": " + device},
      {{"--load", draw, "--pc", "400", "--tape", Temp("noise.tap")}, Temp("noise.tap").string() + ": " + device},
      {{"--load", draw, "--pc", "400", "--trace", longName}, longName + ": I/O error 36 (the name is too long)"},
      {{"--load", draw, "--pc", "400", "--save-snapshot", Temp("loop-a")},
       "I/O error 40 (the links lead round in a loop)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--cycles", "100000"});
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A pipe behind /dev/stdout takes no picture.
  const lurak::test::ProgramResult piped =
      lurak::test::RunProgram("sh",
                              {"-c", "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | wc -c", LURAK_RUN, "--load", draw,
                               "--pc", "400", "--until-trap", "--screenshot", "/dev/stdout"},
                              dir_.Path());
  EXPECT_NE(piped.err.find("lurak-run: Cannot create file /dev/stdout (it is not a file but a device, pipe or socket)\n"
                           "status 1\n"),
            std::string::npos)
      << piped.err;
  EXPECT_LT(std::stoi(piped.out), 200);  // the report only, no picture
}

TEST_F(Runner, PrintsMemoryAndEndsWithTheRegisterLine) {
  const Result r = Run({"--flat-ram", "--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap",
                        "--print-memory", "6000:21", "--print-memory", "FFFF:1", "--stats"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GE(r.lines.size(), 5u);
  EXPECT_TRUE(IsRegisterLine(r.lines.back())) << r.lines.back();
  // Line 0 of the picture: blocks alternate dark, lit; pixel 0 is on the diagonal.
  EXPECT_EQ(r.lines[0], "6000: 01 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF");
  EXPECT_EQ(r.lines[1], "6010: 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF");
  EXPECT_EQ(r.lines[2], "6020: 02");
  EXPECT_EQ(r.lines[3], "FFFF: FF");
  EXPECT_NE(r.out.find("MHz"), std::string::npos);
}

TEST_F(Runner, StepsRunExactlyThatManyInstructions) {
  // LDA #0 / STA $00 / LDA #$60: 2 + 3 + 2 cycles.
  const Result r = Run({"--flat-ram", "--load", Program("draw.bin") + "@400", "--pc", "400", "--steps", "3",
                        "--registers", "X=12,Y=34,S=F0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines.back(), "PC=0406 A=60 X=12 Y=34 S=F0 P=20 cycles=7");
}

TEST_F(Runner, UntilTrapStopsAtTheFirstSliceEndInTheLoop) {
  const Result r = Run({"--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(IsRegisterLine(r.lines.back())) << r.lines.back();
  // Drawing takes some slices; each slice ends after 20000 cycles and at
  // most 7 more.
  const long long cycles = CyclesOf(r.lines.back());
  EXPECT_GE(cycles, 100000);
  EXPECT_LE(cycles % 20000, 7 * (cycles / 20000)) << cycles;
  // The trap is the program's "done: jmp done": it jumps to itself.
  const std::vector<uint8_t> image = ReadBytes(Program("draw.bin"));
  const size_t at = static_cast<size_t>(PcOf(r.lines.back()) - 0x400);
  ASSERT_LT(at + 2, image.size());
  EXPECT_EQ(image[at], 0x4C);
  EXPECT_EQ(image[at + 1] | (image[at + 2] << 8), static_cast<int>(at + 0x400));
}

TEST_F(Runner, TrapsAreJumpsAndTakenBranchesOntoThemselves) {
  struct TrapCase {
    std::vector<uint8_t> code;  // at 0x0400
    std::string p;
    bool trapped;
  };
  const std::vector<TrapCase> cases = {
      {{0xD0, 0xFE}, "20", true},                           // BNE * with Z clear
      {{0xD0, 0xFE}, "22", false},                          // not taken: it runs on
      {{0xB0, 0xFE}, "21", true},                           // BCS * with C set
      {{0x30, 0xFE}, "A0", true},                           // BMI * with N set
      {{0x70, 0xFE}, "20", false},                          // BVS * with V clear
      {{0x4C, 0x00, 0x04}, "20", true},                     // JMP *
      {{0x4C, 0x03, 0x04, 0x4C, 0x00, 0x04}, "20", false},  // two jumps taking turns
  };
  for (const TrapCase& c : cases) {
    WriteBytes(Temp("trap.bin"), c.code);
    const Result r = Run({"--flat-ram", "--load", Temp("trap.bin").string() + "@400", "--pc", "400", "--registers",
                          "P=" + c.p, "--until-trap", "--cycles", "200000"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(IsRegisterLine(r.lines.back())) << r.lines.back();
    const long long cycles = CyclesOf(r.lines.back());
    EXPECT_EQ(cycles < 200000, c.trapped) << r.lines.back();
    if (c.trapped) {
      EXPECT_EQ(PcOf(r.lines.back()), 0x400) << r.lines.back();
    }
  }
}

// --- The picture -----------------------------------------------------------

bool ExpectedPixel(int x, int y) { return (((x / 8 + y / 8) & 1) != 0) != (x == y); }

TEST_F(Runner, ScreenshotIsTheDrawnPictureInTheCaptureFormat) {
  const fs::path shot = Temp("shot.bmp");
  const Result r =
      Run({"--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> bmp = ReadBytes(shot);
  ASSERT_EQ(bmp.size(), 8254u);
  ASSERT_EQ(bmp[0], 'B');
  ASSERT_EQ(bmp[10], 62);
  int wrong = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t byte = bmp[62 + 32 * (255 - y) + x / 8];
      const bool lit = (byte & (0x80 >> (x % 8))) != 0;
      wrong += lit != ExpectedPixel(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Runner, ScreenshotAsPng) {
  const fs::path shot = Temp("shot.png");
  const Result r =
      Run({"--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap", "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> png = ReadBytes(shot);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  // Compressed: well below the 256 rows of 33 bytes of the raw picture.
  EXPECT_LT(png.size(), 2000u);
  // Decoded by an independent reader, when the machine has one.
  if (!fs::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const fs::path gray = Temp("shot.gray");
  const std::string cmd = "/usr/bin/convert " + Quote(shot.string()) + " -depth 8 gray:" + Quote(gray.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<uint8_t> pixels = ReadBytes(gray);
  ASSERT_EQ(pixels.size(), 65536u);
  int wrong = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) wrong += (pixels[256 * y + x] == 255) != ExpectedPixel(x, y);
  EXPECT_EQ(wrong, 0);
}

// --- Keys --------------------------------------------------------------------

// Log codes of the keylog program: address index * 8 + bit.
constexpr int LogA = 12 * 8 + 5, LogShift = 3 * 8 + 5, LogB = 15 * 8 + 4, LogOne = 8 * 8 + 7, LogReturn = 1 * 8 + 4,
              LogRight = 0 * 8 + 7, LogBackslash = 16 * 8 + 6;

TEST_F(Runner, TypedTextReachesTheMatrixKeyByKey) {
  const Result r = Run({"--load", Program("keylog.bin") + "@400", "--pc", "400", "--type", "aB!\\\\\\n", "--key-slices",
                        "2", "--cycles", "600000", "--print-memory", "10:1", "--print-memory", "6000:10"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int> count = MemoryBytes(r, "0010");
  ASSERT_EQ(count.size(), 1u);
  const std::vector<int> log = MemoryBytes(r, "6000");
  ASSERT_EQ(log.size(), 16u);
  const std::vector<int> want = {LogA, LogShift, LogB, LogShift, LogOne, LogBackslash, LogReturn};
  EXPECT_EQ(count[0], static_cast<int>(want.size()));
  EXPECT_EQ(std::vector<int>(log.begin(), log.begin() + static_cast<long>(want.size())), want);
}

// Without --key-slices the keys wait for the program's reads: the keylog
// program scans without end, so each key takes three slices; a character no
// key types is skipped with a warning.
TEST_F(Runner, TypedTextThroughTheQueueFollowsTheProgramsReads) {
  const Result r = Run({"--load", Program("keylog.bin") + "@400", "--pc", "400", "--type", "aB\x01!\\\\\\n", "--cycles",
                        std::to_string(20000 * (1 + 3 * 5)), "--print-memory", "10:1", "--print-memory", "6000:10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "lurak-run: no key types the character U+0001, skipped\n");
  // As --help's exit statuses say.
  const Result help = Run({"--help"});
  const size_t statuses = help.out.find("Exit status: 0 ");
  ASSERT_NE(statuses, std::string::npos);
  const std::string zero = help.out.substr(statuses, help.out.find("; 1 ", statuses) - statuses);
  EXPECT_NE(zero.find("a character of --type that no key types is\nskipped with a warning"), std::string::npos) << zero;
  EXPECT_EQ(help.out.find("character", help.out.find("; 2 ", statuses)), std::string::npos);
  const std::vector<int> log = MemoryBytes(r, "6000");
  ASSERT_EQ(log.size(), 16u);
  const std::vector<int> want = {LogA, LogShift, LogB, LogShift, LogOne, LogBackslash, LogReturn};
  EXPECT_EQ(MemoryBytes(r, "0010"), std::vector<int>{static_cast<int>(want.size())});
  EXPECT_EQ(std::vector<int>(log.begin(), log.begin() + static_cast<long>(want.size())), want);

  // One slice short, the last key is still held: the run says so.
  const Result shorter = Run({"--load", Program("keylog.bin") + "@400", "--pc", "400", "--type", "ab", "--cycles",
                              std::to_string(20000 * (1 + 3 * 2 - 2))});
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  EXPECT_NE(shorter.err.find("characters of --type not typed when the run ended: 1"), std::string::npos) << shorter.err;
}

TEST_F(Runner, KeyOptionHoldsOneKeyFromItsSlice) {
  // Right arrow from slice 3 for 2 slices, then the same key again at 8.
  const Result r =
      Run({"--load", Program("keylog.bin") + "@400", "--pc", "400", "--key", "39@3:2", "--key", "39@8:1", "--cycles",
           "240000", "--print-memory", "10:1", "--print-memory", "6000:4", "--print-memory", "20:1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(MemoryBytes(r, "0010"), std::vector<int>{2});
  const std::vector<int> log = MemoryBytes(r, "6000");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], LogRight);
  EXPECT_EQ(log[1], LogRight);
  EXPECT_EQ(MemoryBytes(r, "0020"), std::vector<int>{0xF0});  // released at the end
}

// --- Sound -------------------------------------------------------------------

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST_F(Runner, SpeakerTogglesAtAKnownRateInTheWav) {
  const fs::path wav = Temp("beep.wav");
  const Result r = Run({"--load", Program("beep.bin") + "@400", "--pc", "400", "--paced", "--cycles", "200000",
                        "--audio", wav.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> f = ReadBytes(wav);
  ASSERT_GE(f.size(), 44u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(f, 20) & 0xFFFF, 1u);  // PCM
  EXPECT_EQ(Le32(f, 20) >> 16, 1u);     // mono
  EXPECT_EQ(Le32(f, 24), 22050u);       // samples per second
  EXPECT_EQ(Le32(f, 32) >> 16, 8u);     // bits per sample
  EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
  const uint32_t size = Le32(f, 40);
  ASSERT_EQ(f.size(), 44u + size + (size & 1));
  const std::vector<uint8_t> s(f.begin() + 44, f.begin() + 44 + size);
  // Writes 448 cycles apart from cycle 4 on: the level alternates in runs
  // of 9 or 10 samples, one sample between at each write that falls inside
  // a sample (its mean level); 10 slices' 200,000 cycles are 4,444 samples.
  EXPECT_EQ(s.size(), 200000u / 45);
  size_t edges = 0, between = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    between += s[i] != 0 && s[i] != 255;
    if (i > 0) edges += (s[i] > 127) != (s[i - 1] > 127);
  }
  const size_t writes = (200000 - 4) / 448 + 1;
  EXPECT_NEAR(static_cast<double>(edges), static_cast<double>(writes - 1), 1.0);
  EXPECT_LE(between, writes);
  for (size_t i = 10; i + 10 < s.size(); i += 448 * 2 / 45) {
    // Somewhere in every period both levels.
    const auto from = s.begin() + static_cast<std::ptrdiff_t>(i);
    EXPECT_TRUE(std::count(from, from + 20, 0) > 0 && std::count(from, from + 20, 255) > 0) << i;
  }
  EXPECT_EQ(s[0], (255 * 41 + 22) / 45);  // every run starts with the speaker low
}

// The recording follows the machine's time, not the pace: unpaced, --audio
// holds the same samples as a paced run of the same cycles.
TEST_F(Runner, AnUnpacedRunRecordsTheSameSoundAsAPacedOne) {
  const fs::path fast = Temp("fast.wav"), paced = Temp("paced.wav");
  const std::vector<std::string> args = {"--load", Program("beep.bin") + "@400", "--pc", "400", "--cycles", "200000"};
  std::vector<std::string> a = args, b = args;
  a.insert(a.end(), {"--audio", fast.string()});
  b.insert(b.end(), {"--paced", "--audio", paced.string()});
  const Result r1 = Run(a), r2 = Run(b);
  ASSERT_EQ(r1.status, 0) << r1.err;
  ASSERT_EQ(r2.status, 0) << r2.err;
  const std::vector<uint8_t> f = ReadBytes(fast);
  ASSERT_EQ(f.size(), 44u + 200000 / 45 + 0);
  EXPECT_EQ(Le32(f, 40), 200000u / 45);
  EXPECT_EQ(f, ReadBytes(paced));
}

TEST_F(Runner, PacedRunTakesItsTime) {
  // Not a timing assertion on speed: a paced slice is never shorter than
  // 15 ms, so ten of them cannot end in less than 150 ms.
  const Result r =
      Run({"--load", Program("beep.bin") + "@400", "--pc", "400", "--paced", "--cycles", "200000", "--stats"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t at = r.out.find("seconds: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(std::stod(r.out.substr(at + 9)), 0.135);  // the first slice starts at the reset, the others after each hook
}

// --- Tape ----------------------------------------------------------------------

TEST_F(Runner, TapeIsPlayedIntoTheCassetteInput) {
  struct TapeCase {
    std::vector<std::string> extra;
    size_t offset;
  };
  for (const TapeCase& c : {TapeCase{{}, 360}, TapeCase{{"--tape-pos", "400"}, 400}}) {
    std::vector<uint8_t> tape(500, 0);
    tape[c.offset] = 0xA5;
    WriteBytes(Temp("t.tap"), tape);
    std::vector<std::string> args = {
        "--tape",       Temp("t.tap").string(), "--load", Program("tapeload.bin") + "@400", "--pc", "400",
        "--until-trap", "--print-memory",       "10:9"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Byte 0xA5, and the low runs: 49 reads of 0x00 for a 1, 24 for a 0 (the
    // first run also counts the read that started it, the others miss it to
    // the preceding high run's loop, and each count includes the 0xFF read
    // that ended it).
    EXPECT_EQ(MemoryBytes(r, "0010"), (std::vector<int>{0xA5, 50, 24, 49, 24, 24, 49, 24, 49})) << c.offset;
  }
}

// --- ROM sets, settings and snapshots -------------------------------------------

class RomSetRunner : public Runner {
 protected:
  void SetUp() override {
    WriteBytes(Temp("b1.rom"), std::vector<uint8_t>(8192, 0x11));
    WriteBytes(Temp("b2.rom"), std::vector<uint8_t>(8192, 0x22));
    fs::copy_file(Program("boot.rom"), Temp("boot.rom"));
    ini_ =
        "[rom]\r\naktivni=1\r\nopis1=one\r\ncrt1=boot.rom\r\nbas1=b1.rom\r\nopis2=two\r\ncrt2=boot.rom\r\n"
        "bas2=b2.rom\r\nopis3=missing\r\ncrt3=boot.rom\r\nbas3=nothing.rom\r\n; kept as it is\r\n"
        "[ekran]\r\nx2=0\r\nxk=5\r\nyk=6\r\n[emulacija]\r\nuspori=1\r\n[kazeta]\r\nzvuk=1\r\nturbo=0\r\ndatoteka=\r\n";
    WriteText(Temp("LurakEmulator.ini"), ini_);
  }
  std::string ini_;
};

TEST_F(RomSetRunner, BootsTheActiveRomSetFromTheFolder) {
  const Result r = Run({"--dir", dir_.Path(), "--until-trap", "--print-memory", "10:2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(MemoryBytes(r, "0010"), (std::vector<int>{0x11, 0xA5}));
  EXPECT_EQ(ReadText(Temp("LurakEmulator.ini")), ini_);  // never written unless asked
}

TEST_F(RomSetRunner, RomSetOptionIsForThisRunOnly) {
  const Result r = Run({"--dir", dir_.Path(), "--rom-set", "2", "--until-trap", "--print-memory", "10:2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(MemoryBytes(r, "0010"), (std::vector<int>{0x22, 0xA5}));
  EXPECT_EQ(ReadText(Temp("LurakEmulator.ini")), ini_);
  const Result w = Run({"--dir", dir_.Path(), "--rom-set", "2", "--until-trap", "--write-settings"});
  ASSERT_EQ(w.status, 0) << w.err;
  const std::string written = ReadText(Temp("LurakEmulator.ini"));
  EXPECT_NE(written.find("aktivni=1\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("uspori=1\r\n"), std::string::npos) << written;  // the run's pacing is not the setting
  EXPECT_NE(written.find("; kept as it is\r\n"), std::string::npos);
}

TEST_F(RomSetRunner, AMissingRomImageEndsTheRunWithTheStandardText) {
  const Result r = Run({"--dir", dir_.Path(), "--rom-set", "3", "--until-trap"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lurak-run: " + Temp("nothing.rom").string() + ": File not found\n");
}

// The start-up's errors keep their standard texts, after the file's path.
TEST_F(RomSetRunner, StartUpErrorsNameTheFile) {
  WriteBytes(Temp("short.rom"), std::vector<uint8_t>(100, 0xEA));
  ASSERT_EQ(::mkfifo(Temp("pipe.rom").c_str(), 0644), 0);
  fs::create_directory(Temp("folder.rom"));
  const struct {
    std::string bas, message;
  } cases[] = {
      {"short.rom", Temp("short.rom").string() + ": Read beyond end of file"},
      {"pipe.rom", Temp("pipe.rom").string() + ": File access denied"},
      {"folder.rom", Temp("folder.rom").string() + ": File access denied"},
  };
  for (const auto& c : cases) {
    std::string ini = ini_;
    ini.replace(ini.find("bas1=b1.rom"), 11, "bas1=" + c.bas);
    WriteText(Temp("LurakEmulator.ini"), ini);
    const auto r = RunBounded({"--dir", dir_.Path(), "--until-trap"}, dir_.Path());
    EXPECT_EQ(r.status, 1) << c.bas;
    EXPECT_EQ(r.err, "lurak-run: " + c.message + "\n") << c.bas;
  }
  // A program folder that does not exist: the settings file cannot be made.
  const std::string missing = Temp("missing").string();
  const Result r = Run({"--dir", missing, "--until-trap"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lurak-run: " + missing + "/LurakEmulator.ini: Invalid filename\n");
}

// An output that is one of the run's inputs (named on the command line, or
// the settings file, a ROM image or the settings' tape), or another output,
// is refused before the run, naming both; every file stays as it was.
TEST_F(RomSetRunner, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  fs::copy_file(Program("draw.bin"), Temp("draw.bin"));
  WriteBytes(Temp("d.tap"), std::vector<uint8_t>(400, ' '));
  fs::create_symlink("draw.bin", Temp("to-draw.bin"));
  fs::create_hard_link(Temp("b1.rom"), Temp("b1-again.rom"));
  WriteText(Temp("kept.out"), "kept");
  const std::string dir = dir_.Path(), draw = Temp("draw.bin"), tape = Temp("d.tap"), ini = Temp("LurakEmulator.ini");
  const std::string again = Temp("b1-again.rom"), b1 = Temp("b1.rom"), link = Temp("to-draw.bin");
  const std::string kept = Temp("kept.out"), fresh = Temp("new.out");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--dir", dir, "--tape", tape, "--trace", tape}, tape + ": the output is the same file as the input " + tape},
      {{"--dir", dir, "--screenshot", Temp("b1-again.rom")},
       again + ": the output is the same file as the input " + b1},
      {{"--dir", dir, "--save-snapshot", ini}, ini + ": the output is the same file as the input " + ini},
      {{"--load", draw + "@400", "--pc", "400", "--audio", Temp("to-draw.bin")},
       link + ": the output is the same file as the input " + draw},
      {{"--flat-ram", "--load", draw + "@400", "--pc", "400", "--trace", draw},
       draw + ": the output is the same file as the input " + draw},
      {{"--load", draw + "@400", "--pc", "400", "--trace", Temp("kept.out"), "--save-snapshot", Temp("kept.out")},
       kept + ": the output is the same file as the output " + kept},
      {{"--load", draw + "@400", "--pc", "400", "--trace", Temp("new.out"), "--audio", Temp("new.out")},
       fresh + ": the output is the same file as the output " + fresh},
  };
  const std::vector<uint8_t> drawBytes = ReadBytes(draw), tapeBytes = ReadBytes(tape), rom = ReadBytes(Temp("b1.rom"));
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--cycles", "100000"});
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, "lurak-run: " + c.message + "; nothing written\n");
    EXPECT_TRUE(r.lines.empty()) << "the run went ahead: " << c.message;
    EXPECT_EQ(ReadBytes(draw), drawBytes);
    EXPECT_EQ(ReadBytes(tape), tapeBytes);
    EXPECT_EQ(ReadBytes(Temp("b1.rom")), rom);
    EXPECT_EQ(ReadText(ini), ini_);
    EXPECT_EQ(ReadText(Temp("kept.out")), "kept");
    EXPECT_FALSE(fs::exists(Temp("new.out")));
  }
  // The tape the settings name is an input too.
  std::string withTape = ini_;
  withTape.replace(withTape.find("datoteka="), 9, "datoteka=" + tape);
  WriteText(ini, withTape);
  const Result r = Run({"--dir", dir, "--cycles", "100000", "--screenshot", tape});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lurak-run: " + tape + ": the output is the same file as the input " + tape + "; nothing written\n");
  EXPECT_EQ(ReadBytes(tape), tapeBytes);
}

TEST_F(Runner, SnapshotsSaveAndLoadTheRunningMachine) {
  const fs::path dmp = Temp("draw.dmp");
  const Result saved =
      Run({"--load", Program("draw.bin") + "@400", "--pc", "400", "--until-trap", "--save-snapshot", dmp.string()});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::vector<uint8_t> snap = ReadBytes(dmp);
  ASSERT_EQ(snap.size(), 32800u);
  ASSERT_TRUE(IsRegisterLine(saved.lines.back()));
  const int trapPc = PcOf(saved.lines.back());
  EXPECT_EQ(snap[6] | (snap[7] << 8), trapPc);
  EXPECT_EQ(snap[32 + 0x6000], 0x01);  // the picture's first byte

  // Loaded after the reset, the machine goes on at the snapshot's PC with
  // its memory; nothing else needs loading.
  const Result loaded = Run({"--load-snapshot", dmp.string(), "--steps", "1", "--print-memory", "6000:2"});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.lines.back().substr(0, 7), saved.lines.back().substr(0, 7));
  EXPECT_EQ(MemoryBytes(loaded, "6000"), (std::vector<int>{0x01, 0xFF}));

  WriteBytes(Temp("short.dmp"), std::vector<uint8_t>(snap.begin(), snap.begin() + 1000));
  const Result shortFile = Run({"--load-snapshot", Temp("short.dmp").string(), "--cycles", "1"});
  EXPECT_EQ(shortFile.status, 1);
  EXPECT_NE(shortFile.err.find("Read beyond end of file"), std::string::npos) << shortFile.err;
}

// --- Loaded records and the cycles run ------------------------------------

// A snapshot whose program counts in the 32-bit word at 0x0010 for ever:
//   0200 INC $10 / BNE $0200 / INC $11 / BNE $0200 / INC $12 / BNE $0200
//   020C INC $13 / JMP $0200
//   0300 CLI / JMP $0200
struct Record {
  uint16_t pc = 0x0200;
  uint8_t p = 0x20;
  uint32_t budget = 20000;
  uint8_t pendingInt = 0;
  uint8_t cliPending = 0;
  uint32_t savedBudget = 0;
};

std::vector<uint8_t> CountingSnapshot(const Record& r) {
  std::vector<uint8_t> file(32800, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[1] = r.p;
  file[4] = 0xFF;
  file[6] = static_cast<uint8_t>(r.pc);
  file[7] = static_cast<uint8_t>(r.pc >> 8);
  put32(8, 20000);
  put32(12, r.budget);
  file[16] = r.pendingInt;
  file[17] = r.cliPending;
  put32(20, r.savedBudget);
  const uint8_t counter[] = {0xE6, 0x10, 0xD0, 0xFC, 0xE6, 0x11, 0xD0, 0xF8, 0xE6,
                             0x12, 0xD0, 0xF4, 0xE6, 0x13, 0x4C, 0x00, 0x02};
  const uint8_t cli[] = {0x58, 0x4C, 0x00, 0x02};
  std::copy(std::begin(counter), std::end(counter), file.begin() + 32 + 0x0200);
  std::copy(std::begin(cli), std::end(cli), file.begin() + 32 + 0x0300);
  return file;
}

// What n rounds of the counting loop cost: 8 cycles a round, 7 more for
// each carry into the next byte.
long long CountingCycles(long long n) { return 8 * n + 7 * (n / 256 + n / 65536 + n / 16777216); }

struct LoadedCase {
  const char* name;
  Record record;
  int status;
  long long cycles;  // exactly, or 0: as the counter says
};

// A loaded Budget lasts no longer than in the window (the budget is
// refilled after the load), a loaded delay after CLI/PLP in any state is
// counted as it runs, and a stop request the program delivers ends the run
// with its own exit status: the printed figure is always the cycles run.
TEST_F(Runner, ALoadedRecordRunsAndIsCountedAsInTheWindow) {
  const LoadedCase cases[] = {
      {"HugeBudget", {.budget = 0x7FFFFFFF}, 0, 0},
      {"BudgetAtTheSignedLimit", {.budget = 0x80000000}, 0, 0},
      {"DelayWithAHugeSavedBudget", {.cliPending = 1, .savedBudget = 0x7FFFFFFF}, 0, 0},
      {"DelayWithANegativeSavedBudget", {.cliPending = 1, .savedBudget = 0x80000000}, 0, 0},
      {"DelayWithAnOrdinarySavedBudget", {.pendingInt = 5, .cliPending = 1, .savedBudget = 5000}, 0, 0},
      {"DelayedStopRequest", {.pendingInt = 3, .cliPending = 1, .savedBudget = 5000}, 3, 0},
      // CLI (2 cycles) clears I, the JMP (3) runs, then the request ends the run.
      {"CliWithAStopRequest", {.pc = 0x0300, .p = 0x24, .pendingInt = 3}, 3, 5},
  };
  for (const LoadedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dmp = Temp(std::string(c.name) + ".dmp");
    WriteBytes(dmp, CountingSnapshot(c.record));
    const Result r = Run({"--load-snapshot", dmp.string(), "--cycles", "100000", "--print-memory", "10:4"});
    ASSERT_EQ(r.status, c.status) << r.err;
    ASSERT_FALSE(r.lines.empty());
    ASSERT_TRUE(IsRegisterLine(r.lines.back())) << r.lines.back();
    const long long printed = CyclesOf(r.lines.back());
    const std::vector<int> b = MemoryBytes(r, "0010");
    ASSERT_EQ(b.size(), 4u);
    const long long rounds = b[0] + (b[1] << 8) + (b[2] << 16) + (static_cast<long long>(b[3]) << 24);
    if (c.cycles != 0) {
      EXPECT_EQ(printed, c.cycles);
    } else {
      // The round in progress at the end is partly run.
      EXPECT_LE(printed, CountingCycles(rounds));
      EXPECT_GT(printed, CountingCycles(rounds) - 29);
    }
    if (c.status == 0) {
      EXPECT_GE(printed, 100000);
      EXPECT_LT(printed, 100000 + 20008);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find("the program ended the run"), std::string::npos) << r.err;
    }
  }
}

}  // namespace

// --- The debugger's options ---------------------------------------------------

// 0400 LDX #3 / 0402 DEX / 0403 STA $0200,X / 0406 BNE 0402 / 0408 JSR 040E /
// 040B JMP 040B / 040E LDA ($10),Y / 0410 RTS
class RunnerDebug : public Runner {
 protected:
  void SetUp() override {
    WriteBytes(Temp("prog.bin").string(),
               {0xA2, 0x03, 0xCA, 0x9D, 0x00, 0x02, 0xD0, 0xFA, 0x20, 0x0E, 0x04, 0x4C, 0x0B, 0x04, 0xB1, 0x10, 0x60});
    WriteText(Temp("prog.lbl").string(), "al 000400 .start\nal 00040E .sub\n0200 buf\n");
  }
  Result Flat(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--flat-ram", "--load", Temp("prog.bin").string() + "@400", "--pc", "400"};
    args.insert(args.end(), more.begin(), more.end());
    return Run(args);
  }
};

TEST_F(RunnerDebug, TraceShowsEachInstructionWithTheRegistersBeforeItAndTheCycles) {
  const std::string trace = Temp("trace.txt").string();
  const Result r = Flat({"--steps", "12", "--trace", trace, "--symbols", Temp("prog.lbl").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(ReadText(trace));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "0400  A2 03     LDX #$03                         A=00 X=00 Y=00 S=FF P=22 cycles=0");
  EXPECT_EQ(lines[2], "0403  9D 00 02  STA buf,X        =$0202          A=00 X=02 Y=00 S=FF P=20 cycles=4");
  EXPECT_EQ(lines[3], "0406  D0 FA     BNE $0402                        A=00 X=02 Y=00 S=FF P=20 cycles=9");
  EXPECT_EQ(lines[10], "0408  20 0E 04  JSR sub                          A=00 X=00 Y=00 S=FF P=22 cycles=31");
  EXPECT_EQ(lines[11], "040E  B1 10     LDA ($10),Y      =$FFFF          A=00 X=00 Y=00 S=FD P=22 cycles=37");
  // The trace and the final line agree on the machine's state.
  EXPECT_EQ(r.lines.back(), "PC=0410 A=FF X=00 Y=00 S=FD P=A0 cycles=42");
}

TEST_F(RunnerDebug, TraceFromAnAddressAndUpToALimitThenTheRunGoesOnToItsEnd) {
  const std::string trace = Temp("trace.txt").string();
  const Result r = Flat({"--until-trap", "--trace", trace, "--trace-from", "sub", "--trace-limit", "3", "--symbols",
                         Temp("prog.lbl").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(ReadText(trace));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 4), "040E");
  EXPECT_EQ(lines[1].substr(0, 4), "0410");
  EXPECT_EQ(lines[2].substr(0, 4), "040B");
  EXPECT_EQ(PcOf(r.lines.back()), 0x040B);
  EXPECT_EQ(CyclesOf(r.lines.back()), 20001);  // the first slice end caught in the trap
}

TEST_F(RunnerDebug, ABreakOrAWatchEndsTheRunAtTheFirstHit) {
  const std::string labels = Temp("prog.lbl").string();
  struct Case {
    std::vector<std::string> args;
    std::string hit;
    std::string final;
  };
  const std::vector<Case> cases = {
      {{"--break", "sub", "--symbols", labels},
       "hit: breakpoint at 040E (sub)",
       "PC=040E A=00 X=00 Y=00 S=FD P=22 cycles=37"},
      {{"--break", "9999", "--break", "406"}, "hit: breakpoint at 0406", "PC=0406 A=00 X=02 Y=00 S=FF P=20 cycles=9"},
      {{"--break", "start", "--symbols", labels},
       "hit: breakpoint at 0400 (start)",
       "PC=0400 A=00 X=00 Y=00 S=FF P=22 cycles=0"},
      {{"--watch-write", "0201-0202"},
       "hit: write of 00 at 0202 by the instruction at 0403",
       "PC=0406 A=00 X=02 Y=00 S=FF P=20 cycles=9"},
      {{"--watch-write", "buf", "--symbols", labels},
       "hit: write of 00 at 0200 (buf) by the instruction at 0403",
       "PC=0406 A=00 X=00 Y=00 S=FF P=22 cycles=29"},
      // The stack's pushes are writes; the pointer fetch of (zp),Y is no read.
      {{"--watch-write", "01FE-01FF"},
       "hit: write of 04 at 01FF by the instruction at 0408",
       "PC=040E A=00 X=00 Y=00 S=FD P=22 cycles=37"},
      {{"--watch-read", "0010-0011", "--watch-read", "FFFF"},
       "hit: read of FF at FFFF by the instruction at 040E",
       "PC=0410 A=FF X=00 Y=00 S=FD P=A0 cycles=42"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--until-trap"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Flat(args);
    EXPECT_EQ(r.status, 0) << c.hit << r.err;
    ASSERT_EQ(r.lines.size(), 2u) << c.hit;
    EXPECT_EQ(r.lines[0], c.hit);
    EXPECT_EQ(r.lines[1], c.final);
  }
}

TEST_F(RunnerDebug, TheMachinesTapeInputAndScreenAreWatchedOnTheRealBus) {
  // 0400 LDA $87FF / 0403 STA $6000 / 0406 JMP 0400
  WriteBytes(Temp("tape.bin").string(), {0xAD, 0xFF, 0x87, 0x8D, 0x00, 0x60, 0x4C, 0x00, 0x04});
  const std::string image = Temp("tape.bin").string() + "@400";
  Result r = Run({"--load", image, "--pc", "400", "--cycles", "100000", "--watch-read", "87FF"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].rfind("hit: read of ", 0), 0u) << r.lines[0];
  EXPECT_NE(r.lines[0].find("at 87FF by the instruction at 0400"), std::string::npos) << r.lines[0];
  r = Run({"--load", image, "--pc", "400", "--cycles", "100000", "--watch-write", "6000-7FFF"});
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_NE(r.lines[0].find("at 6000 by the instruction at 0403"), std::string::npos) << r.lines[0];
  EXPECT_EQ(PcOf(r.lines[1]), 0x0406);
  // Without a hit the run reaches its limit as before.
  r = Run({"--load", image, "--pc", "400", "--cycles", "100000", "--break", "0500"});
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_GE(CyclesOf(r.lines[0]), 100000);
}

TEST_F(RunnerDebug, WrongNamesAddressesAndLabelFilesAreRefused) {
  const std::vector<BadCase> cases = {
      {{"--until-trap", "--break", "nowhere"}, 1, "nowhere"},
      {{"--until-trap", "--watch-write", "200-zz"}, 1, "zz"},
      {{"--until-trap", "--break", "1", "--symbols", Temp("none.lbl").string()}, 1, "none.lbl: File not found"},
      {{"--until-trap", "--trace-from", "400"}, 2, "--trace"},
      {{"--until-trap", "--trace-limit", "x", "--trace", "t"}, 2, "x"},
  };
  WriteText(Temp("bad.lbl").string(), "C000 ok\nnot a label\n");
  for (const BadCase& c : cases) {
    const Result r = Flat(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const Result r = Flat({"--until-trap", "--break", "1", "--symbols", Temp("bad.lbl").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.lbl: line 2"), std::string::npos) << r.err;
}

TEST_F(RunnerDebug, TheFreeRomsLabelFileNamesItsRoutines) {
  const std::string labels = std::string(LURAK_OUT_DIR) + "/lurak.lbl";
  const std::string trace = Temp("rom.txt").string();
  lurak::test::ProgramResult r = lurak::test::RunProgram(
      LURAK_RUN,
      {"--dir", LURAK_OUT_DIR, "--cycles", "100", "--symbols", labels, "--trace", trace, "--trace-limit", "3000"},
      dir_.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadText(trace).find("JSR ClearScreen"), std::string::npos);
  r = lurak::test::RunProgram(
      LURAK_RUN, {"--dir", LURAK_OUT_DIR, "--cycles", "2000000", "--symbols", labels, "--break", "BasicCold"},
      dir_.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("hit: breakpoint at ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("(BasicCold)"), std::string::npos) << r.out;
}
