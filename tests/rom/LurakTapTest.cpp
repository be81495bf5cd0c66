// SPDX-License-Identifier: MIT
// lurak-tap and the recording format: round trips through the tool, the
// directory it writes, and every refusal with no output file left behind.
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "media/Tape.h"
#include "media/TapeRecording.h"

namespace lurak::romtest {
namespace {

TEST(RecordingFormat, CrcIsCrc16WithPolynomial1021FromFFFF) {
  const std::string check = "123456789";
  // 0x29B1 is the usual check value of this CRC over the digits 1 to 9. No input at all leaves the
  // starting value 0xFFFF.
  EXPECT_EQ(tap::Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
  EXPECT_EQ(tap::Crc16(nullptr, 0), 0xFFFF);
}

TEST(RecordingFormat, EncodeAndDecodeAgree) {
  tap::Recording r;
  r.name = "PIC";
  r.load = 0x6000;
  r.start = 0x6000;
  r.data.assign(8192, 0x55);
  const std::vector<uint8_t> tape = tap::BuildTape({r});
  const std::vector<uint8_t> bytes = tap::EncodeRecording(r);
  // A tape with one recording is the 360-byte directory and the encoded recording, with nothing
  // between or behind them. The slice below relies on the size, so a mismatch ends the test.
  ASSERT_EQ(tape.size(), 360 + bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(tape.begin() + 360, tape.end()), bytes);
  // leader, sync, then the header: name padded with spaces, 6000, 2000, 6000
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64), std::vector<uint8_t>(64, 0));
  EXPECT_EQ(bytes[64], 0xA5);
  EXPECT_EQ(std::string(bytes.begin() + 65, bytes.begin() + 75), "PIC       ");
  // Load address, length and start address, each with the low byte first: 8192 is 0x2000, hence
  // 0x00, 0x20.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 75, bytes.begin() + 81),
            (std::vector<uint8_t>{0x00, 0x60, 0x00, 0x20, 0x00, 0x60}));
  const tap::Recording back = tap::DecodeRecording(tape, 360);
  // The padding spaces of the name are taken off again.
  EXPECT_EQ(back.name, "PIC");
  EXPECT_EQ(back.load, 0x6000);
  EXPECT_EQ(back.data, r.data);
}

TEST(RecordingFormat, RecordingsMustFitTheRam) {
  tap::Recording r;
  r.name = "X";
  r.data.assign(0x10, 1);
  // Sixteen bytes from 0x03F0 end at 0x03FF, just below the RAM, which starts at 0x0400.
  r.load = 0x03F0;
  EXPECT_THROW(tap::EncodeRecording(r), tap::TapeError);
  r.load = 0xA7F0;  // ends exactly at the last writable address
  EXPECT_NO_THROW(tap::EncodeRecording(r));
  // One byte further, the last of the 16 would fall on 0xA800.
  r.load = 0xA7F1;
  EXPECT_THROW(tap::EncodeRecording(r), tap::TapeError);
}

using LurakTap = ProgramFolder;

TEST_F(LurakTap, CreateListAndExtractRoundTrip) {
  std::vector<uint8_t> first(1000), second(256);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(255 - i);
  WriteBytes(Path("first.bin"), first);
  WriteBytes(Path("second.prg"), second);
  Result r = Tap({"create", Path("t.tap").string(), Path("first.bin").string(), "--name", "Second One", "--load",
                  "0x3000", "--start", "$3010", Path("second.prg").string()});
  ASSERT_EQ(r.status, 0) << r.err;

  r = Tap({"list", Path("t.tap").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "first      B   4 blokova\nSecond One B   1 blokova\n");

  // The same lines as the tape dialog, and the offsets lead to the
  // recordings.
  const std::vector<uint8_t> tape = ReadBytes(Path("t.tap"));
  std::array<uint8_t, TapeDirectorySize> dir{};
  std::copy_n(tape.begin(), TapeDirectorySize, dir.begin());
  const std::vector<TapeListLine> lines = BuildTapeList(dir);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(TapeEntryOffset(dir, 0), 360);
  EXPECT_EQ(TapeEntryOffset(dir, 1),
            static_cast<int32_t>(360 + tap::EncodeRecording({"first", 0x1000, 0x1000, first}).size()));
  for (size_t e = 2; e < 20; ++e) EXPECT_EQ(dir[e * 18 + 13], ' ') << "entry " << e << " is empty";

  r = Tap({"extract", Path("t.tap").string(), "first", Path("first.out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "first: 1000 bytes, load 1000, start 1000\n");
  EXPECT_EQ(ReadBytes(Path("first.out")), first);
  r = Tap({"extract", Path("t.tap").string(), "#2", Path("second.out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Second One: 256 bytes, load 3000, start 3010\n");
  EXPECT_EQ(ReadBytes(Path("second.out")), second);
}

TEST_F(LurakTap, TwentyRecordingsFitTheDirectory) {
  WriteBytes(Path("r.bin"), {1, 2, 3});
  std::vector<std::string> args = {"create", Path("full.tap").string()};
  for (int i = 0; i < 20; ++i) {
    std::string name = "R";
    name += std::to_string(i);
    // The same input goes in 20 times, each under its own name.
    args.insert(args.end(), {"--name", name, Path("r.bin").string()});
  }
  const Result r = Tap(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each listed line here is 25 characters with its line end, so 50 covers the first two.
  EXPECT_EQ(Tap({"list", Path("full.tap").string()}).out.substr(0, 50),
            "R0         B   1 blokova\nR1         B   1 blokova\n");
}

// The first field selects the command line in the test body and, with underscores for spaces,
// names the test. A new case needs both a row in the table and a branch in the body.
struct Refusal {
  const char* what;
  const char* message;
};

class LurakTapRefuses : public ProgramFolder, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LurakTapRefuses, WithAClearErrorAndNoOutput) {
  const std::string what = GetParam().what;
  WriteBytes(Path("ok.bin"), {1, 2, 3});
  const std::string ok = Path("ok.bin").string();
  const std::string out = Path("out.file").string();
  // Made for each case, though only "damaged data" reads it.
  WriteBytes(Path("demo-damaged.tap"), [&] {
    std::vector<uint8_t> t = ReadBytes(Path("demo.tap"));
    std::array<uint8_t, TapeDirectorySize> dir{};
    std::copy_n(t.begin(), TapeDirectorySize, dir.begin());
    // The second recording starts where DEMO's ends, so ten bytes before its offset is still
    // inside DEMO. One flipped bit is enough to fail the check.
    t[static_cast<size_t>(TapeEntryOffset(dir, 1)) - 10] ^= 0x80;  // near the end of DEMO's data
    return t;
  }());
  std::vector<std::string> args;
  if (what == "long name") args = {"create", out, "--name", "ELEVENCHARS", ok};
  if (what == "long file name") args = {"create", out, Path("abcdefghijk.bin").string()};
  // One more than the directory's 20 entries.
  if (what == "21 entries") {
    args = {"create", out};
    for (int i = 0; i < 21; ++i) {
      std::string name = "R";
      name += std::to_string(i);
      args.insert(args.end(), {"--name", name, ok});
    }
  }
  // 70000 does not fit the header's two-byte length, whatever the load address.
  if (what == "too large") {
    WriteBytes(Path("big.bin"), std::vector<uint8_t>(70000, 0));
    args = {"create", out, Path("big.bin").string()};
  }
  // 0x1000 bytes from 0xA000 would end at 0xAFFF, beyond 0xA7FF. The length alone would be
  // acceptable.
  if (what == "past the RAM") {
    WriteBytes(Path("big.bin"), std::vector<uint8_t>(0x1000, 0));
    args = {"create", out, "--load", "A000", Path("big.bin").string()};
  }
  if (what == "empty") {
    WriteBytes(Path("empty.bin"), {});
    args = {"create", out, Path("empty.bin").string()};
  }
  if (what == "missing input") args = {"create", out, Path("nothing.bin").string()};
  if (what == "damaged data") args = {"extract", Path("demo-damaged.tap").string(), "DEMO", out};
  // The file ends within the directory, and its first entry is all spaces, so there is a line to
  // look at but no recording of kind B.
  if (what == "short tape") {
    WriteBytes(Path("short.tap"), std::vector<uint8_t>(100, ' '));
    args = {"extract", Path("short.tap").string(), "#1", out};
  }
  if (what == "unknown name") args = {"extract", Path("demo.tap").string(), "NOPE", out};
  if (what == "no such line") args = {"extract", Path("demo.tap").string(), "#3", out};
  if (what == "offset outside") {
    std::vector<uint8_t> t = ReadBytes(Path("demo.tap"));
    // The top byte of the first entry's three-byte offset. With 0x7F it points at least 8323072
    // bytes in, far behind the end of the tape.
    t[2] = 0x7F;
    WriteBytes(Path("far.tap"), t);
    args = {"extract", Path("far.tap").string(), "DEMO", out};
  }
  // Catches a row of the table that no branch above handles.
  ASSERT_FALSE(args.empty()) << what;
  const Result r = Tap(args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out)) << what;
  // Output written under a temporary name must be cleaned up after a refusal too.
  for (const auto& entry : fs::directory_iterator(dir_.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << "temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Rom, LurakTapRefuses,
                         ::testing::Values(Refusal{"long name", "\"ELEVENCHARS\" is longer than 10 characters"},
                                           Refusal{"long file name", "\"abcdefghijk\" is longer than 10 characters"},
                                           Refusal{"21 entries", "a tape holds at most 20 recordings"},
                                           Refusal{"too large", "too large for a recording"},
                                           Refusal{"past the RAM", "do not fit in the RAM from 0400 to A7FF"},
                                           Refusal{"empty", "the recording is empty"},
                                           Refusal{"missing input", "nothing.bin: File not found"},
                                           Refusal{"damaged data", "damaged tape: the data of DEMO fails its check"},
                                           Refusal{"short tape", "the entry is not a recording of kind B"},
                                           Refusal{"unknown name", "no recording named NOPE"},
                                           Refusal{"no such line", "there is no line 3 (2 listed)"},
                                           Refusal{"offset outside", "lies outside the file"}),
                         [](const ::testing::TestParamInfo<Refusal>& p) {
                           std::string n = p.param.what;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// A directory with what a tape can hold in its names and kinds: control
// characters, a NUL inside the name, a backslash, a byte above 0x7F.
std::vector<uint8_t> HostileDirectory() {
  std::vector<uint8_t> dir(360, ' ');
  // Fills one 18-byte entry: offset in bytes 0 to 2, name in 3 to 12, kind in 13 and two words in
  // 14 to 17. The name must have ten bytes at most, or it runs into the fields behind it.
  auto entry = [&](int i, const std::string& name, uint8_t kind, std::array<uint8_t, 4> words) {
    uint8_t* e = dir.data() + 18 * i;
    // 0x000168 is 360, the first byte behind the directory.
    e[0] = 0x68, e[1] = 0x01, e[2] = 0;
    std::copy(name.begin(), name.end(), e + 3);
    e[13] = kind;
    std::copy(words.begin(), words.end(), e + 14);
  };
  using namespace std::string_literals;
  // The s suffix makes a std::string that keeps the bytes behind the NUL; a plain literal would
  // end there. The first word, 3, is the number of blocks.
  entry(0, "A\x1B[2J\0B\\\xE8 "s, 'B', {3, 0, 0, 0});
  // Entry 1 stays blank, so the listing has to step over a gap. A kind other than 'B' shows its
  // two words in hexadecimal.
  entry(2, "X\x1B]0;t\x07   "s, 0x07, {0x34, 0x12, 0x78, 0x56});
  return dir;
}

TEST_F(LurakTap, ListShowsTheDialogsLinesWithWhatATerminalWouldActOnEscaped) {
  WriteBytes(Path("hostile.tap"), HostileDirectory());
  Result r = Tap({"list", Path("hostile.tap").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The NUL does not cut the name short. The backslash is escaped as well, so a name that really
  // contains the text \x1B can't be confused with an escaped control byte.
  EXPECT_EQ(r.out,
            "A\\x1B[2J\\x00B\\x5C\\xE8  B   3 blokova\n"
            "X\\x1B]0;t\\x07    \\x07 1234 5678\n");

  // A file shorter than the directory: the dialog of a program just
  // started lists its front and, after it, the zero bytes of an unused
  // directory.
  std::vector<uint8_t> front = HostileDirectory();
  // 20 bytes hold the whole of entry 0 and two bytes of entry 1.
  front.resize(20);
  WriteBytes(Path("short.tap"), front);
  r = Tap({"list", Path("short.tap").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // An entry of zeros has kind 0, not a space, so it counts as used: ten escaped NULs for the
  // name, one for the kind, then two zero words.
  std::string zero;
  for (int i = 0; i < 10; ++i) zero += "\\x00";
  zero += " \\x00 0000 0000\n";
  std::string expected = "A\\x1B[2J\\x00B\\x5C\\xE8  B   3 blokova\n";
  // Entries 1 to 19. The two spaces left of entry 1 lie in its offset, which the listing does not
  // show.
  for (int i = 1; i < 20; ++i) expected += zero;
  EXPECT_EQ(r.out, expected);
  std::string allZero;
  for (int i = 0; i < 20; ++i) allZero += zero;
  for (const size_t size : {0, 1}) {
    WriteBytes(Path("tiny.tap"), std::vector<uint8_t>(size, 0));
    r = Tap({"list", Path("tiny.tap").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, allZero) << size << " bytes";
  }
}

TEST_F(LurakTap, MessagesEscapeTheNamesTheyEcho) {
  const Result r = Tap({"extract", Path("demo.tap").string(), "\x1B]0;pwned\x07", Path("out.bin").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no recording named \\x1B]0;pwned\\x07\n"), std::string::npos) << r.err;
  // The raw escape character may not appear anywhere in the message, not just in the part compared
  // above.
  EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
  const Result missing = Tap({"list", Path("\x1B[2Jgone.tap").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("\\x1B[2Jgone.tap: File not found"), std::string::npos) << missing.err;
  const Result usage = Tap({"\x1B[2J"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("unknown command \\x1B[2J\n"), std::string::npos) << usage.err;
}

TEST_F(LurakTap, OutputsGoWhereTheNameLeadsAndSpecialFilesAreRefused) {
  // A plain open of a FIFO for writing waits for a reader, and there is none here. The tool has to
  // refuse it and leave it in place.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  // The target does not exist yet, so the link dangles until the tool writes through it.
  fs::create_symlink("real.bin", Path("link.bin"));
  Result r = Tap({"extract", Path("demo.tap").string(), "DEMO", Path("pipe").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot create file " + Path("pipe").string()), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  r = Tap({"extract", Path("demo.tap").string(), "DEMO", Path("link.bin").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Renaming a finished file onto the link's name would replace the link; the data must land in
  // its target instead.
  EXPECT_TRUE(fs::is_symlink(Path("link.bin")));
  EXPECT_GT(fs::file_size(Path("real.bin")), 0u);
}

// An output that is one of the inputs, by the same name, through a link or
// a hard link, is refused naming both, and the input stays as it was.
TEST_F(LurakTap, OutputThatIsAnInputIsRefusedAndTheInputKept) {
  test::WriteText(Path("p.bas"), "10 PRINT \"HI\"\n");
  WriteBytes(Path("b.bin"), {1, 2, 3});
  fs::copy_file(Path("demo.tap"), Path("t.tap"));
  fs::create_symlink("t.tap", Path("to-t.tap"));
  fs::create_hard_link(Path("b.bin"), Path("same.bin"));
  const std::string p = Path("p.bas"), b = Path("b.bin"), t = Path("t.tap");
  const struct {
    std::vector<std::string> args;
    std::string output, input;
  } cases[] = {
      {{"basic", p, p}, p, p},
      {{"extract", t, "#1", t}, t, t},
      {{"extract", t, "DEMO", Path("to-t.tap")}, Path("to-t.tap"), t},
      {{"extract", Path("to-t.tap"), "SKETCH", t}, t, Path("to-t.tap")},
      {{"create", b, b}, b, b},
      {{"create", Path("same.bin"), "--name", "ONE", Path("demo.tap"), b}, Path("same.bin"), b},
      {{"create", p, "--basic", p}, p, p},
  };
  const std::vector<uint8_t> program = ReadBytes(p), binary = ReadBytes(b), tape = ReadBytes(t);
  for (const auto& c : cases) {
    const Result r = Tap(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.output;
    EXPECT_NE(r.err.find(c.output + ": the output is the same file as the input " + c.input + "; nothing written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadBytes(p), program);
    EXPECT_EQ(ReadBytes(b), binary);
    EXPECT_EQ(ReadBytes(t), tape);
  }
  EXPECT_TRUE(fs::is_symlink(Path("to-t.tap")));
  // A different file of the same content is no input.
  fs::copy_file(b, Path("copy.bin"));
  EXPECT_EQ(Tap({"create", Path("copy.bin"), b}).status, 0);
}

// A tape of mode 0444 is kept, as the shell keeps it (as a user: root
// passes the check).
TEST_F(LurakTap, AReadOnlyTapeIsKept) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir_.Path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  WriteBytes(Path("b.bin"), {1, 2, 3});
  WriteBytes(Path("locked.tap"), {9, 9, 9});
  ASSERT_EQ(::chmod(Path("locked.tap").c_str(), 0444), 0);
  std::vector<std::string> args = {LURAK_TAP, "create", Path("locked.tap"), Path("b.bin")};
  if (root) args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
  const Result r = test::RunProgram(root ? "setpriv" : LURAK_TAP,
                                    root ? args : std::vector<std::string>(args.begin() + 1, args.end()), dir_.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lurak-tap: Cannot create file " + Path("locked.tap").string() + " (the file is read-only)\n");
  EXPECT_EQ(ReadBytes(Path("locked.tap")), (std::vector<uint8_t>{9, 9, 9}));
}

TEST_F(LurakTap, FileSizeLimitReadsDiskFullAndKeepsTheEarlierFile) {
  WriteBytes(Path("big.bin"), std::vector<uint8_t>(4000, 0x42));
  WriteBytes(Path("keep.tap"), {9, 9, 9});
  // The limit's signal as the program would get it from a shell.
  auto old = ::signal(SIGXFSZ, SIG_DFL);
  const Result r = test::RunProgram("sh",
                                    {"-c", "ulimit -f 2; exec \"$0\" \"$@\"", LURAK_TAP, "create",
                                     Path("keep.tap").string(), Path("big.bin").string()},
                                    dir_.Path());
  ::signal(SIGXFSZ, old);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("keep.tap: Disk full"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(Path("keep.tap")), (std::vector<uint8_t>{9, 9, 9}));
}

TEST_F(LurakTap, AFailedCreateKeepsAnEarlierFile) {
  WriteBytes(Path("keep.tap"), {9, 9, 9});
  // The name has 13 characters, three too many. The tape serves merely as an input file that
  // exists.
  const Result r = Tap({"create", Path("keep.tap").string(), "--name", "MUCH TOO LONG", Path("demo.tap").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadBytes(Path("keep.tap")), (std::vector<uint8_t>{9, 9, 9}));
}

// The build's settings file: the 27 default lines with the free ROM as set 3
// and active, made only where no settings file exists.
TEST_F(LurakTap, DefaultSettingsNameTheFreeRomAndNeverOverwrite) {
  const std::string text = ReadText(Path("LurakEmulator.ini"));
  EXPECT_EQ(
      text,
      "[rom]\r\naktivni=3\r\nopis1=verzija 102\r\ncrt1=crt12.rom\r\nbas1=bas12.rom\r\n"
      "opis2=verzija 103\r\ncrt2=crt13.rom\r\nbas2=bas13.rom\r\n"
      "opis3=slobodni ROM\r\ncrt3=lurak-crt.rom\r\nbas3=lurak-bas.rom\r\n"
      "opis4=\r\ncrt4=\r\nbas4=\r\nopis5=\r\ncrt5=\r\nbas5=\r\n"
      "[ekran]\r\nx2=0\r\nxk=1\r\nyk=1\r\n[emulacija]\r\nuspori=1\r\n[kazeta]\r\nzvuk=1\r\nturbo=0\r\ndatoteka=\r\n");
  WriteBytes(Path("LurakEmulator.ini"), {'m', 'i', 'n', 'e'});
  const std::string cmd = Quote(CMAKE_COMMAND) + " -DOUT=" + Quote(Path("LurakEmulator.ini").string()) + " -P " +
                          Quote(DEFAULT_SETTINGS_SCRIPT);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadText(Path("LurakEmulator.ini")), "mine");
}

TEST(FreeRomImages, AreEightKilobytesEachWithTheVectorsInTheCrtSlot) {
  const std::vector<uint8_t> bas = ReadBytes(fs::path(LURAK_OUT) / "lurak-bas.rom");
  const std::vector<uint8_t> crt = ReadBytes(fs::path(LURAK_OUT) / "lurak-crt.rom");
  // The sizes have to hold before the vectors are read, since the last one uses byte 0x1FFF.
  ASSERT_EQ(bas.size(), 8192u);
  ASSERT_EQ(crt.size(), 8192u);
  for (int v = 0; v < 3; ++v) {
    // The three vectors are the last six bytes of the image, low byte first: v = 2 reads 0x1FFE
    // and 0x1FFF. Each must lead into the top 8 KB of the address space, from 0xE000 up.
    const unsigned target = crt[0x1FFA + 2 * v] | crt[0x1FFB + 2 * v] << 8;
    EXPECT_GE(target, 0xE000u) << "vector " << v;
  }
}

}  // namespace
}  // namespace lurak::romtest
