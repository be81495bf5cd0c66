// SPDX-License-Identifier: MIT
// Keeping a typed BASIC program without tape output: lurak-run writes the
// program in memory at exit (--save-basic) and puts one into memory before
// a run (--load-basic), lurak-tap takes it out of a snapshot (extract) and
// says that a snapshot holds one (list). Every way gives back the very bytes
// the ROM's own editor stored.
#include <algorithm>
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "media/BasicProgram.h"
#include "media/TapeRecording.h"

namespace lurak::romtest {
namespace {

// Typed as a user types it: any case and spacing, strings, REM and DATA
// that keep theirs, and most kinds of token.
const std::string Typed =
    "10 rem  Keep  Me  here\n"
    "20 for i = 1 to 3 : print \"Hi, \" ; i ; : next i\n"
    "30 data 1 , \"a:b\" , c  d : read a , b$\n"
    "40 a$ = \"Mixed  Case\" + chr$ ( 33 ) : print a$ ; len ( a$ )\n"
    "50 if a <> 1 then print \"bad\" : goto 70\n"
    "60 poke &6000 , peek ( 24576 ) or not 0 and 1\n"
    "70 print b$ ; : end\n";
// What RUN prints: three greetings, then A$ and its length, then B$.
const std::vector<std::string> Printed = {"Hi, 1Hi, 2Hi, 3", "Mixed  Case! 12", "a:b"};

std::string TypeArg(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// The program's bytes as a snapshot file holds them: from 0x0400 (the file
// holds the processor's 32 bytes first) through its end byte, found by the
// lines' lengths.
std::vector<uint8_t> ProgramBytesInSnapshot(const std::vector<uint8_t>& dmp) {
  size_t p = 32 + 0x0400;
  while (p < dmp.size() && dmp[p] != 0) p += dmp[p];
  EXPECT_LT(p, dmp.size());
  return std::vector<uint8_t>(dmp.begin() + 32 + 0x0400, dmp.begin() + static_cast<std::ptrdiff_t>(p + 1));
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

tap::Recording Basic(const std::string& name, const std::string& text) {
  return tap::BasicRecording(name, tap::ParseBasicText(text, name));
}

// A program file is read whole and checked before anything takes it: text
// as `basic` reads it, a tape by its first BASIC recording (machine code
// passed over, as LOAD does), each refusal with its fault.
TEST(BasicFile, TextAndTapesAreCheckedWhole) {
  const std::string text = "10 PRINT \"ONE\"\n20 GOTO 10\n";
  const std::vector<tap::BasicLine> lines = tap::ParseBasicText(text, "t");
  EXPECT_EQ(tap::BasicFileProgram(Bytes(text), tap::BasicFileKind::Text, "p.bas"), lines);
  tap::Recording code{"CODE", 0x1000, 0x1000, {0x60}};
  EXPECT_EQ(tap::BasicFileProgram(tap::BuildTape({code, Basic("ONE", text), Basic("TWO", "1 END\n")}),
                                  tap::BasicFileKind::Tape, "t.tap"),
            lines);
  // A damaged recording ahead of it may have been machine code.
  std::vector<uint8_t> tape = tap::BuildTape({code, Basic("ONE", text)});
  tape[TapeDirectorySize + 64 + 1 + 18 + 2] ^= 1;  // the first recording's data
  EXPECT_EQ(tap::BasicFileProgram(tape, tap::BasicFileKind::Tape, "t.tap"), lines);

  tap::Recording broken = Basic("BAD", text);
  broken.data[0] = 3;  // a line length below 4
  const struct {
    std::vector<uint8_t> bytes;
    tap::BasicFileKind kind;
    tap::BasicFault fault;
  } refused[] = {
      {Bytes("10 END\n5 END\n"), tap::BasicFileKind::Text, tap::BasicFault::NotAscending},
      {Bytes("\n\n"), tap::BasicFileKind::Text, tap::BasicFault::NoLines},
      {tap::BuildTape({code}), tap::BasicFileKind::Tape, tap::BasicFault::NoBasicRecording},
      {std::vector<uint8_t>(100, 0), tap::BasicFileKind::Tape, tap::BasicFault::NoBasicRecording},
      {tap::BuildTape({broken}), tap::BasicFileKind::Tape, tap::BasicFault::DamagedProgram},
      {std::vector<uint8_t>(tape.begin(), tape.begin() + TapeDirectorySize + 70), tap::BasicFileKind::Tape,
       tap::BasicFault::DamagedRecording},
  };
  for (const auto& c : refused) {
    try {
      tap::BasicFileProgram(c.bytes, c.kind, "f");
      ADD_FAILURE() << "accepted a file of fault " << static_cast<int>(c.fault);
    } catch (const tap::BasicError& e) {
      EXPECT_EQ(e.fault, c.fault) << e.what();
      const std::string what = e.what();
      EXPECT_TRUE(what.starts_with("f: ") || what.starts_with("f line ")) << what;
    }
  }
}

TEST(BasicFile, RecordingNamesComeFromTheFileName) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/u/Prog.bas", "Prog"},
      {"a.b/sketch.tap", "sketch"},
      {"LongerThanTen.tap", "LongerThan"},
      {"\xC4\x8D"
       "a\xC5\xA1"
       "a.tap",
       "_a_a"},  // one stand-in for each UTF-8 character
      {"dir/ .tap", "PROGRAM"},
      {"x\ty.tap", "x_y"},
  };
  for (const auto& c : cases) EXPECT_EQ(tap::RecordingNameFor(c.path), c.name) << c.path;
}

// A listing reads back as the very bytes unless the program holds what no
// typed text makes: letters typed apart that spell a keyword, a lower-case
// letter or a space outside strings.
TEST(BasicFile, LinesThatWouldNotReadBackAreNamed) {
  const std::vector<uint8_t> data = {'X', '=', '1', ':', 'D', 'A', 'T', 'A'};  // typed "X=1:D ATA"
  const std::vector<uint8_t> lower = {0x93, 'a'};
  const std::vector<uint8_t> space = {'A', ' ', '=', '1'};
  const std::vector<uint8_t> control = {0x93, '"', 0x07, '\\', '"'};  // escaped in the listing
  const std::vector<tap::BasicLine> lines = {
      {5, tap::TokeniseBody("PRINT \"a b\":REM x y")}, {10, data}, {20, lower}, {30, space}, {40, control}, {50, {}}};
  EXPECT_EQ(tap::LinesNotReadBack(lines), (std::vector<unsigned>{10, 20, 30}));
}

// Written as text or as a tape by the name's extension, and read back as
// the same program; an empty program is refused before anything is written.
TEST(BasicFile, WrittenFilesReadBackAsTheProgram) {
  test::TempDir dir;
  const std::vector<tap::BasicLine> lines =
      tap::ParseBasicText("1 REM \\x01\n10 FOR I=1 TO 2:PRINT \"a  b\";I:NEXT\n", "t");
  for (const char* name : {"/p.bas", "/p.TAP", "/p"}) {
    const std::string path = dir.Path() + name;
    tap::WriteBasicFile(lines, path);
    EXPECT_EQ(tap::ReadBasicFile(path), lines) << name;
  }
  EXPECT_EQ(tap::BasicFileKindOf(dir.Path() + "/p.TAP"), tap::BasicFileKind::Tape);
  EXPECT_EQ(tap::BasicFileKindOf("tap.d/p"), tap::BasicFileKind::Text);
  EXPECT_EQ(tap::DecodeRecording(ReadBytes(dir.Path() + "/p.TAP"), TapeDirectorySize).name, "p");
  EXPECT_EQ(ReadText(dir.Path() + "/p.bas"), "1 REM \\x01\n10 FOR I=1 TO 2:PRINT \"a  b\";I:NEXT\n");
  test::WriteText(dir.Path() + "/kept.bas", "10 END\n");
  EXPECT_THROW(tap::WriteBasicFile({}, dir.Path() + "/kept.bas"), tap::TapeError);
  EXPECT_EQ(ReadText(dir.Path() + "/kept.bas"), "10 END\n");
  // A file larger than any program file is refused by its size.
  test::WriteText(dir.Path() + "/huge.bas", "10 END\n");
  fs::resize_file(dir.Path() + "/huge.bas", tap::MaxBasicFileBytes + 1);
  try {
    tap::ReadBasicFile(dir.Path() + "/huge.bas");
    ADD_FAILURE() << "a huge file was read";
  } catch (const tap::BasicError& e) {
    EXPECT_EQ(e.fault, tap::BasicFault::FileTooLarge);
  }
}

// The bytes of lines of REM text, laid out as in memory, that make a
// program of exactly `size` bytes, end byte included (size >= 5).
std::vector<uint8_t> ProgramOfSize(size_t size) {
  std::vector<uint8_t> bytes;
  unsigned number = 1;
  size_t left = size - 1;
  while (left > 0) {
    size_t length = std::min<size_t>(left, tap::MaxLineBytes);
    if (left - length > 0 && left - length < 4) length -= 4;  // the last line needs 4 at least
    bytes.push_back(static_cast<uint8_t>(length));
    bytes.push_back(static_cast<uint8_t>(number & 0xFF));
    bytes.push_back(static_cast<uint8_t>(number >> 8));
    bytes.push_back(0x8E);  // REM
    bytes.insert(bytes.end(), length - 5, 'A');
    bytes.push_back(0);
    left -= length;
    ++number;
  }
  bytes.push_back(0);
  return bytes;
}

// The program in memory is found by its lines' lengths and checked as LOAD
// checks one; its end byte may stand at the last byte of BASIC's memory,
// no further.
TEST(BasicInMemory, IsReadUpToTheEndOfBasicsMemory) {
  const size_t room = tap::BasicEnd - tap::RamLow;
  for (const size_t size : {size_t{1}, size_t{300}, room, room + 1}) {
    std::vector<uint8_t> memory(0x10000, 0);
    const std::vector<uint8_t> bytes = size == 1 ? std::vector<uint8_t>{0} : ProgramOfSize(size);
    ASSERT_EQ(bytes.size(), size);
    std::copy(bytes.begin(), bytes.end(), memory.begin() + tap::RamLow);
    if (size > room) {
      EXPECT_THROW(tap::ProgramInMemory(memory), tap::TapeError) << size;
      continue;
    }
    const std::vector<tap::BasicLine> lines = tap::ProgramInMemory(memory);
    EXPECT_EQ(size == 1 ? std::vector<uint8_t>{0} : tap::EncodeBasicProgram(lines), bytes) << size;
    // A damaged line is no program.
    if (size == 300) {
      memory[tap::RamLow + 2] = 0x80;  // line 32768
      EXPECT_THROW(tap::ProgramInMemory(memory), tap::TapeError);
    }
  }
}

class KeepBasic : public ProgramFolder {
 protected:
  // Types the program at BASIC's prompt and leaves the run's files behind.
  Result TypeAndSave(const std::vector<std::string>& outputs) {
    std::vector<std::string> args = {"--type-at", "40", "--type", TypeArg(Typed), "--cycles", "40000000"};
    return Run(Concat(args, outputs));
  }

  // Runs with the given loading options, then types RUN; the screen's rows.
  std::vector<std::string> LoadAndRun(const std::vector<std::string>& load, const std::string& commands = "run\n") {
    return RunForText(Concat(load, {"--type-at", "40", "--type", TypeArg(commands), "--cycles", "12000000"}));
  }
};

// The program typed into the ROM's editor, written by --save-basic as text
// and taken out of a snapshot by lurak-tap as text and as a tape: the text
// reads back as the bytes in memory, the tape holds them, and the files
// agree.
TEST_F(KeepBasic, SavedTextAndSnapshotHoldTheTypedBytes) {
  const Result r = TypeAndSave({"--save-basic", Path("p.bas").string(), "--save-snapshot", Path("s.dmp").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // typed whole, and the text reads back
  const std::vector<uint8_t> memory = ProgramBytesInSnapshot(ReadBytes(Path("s.dmp")));
  // The ROM's editor stored what the host tokeniser makes of the text.
  ASSERT_EQ(memory, tap::EncodeBasicProgram(tap::ParseBasicText(Typed, "typed")));
  const std::string saved = ReadText(Path("p.bas"));
  EXPECT_EQ(tap::EncodeBasicProgram(tap::ParseBasicText(saved, "p.bas")), memory) << saved;
  EXPECT_EQ(saved.substr(0, 34), "10 REM  Keep  Me  here\n20 FOR I=1 ") << saved;

  const std::string size = "7 lines, " + std::to_string(memory.size()) + " bytes\n";
  Result t = Tap({"list", Path("s.dmp").string()});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, "snapshot: BASIC program, " + size);
  t = Tap({"extract", Path("s.dmp").string(), Path("q.bas").string()});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, "BASIC program, " + size);
  EXPECT_EQ(ReadText(Path("q.bas")), saved);
  t = Tap({"extract", Path("s.dmp").string(), Path("Kept.tap").string()});
  ASSERT_EQ(t.status, 0) << t.err;
  const tap::Recording rec = tap::DecodeRecording(ReadBytes(Path("Kept.tap")), TapeDirectorySize);
  EXPECT_TRUE(tap::IsBasic(rec));
  EXPECT_EQ(rec.name, "Kept");
  EXPECT_EQ(rec.data, memory);
}

// Letters typed apart that spell a keyword are stored as letters but list
// as the keyword: the text would read back otherwise, which both tools say;
// a tape keeps the bytes.
TEST_F(KeepBasic, TextThatWouldNotReadBackIsSaidAndATapeKeepsIt) {
  const Result r = Run({"--type-at", "40", "--type", TypeArg("10 x=1:d ata\n20 print \"ok\"\n"), "--cycles", "8000000",
                        "--save-basic", Path("p.bas").string(), "--save-snapshot", Path("s.dmp").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string warning = "line 10 would read back from the text as other bytes";
  EXPECT_NE(r.err.find("p.bas: " + warning), std::string::npos) << r.err;
  const std::vector<uint8_t> memory = ProgramBytesInSnapshot(ReadBytes(Path("s.dmp")));
  EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 3, memory.begin() + 11),
            (std::vector<uint8_t>{'X', '=', '1', ':', 'D', 'A', 'T', 'A'}));
  Result t = Tap({"extract", Path("s.dmp").string(), Path("q.bas").string()});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.err.find("q.bas: " + warning), std::string::npos) << t.err;
  t = Tap({"extract", Path("s.dmp").string(), Path("q.tap").string()});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.err, "");
  EXPECT_EQ(tap::DecodeRecording(ReadBytes(Path("q.tap")), TapeDirectorySize).data, memory);
}

// Nothing to keep: an empty program, or memory that holds none (a machine
// code program ran instead of BASIC). The runner says so, exits 1 and keeps
// a file of that name; lurak-tap lists and refuses likewise.
TEST_F(KeepBasic, NoProgramIsSaidAndNothingWritten) {
  test::WriteText(Path("old.bas"), "10 REM OLD\n");
  // BASIC's start leaves an empty program.
  Result r = Run(
      {"--cycles", "2000000", "--save-basic", Path("old.bas").string(), "--save-snapshot", Path("empty.dmp").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("old.bas: not written: the BASIC program in memory is empty"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(Path("old.bas")), "10 REM OLD\n");
  // A loop at 1000 runs from the start; the memory BASIC would use stays
  // as the machine began (0xFF).
  WriteBytes(Path("loop.bin"), {0x4C, 0x00, 0x10});
  r = Run({"--load", Path("loop.bin").string() + "@1000", "--pc", "1000", "--cycles", "200000", "--save-basic",
           Path("none.bas").string(), "--save-snapshot", Path("none.dmp").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.bas: not written: no BASIC program in memory"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("none.bas")));

  Result t = Tap({"list", Path("empty.dmp").string()});
  EXPECT_EQ(t.out, "snapshot: an empty BASIC program\n");
  t = Tap({"list", Path("none.dmp").string()});
  EXPECT_EQ(t.out.substr(0, 38), "snapshot: no BASIC program in memory: ") << t.out;
  for (const char* dmp : {"empty.dmp", "none.dmp"}) {
    t = Tap({"extract", Path(dmp).string(), Path("old.bas").string()});
    EXPECT_EQ(t.status, 1) << dmp;
    EXPECT_NE(t.err.find(Path(dmp).string() + ": "), std::string::npos) << t.err;
    EXPECT_EQ(ReadText(Path("old.bas")), "10 REM OLD\n");
  }
  EXPECT_NE(
      Tap({"extract", Path("empty.dmp").string(), Path("old.bas").string()}).err.find("is empty; nothing written"),
      std::string::npos);
  // A snapshot cut short is the snapshot reader's error.
  std::vector<uint8_t> cut = ReadBytes(Path("empty.dmp"));
  cut.resize(1000);
  WriteBytes(Path("cut.dmp"), cut);
  t = Tap({"extract", Path("cut.dmp").string(), Path("old.bas").string()});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("Read beyond end of file"), std::string::npos) << t.err;
}

}  // namespace
}  // namespace lurak::romtest
