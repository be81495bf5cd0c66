// SPDX-License-Identifier: MIT
// BASIC programs on the host: the tokeniser and the lister against the
// documented examples, lurak-tap's basic command, list and extract, and
// every refusal of a program text.
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "media/BasicProgram.h"
#include "media/TapeRecording.h"

namespace lurak::romtest {
namespace {

// Bytes written with tokens in brackets, as in the format's description:
// "[FOR]I=1" is the token of FOR, then the letters.
std::vector<uint8_t> Bracketed(const std::string& text) {
  // A token's byte is 0x80 plus the keyword's index in this list, so the order of the list is what
  // the expected bytes depend on.
  const std::vector<std::string_view>& words = tap::BasicKeywords();
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '[') {
      out.push_back(static_cast<uint8_t>(text[i]));
      continue;
    }
    // Each '[' needs its ']' in the text. A literal bracket can't be written in this notation, as
    // '[' always opens a keyword.
    const size_t end = text.find(']', i);
    const std::string word = text.substr(i + 1, end - i - 1);
    size_t k = 0;
    while (k < words.size() && words[k] != word) ++k;
    // An unknown word fails the test here but does not stop it: 0xB8, one past the last token,
    // goes into the bytes.
    EXPECT_LT(k, words.size()) << word;
    out.push_back(static_cast<uint8_t>(0x80 + k));
    // The loop's own step then moves past the ']'.
    i = end;
  }
  return out;
}

TEST(BasicTokens, TheTableIsTheRomsInTokenOrder) {
  const std::vector<std::string_view>& words = tap::BasicKeywords();
  // Tokens run from 0x80 to 0xB7, which makes 56 keywords. A shorter table must end the test here,
  // because the checks below index it up to 0x37, which is 55.
  ASSERT_EQ(words.size(), 0xB8u - 0x80u);
  EXPECT_EQ(words[0x00], "END");
  EXPECT_EQ(words[0x13], "PRINT");
  EXPECT_EQ(words[0x21], "THEN");
  EXPECT_EQ(words[0x37], "RIGHT$");
  // No keyword begins another, so the first match is the longest one.
  for (std::string_view a : words)
    for (std::string_view b : words)
      if (a != b) {
        EXPECT_FALSE(b.starts_with(a)) << a << " begins " << b;
      }
}

// One input line without its number, and the expected bytes in the notation that Bracketed reads.
struct TokenCase {
  const char* text;
  const char* bytes;
};

class BasicTokenise : public ::testing::TestWithParam<TokenCase> {};

TEST_P(BasicTokenise, GivesTheDocumentedBytes) {
  EXPECT_EQ(tap::TokeniseBody(GetParam().text), Bracketed(GetParam().bytes)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Rom, BasicTokenise,
                         ::testing::Values(TokenCase{"for i=1 to 10 step 2", "[FOR]I=1[TO]10[STEP]2"},
                                           TokenCase{"? \"Hi\";a$:rem  a b", "?\"Hi\";A$:[REM]  a b"},
                                           TokenCase{"data 1, \"x:y\", z:print", "[DATA] 1, \"x:y\", z:[PRINT]"},
                                           TokenCase{"if xto5 then 90", "[IF]X[TO]5[THEN]90"},
                                           // keywords inside names and after digits, either case
                                           TokenCase{"forMAT=1:goto1", "[FOR]MAT=1:[GOTO]1"},
                                           // a string left open runs to the end, keeping case and spaces
                                           TokenCase{"print \"a  b", "[PRINT]\"a  b"},
                                           // hexadecimal numbers stay letters; operators stay ASCII
                                           TokenCase{"poke &6000,a<>b or c>=1", "[POKE]&6000,A<>B[OR]C>=1"},
                                           TokenCase{"a$=left$(b$,2)+chr$(65)", "A$=[LEFT$](B$,2)+[CHR$](65)"}));

// The listing's spacing: text written that way lists as written and
// tokenises back to the same bytes.
TEST(BasicList, ListsWithTheDocumentedSpacingAndTokenisesBack) {
  for (const std::string text :
       {"FOR I=1 TO 10 STEP 2", "IF X<5 THEN PRINT A$(I);CHR$(65)", "A=1:GOSUB 100", "REM  keeps  this",
        "DATA 1, \"x:y\", z:PRINT", "PRINT \"HELLO\";:END", "ON K GOTO 10,20", "X=NOT A AND(B OR C) MOD 3",
        "PRINT TAB(5);\"A\"", "IF A THEN 20", "LINE 0,0,255,255,1", "PRINT"}) {
    const std::vector<uint8_t> body = tap::TokeniseBody(text);
    // The inputs must already be in the lister's own spacing and capitals, or this comparison
    // fails although the tokeniser is right.
    EXPECT_EQ(tap::ListBody(body), text);
    // When the check above fails, this one still tells whether only the spacing differs or the
    // program itself has changed.
    EXPECT_EQ(tap::TokeniseBody(tap::ListBody(body)), body) << text;
  }
}

TEST(BasicProgramBytes, LinesLengthsNumbersAndTheEndByte) {
  // The input mixes both line endings and has an empty line and one of spaces only; neither of
  // those becomes a program line.
  const std::vector<tap::BasicLine> lines = tap::ParseBasicText("10 print\r\n\n   \n300 end\n", "p.bas");
  const std::vector<uint8_t> bytes = tap::EncodeBasicProgram(lines);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 10, 0, 0x93, 0, 5, 0x2C, 1, 0x80, 0, 0}));
  const std::vector<tap::BasicLine> back = tap::DecodeBasicProgram(bytes);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].number, 300u);
  EXPECT_EQ(tap::ListBasicProgram(back), "10 PRINT\n300 END\n");
  const tap::Recording r = tap::BasicRecording("P", lines);
  EXPECT_TRUE(tap::IsBasic(r));
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.data, bytes);
}

TEST(BasicProgramBytes, DamagedProgramsAreRefused) {
  const std::vector<std::vector<uint8_t>> damaged = {
      {},                                         // no end byte
      {5, 10, 0, 0x93, 0},                        // no end byte after the line
      {3, 10, 0, 0},                              // length below 4
      {9, 10, 0, 0x93, 0, 0},                     // the line runs past the end
      {5, 10, 0, 0x93, 1, 0},                     // no terminator
      {5, 0, 0x80, 0x93, 0, 0},                   // line 32768
      {5, 20, 0, 0x93, 0, 5, 10, 0, 0x93, 0, 0},  // numbers not ascending
      {5, 10, 0, 0xB8, 0, 0},                     // no such token
      {5, 10, 0, 0x93, 0, 0, 0},                  // bytes behind the end byte
  };
  for (const std::vector<uint8_t>& bytes : damaged) {
    try {
      tap::DecodeBasicProgram(bytes);
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const tap::TapeError& e) {
      EXPECT_NE(std::string(e.what()).find("damaged BASIC program"), std::string::npos) << e.what();
    }
  }
}

using BasicTap = ProgramFolder;

// Text in any spacing and case goes onto the tape tokenised, list marks the
// recording, and extract writes the program text back as LIST shows it.
TEST_F(BasicTap, TextToTapeAndBack) {
  const std::string text =
      "10 rem  Spaces  kept\n"
      "  20 for i = 1 to 10 : print i; : next\r\n"
      "\n"
      "30 if a$ = \"Yes  no\" then goto 10\n"
      "40 data 1,2, three :dim m(5)\n";
  // Written as raw bytes, so the single \r\n among the \n line ends reaches the tool unchanged.
  WriteBytes(Path("prog.bas"), std::vector<uint8_t>(text.begin(), text.end()));
  Result r = Tap({"basic", Path("prog.bas").string(), Path("prog.tap").string(), "--name", "Prog"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Tap({"list", Path("prog.tap").string()});
  EXPECT_EQ(r.out, "Prog       B   1 blokova  BASIC\n");

  // The first recording starts right behind the directory, which is 20 entries of 18 bytes, 360 in
  // all.
  const tap::Recording rec = tap::DecodeRecording(ReadBytes(Path("prog.tap")), 360);
  EXPECT_EQ(rec.load, 0x0000);
  EXPECT_EQ(rec.start, 0x0000);
  EXPECT_EQ(rec.data, tap::EncodeBasicProgram(tap::ParseBasicText(text, "prog.bas")));

  r = Tap({"extract", Path("prog.tap").string(), "Prog", Path("back.bas").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The blank line of the source is not counted.
  EXPECT_EQ(r.out, "Prog: BASIC program, 4 lines, " + std::to_string(rec.data.size()) + " bytes\n");
  EXPECT_EQ(ReadText(Path("back.bas")),
            "10 REM  Spaces  kept\n"
            "20 FOR I=1 TO 10:PRINT I;:NEXT\n"
            "30 IF A$=\"Yes  no\" THEN GOTO 10\n"
            "40 DATA 1,2, three :DIM M(5)\n");
}

// create takes BASIC text beside binaries; the name defaults to the file's.
TEST_F(BasicTap, CreateMixesCodeAndBasic) {
  WriteBytes(Path("code.bin"), {0x60});
  const std::string text = "1 BEEP 40,5\n";
  WriteBytes(Path("tune.bas"), std::vector<uint8_t>(text.begin(), text.end()));
  Result r = Tap({"create", Path("t.tap").string(), Path("code.bin").string(), "--basic", Path("tune.bas").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Tap({"list", Path("t.tap").string()});
  EXPECT_EQ(r.out, "code       B   1 blokova\ntune       B   1 blokova  BASIC\n");
  // "#2" picks a recording by its line in the listing, counted from 1.
  r = Tap({"extract", Path("t.tap").string(), "#2", Path("back.bas").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The source is already written as LIST shows it, so it comes back unchanged.
  EXPECT_EQ(ReadText(Path("back.bas")), text);
}

// The first field also becomes the test's name, so it may hold only letters, digits and
// underscores. The message need only be a part of the error output.
struct TextRefusal {
  const char* what;
  std::string text;
  const char* message;
};

// ProgramFolder is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BasicTapRefuses : public ProgramFolder, public ::testing::WithParamInterface<TextRefusal> {};

TEST_P(BasicTapRefuses, WithTheLineAndNoOutput) {
  WriteBytes(Path("p.bas"), std::vector<uint8_t>(GetParam().text.begin(), GetParam().text.end()));
  const std::string out = Path("out.tap").string();
  const Result r = Tap({"basic", Path("p.bas").string(), out});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Rom, BasicTapRefuses,
    ::testing::Values(
        TextRefusal{"number_too_big", "10 END\n32768 END\n",
                    "p.bas line 2: the line number 32768 is out of range (0 to 32767)"},
        TextRefusal{"no_number", "10 END\nPRINT\n", "p.bas line 2: a program line starts with its line number"},
        TextRefusal{"out_of_order", "20 END\n10 END\n",
                    "p.bas line 2: line 10 comes after line 20: the numbers must ascend"},
        TextRefusal{"twice", "10 END\n10 STOP\n", "line 10 comes after line 10"},
        TextRefusal{"tab", "10 PRINT\t1\n", "p.bas line 1: the character 0x09 in column 9 is not printable ASCII"},
        TextRefusal{"not_ascii", "10 PRINT \"\xC3\xA9\"\n", "the character 0xC3 in column 11 is not printable ASCII"},
        TextRefusal{"too_long", "10 REM " + std::string(250, 'x') + "\n",
                    "p.bas line 1: line 10 is too long: 252 bytes tokenised, at most 251"},
        TextRefusal{"empty", "\n  \n", "p.bas: no program lines"},
        TextRefusal{"too_big",
                    [] {
                      std::string big;
                      for (int n = 0; n < 120; ++n) big += std::to_string(n) + " REM " + std::string(240, 'x') + "\n";
                      return big;
                    }(),
                    "BASIC's memory holds 23552"}),
    [](const ::testing::TestParamInfo<TextRefusal>& p) { return std::string(p.param.what); });

TEST_F(BasicTap, BinaryAtTheBasicMarkIsRefused) {
  WriteBytes(Path("code.bin"), {0x60});
  const Result r = Tap({"create", Path("t.tap").string(), "--load", "0", Path("code.bin").string()});
  // Status 2 stands for a wrong command line, as with an unknown command; refused program text
  // gives 1.
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("the load address 0000 marks BASIC recordings"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("t.tap")));
}

// A program can hold bytes no text file should: control bytes in strings,
// REM and DATA (a tape, or a program that POKEd them). extract writes them
// escaped as list shows names, so the text is printable ASCII, and basic
// reads the escapes back into the same program. A backslash is escaped too;
// one that starts no such escape in a hand-written text is itself.
TEST_F(BasicTap, ControlBytesAreExtractedEscapedAndReadBack) {
  using namespace std::string_literals;
  const std::string print = "\x93\"\a\x1B[2J\"\\X41"s;  // PRINT "<bell><esc>[2J"\X41
  const std::string rem = "\x8E x\x7F\x01\\"s;          // REM x<del><01>\ (0x8E: REM)
  tap::Recording r;
  r.name = "CTL";
  r.load = r.start = tap::BasicLoad;
  r.data = tap::EncodeBasicProgram(
      {{10, std::vector<uint8_t>(print.begin(), print.end())}, {20, std::vector<uint8_t>(rem.begin(), rem.end())}});
  ASSERT_EQ(tap::BasicKeywords()[0x93 - 0x80], "PRINT");
  ASSERT_EQ(tap::BasicKeywords()[0x8E - 0x80], "REM");
  WriteBytes(Path("ctl.tap"), tap::BuildTape({r}));
  Result res = Tap({"extract", Path("ctl.tap").string(), "CTL", Path("ctl.bas").string()});
  ASSERT_EQ(res.status, 0) << res.err;
  const std::string text = ReadText(Path("ctl.bas"));
  EXPECT_EQ(text, "10 PRINT \"\\x07\\x1B[2J\"\\x5CX41\n20 REM x\\x7F\\x01\\x5C\n");
  for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << static_cast<int>(c);
  res = Tap({"basic", Path("ctl.bas").string(), Path("back.tap").string(), "--name", "CTL"});
  ASSERT_EQ(res.status, 0) << res.err;
  EXPECT_EQ(tap::DecodeRecording(ReadBytes(Path("back.tap")), 360).data, r.data);
  // Hand-written: a backslash before anything else, or before the escape of
  // a byte that stands for itself, is kept.
  const std::vector<tap::BasicLine> typed = tap::ParseBasicText("10 PRINT \"A\\B\\x41\\x\\x0\\x0d\"\n", "p.bas");
  const std::string body(typed[0].body.begin() + 1, typed[0].body.end());
  EXPECT_EQ(body, "\"A\\B\\x41\\x\\x0\r\"");
}

TEST_F(BasicTap, DamagedBasicRecordingIsNotExtracted) {
  tap::Recording r;
  r.name = "BAD";
  r.load = r.start = tap::BasicLoad;
  r.data = {5, 10, 0, 0x93, 0};  // no end byte
  // BuildTape takes the bytes as they are, so the recording is sound and only the program inside
  // it is damaged. The refusal therefore comes from decoding the BASIC, not from the tape's
  // checks.
  WriteBytes(Path("bad.tap"), tap::BuildTape({r}));
  const Result res = Tap({"extract", Path("bad.tap").string(), "BAD", Path("out.bas").string()});
  EXPECT_EQ(res.status, 1);
  EXPECT_NE(res.err.find("damaged BASIC program: the end byte is missing"), std::string::npos) << res.err;
  EXPECT_FALSE(fs::exists(Path("out.bas")));
}

}  // namespace
}  // namespace lurak::romtest
