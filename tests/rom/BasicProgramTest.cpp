// SPDX-License-Identifier: MIT
// BASIC programs end to end: each program goes onto a tape through
// lurak-tap, lurak-run boots the free ROM into BASIC, LOAD reads it and RUN
// runs it; the test reads the screen back through the ROM's font (and
// memory where a program leaves its result there). After an error, LIST must
// show the program as it was loaded.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "machine/VirtualKeys.h"
#include "media/BasicProgram.h"

namespace lurak::romtest {
namespace {

constexpr uint64_t LoadAt = 40;       // slices: READY is up long before
constexpr uint64_t SlicesPerKey = 8;  // held 4, released 4

// Letters, digits, spaces, commas, minus signs and Return as virtual keys
// (letters, digits and the space are their own codes, in upper case).
std::vector<int> Vk(const std::string& text) {
  std::vector<int> keys;
  for (char c : text) {
    if (c == '\n')
      keys.push_back(VkReturn);
    else if (c == ',')
      keys.push_back(VkOemComma);
    else if (c == '-')
      keys.push_back(VkOemMinus);
    else if (c >= 'a' && c <= 'z')
      keys.push_back(c - 'a' + 'A');
    else
      keys.push_back(c);
  }
  return keys;
}

// What a command printed: the rows after the last row that reads `command`
// up to the READY that ends it, each ended by a newline.
std::string After(const std::vector<std::string>& rows, const std::string& command) {
  size_t from = rows.size();
  for (size_t r = rows.size(); r-- > 0;)
    if (rows[r] == command) {
      from = r + 1;
      break;
    }
  std::string text;
  for (size_t r = from; r < rows.size() && rows[r] != "READY"; ++r) text += rows[r] + "\n";
  // blank rows at the end are the cursor's
  while (text.size() >= 2 && text.substr(text.size() - 2) == "\n\n") text.pop_back();
  return text == "\n" ? "" : text;
}

// Text as the screen shows it: lines longer than a row go on in the next,
// and no row shows the spaces at its end.
std::string Wrapped(const std::string& text) {
  std::string out, row;
  auto endRow = [&] {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + "\n";
    row.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      endRow();
      continue;
    }
    if (row.size() == 32) endRow();
    row += c;
  }
  return out;
}

class Basic : public ProgramFolder {
 protected:
  // The tape of the program text, written by lurak-tap.
  void MakeTape(const std::string& program) {
    WriteBytes(Path("prog.bas"), std::vector<uint8_t>(program.begin(), program.end()));
    const Result r = Tap({"basic", Path("prog.bas").string(), Path("prog.tap").string(), "--name", "PROG"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // Slices the loader takes for the tape, with room to spare: each byte is
  // eight pulses of at most 97 reads.
  uint64_t LoadSlices() const {
    const uint64_t bytes = fs::file_size(Path("prog.tap")) - 360;
    return 60 + bytes * 8 * 97 * 14 / 20000;
  }

  // Loads the tape's program, then types each command after the one
  // before, `gap` slices apart; runs `tail` slices after the last and
  // returns the screen's rows (and the runner's output in out_).
  std::vector<std::string> Session(const std::vector<std::string>& commands, uint64_t gap = 150, uint64_t tail = 150,
                                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--tape", Path("prog.tap").string(), "--type-at", std::to_string(LoadAt), "--type",
                                     "load\\n"};
    uint64_t at = LoadAt + 5 * SlicesPerKey + LoadSlices();
    for (const std::string& c : commands) {
      const std::vector<int> keys = Vk(c + "\n");
      args = Concat(args, KeysAt(at, keys));
      at += keys.size() * SlicesPerKey + gap;
    }
    at += tail;
    args = Concat(args, {"--cycles", std::to_string(at * 20000), "--screenshot", Path("screen.bmp").string()});
    args = Concat(args, extra);
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    out_ = r.out;
    return ScreenText(ScreenFromBmp(ReadBytes(Path("screen.bmp"))), Font());
  }

  // Loads the program, types RUN and returns what it printed by the given
  // number of slices after RUN's Return.
  std::string PrintedAfterRun(uint64_t slices) {
    const uint64_t runAt = LoadAt + 5 * SlicesPerKey + LoadSlices() + 3 * SlicesPerKey;
    std::vector<std::string> args = {"--tape",       Path("prog.tap").string(),
                                     "--type-at",    std::to_string(LoadAt),
                                     "--type",       "load\\n",
                                     "--cycles",     std::to_string((runAt + slices) * 20000),
                                     "--screenshot", Path("after.bmp").string()};
    args = Concat(args, KeysAt(runAt - 3 * SlicesPerKey, Vk("run\n")));
    EXPECT_EQ(Run(args).status, 0);
    return After(ScreenText(ScreenFromBmp(ReadBytes(Path("after.bmp"))), Font()), "run");
  }

  std::string out_;
};

// What a program prints, as a run of whole rows.
struct Program {
  const char* name;
  const char* text;
  const char* prints;
};

class BasicProgram : public Basic, public ::testing::WithParamInterface<Program> {};

TEST_P(BasicProgram, PrintsWhatItMust) {
  MakeTape(GetParam().text);
  const std::vector<std::string> rows = Session({"run"}, 150, 250);
  EXPECT_EQ(After(rows, "run"), GetParam().prints) << Join(rows);
}

INSTANTIATE_TEST_SUITE_P(
    Rom, BasicProgram,
    ::testing::Values(
        Program{"print_separators",
                "10 PRINT \"AB\",\"C\";TAB(12);\"D\"\n20 ? 1;-2\n30 PRINT \"X\";\n40 PRINT \"Y\"\n50 PRINT\n"
                "60 PRINT \"1234567\",\"Z\"\n",
                "AB      C   D\n1-2\nXY\n\n1234567 Z\n"},
        Program{"let_and_names", "10 LET A=5:B=A*2:LET C$=\"Q\":AB=1:AC=2\n20 PRINT A;B;C$;AB+AC\n", "510Q3\n"},
        Program{"goto_and_if",
                "10 I=0\n20 I=I+1:IF I<5 THEN 20\n30 IF I=5 THEN PRINT \"FIVE\"\n40 GOTO 60\n50 PRINT \"NO\"\n"
                "60 PRINT I\n",
                "FIVE\n5\n"},
        Program{"gosub_nested",
                "10 GOSUB 100:PRINT \"C\":END\n100 PRINT \"A\";:GOSUB 200:RETURN\n200 PRINT \"B\";:RETURN\n", "ABC\n"},
        Program{"for_nested_next_list", "10 FOR I=1 TO 2:FOR J=1 TO 3:PRINT I*J;:NEXT J,I:PRINT\n20 PRINT I;J\n",
                "123246\n34\n"},
        Program{"on_goto",
                "10 FOR I=1 TO 3\n20 ON I GOTO 30,40,50\n30 PRINT \"A\";:GOTO 60\n40 PRINT \"B\";:GOTO 60\n"
                "50 PRINT \"C\";\n60 NEXT:ON 4 GOTO 10:ON 0 GOTO 10:PRINT \"D\"\n",
                "ABCD\n"},
        Program{"data_read_restore",
                "10 READ A,B:RESTORE:READ C:RESTORE 40:READ D$:PRINT A;B;C;D$\n20 DATA 3,4\n40 DATA \"HI\"\n",
                "343HI\n"},
        Program{"arrays", "10 DIM A(5),B$(2):FOR I=0 TO 5:A(I)=I*I:NEXT:B$(2)=\"S\"\n20 PRINT A(5)+A(2);B$(2);B$(1)\n",
                "29S\n"},
        Program{"string_compare_and_join",
                "10 A$=\"A\"+\"B\":PRINT A$=\"AB\";\"ABC\">\"ABD\";\"B\">\"AB\";A$<>\"AB\"\n", "-10-10\n"},
        Program{"end_stops_the_run", "10 PRINT \"A\":END:PRINT \"B\"\n20 PRINT \"C\"\n", "A\n"},
        Program{"peek_and_poke", "10 POKE 20480,123:POKE &5001,&FF:PRINT PEEK(20480);PEEK(&5001)\n", "123255\n"},
        Program{"call_returns",
                "10 FOR I=0 TO 5:READ B:POKE 20480+I,B:NEXT\n20 CALL 20480:PRINT PEEK(20496)\n"
                "30 DATA 169,66,141,16,80,96\n",
                "66\n"},
        Program{"rnd_range_and_randomize",
                "10 DIM C(6):RANDOMIZE 7:FOR I=1 TO 300:R=RND(6):C(R)=C(R)+1:NEXT\n"
                "20 PRINT C(0);C(1)>0 AND C(2)>0 AND C(3)>0 AND C(4)>0 AND C(5)>0 AND C(6)>0\n"
                "30 RANDOMIZE 9:A=RND(1000):RANDOMIZE 9:PRINT A=RND(1000)\n",
                "0-1\n-1\n"},
        Program{"point_after_plot_modes",
                "10 PLOT 10,200:A=POINT(10,200):PLOT 10,200,2:B=POINT(10,200)\n"
                "20 PLOT 11,200,1:PLOT 11,200,0:PRINT A;B;POINT(11,200);POINT(300,5)\n",
                "1000\n"},
        Program{"abs_sgn_and_hex", "10 PRINT ABS(-5);SGN(-5);SGN(0);SGN(7);ABS(-32767);&7FFF;&FFFF;-&10\n",
                "5-1013276732767-1-16\n"},
        Program{"fre_shrinks_with_arrays", "10 A=FRE(0):DIM B(99):PRINT A-FRE(0)>=200;FRE(0)>0\n", "-1-1\n"},
        Program{"string_functions",
                "10 A$=\"HELLO\":PRINT LEN(A$);LEFT$(A$,2);RIGHT$(A$,2);MID$(A$,2);MID$(A$,9)\n"
                "20 PRINT ASC(\"a\");CHR$(66);VAL(\"-12X\")+1;STR$(7)+\"!\"\n",
                "5HELOELLO\n97B-117!\n"}),
    [](const ::testing::TestParamInfo<Program>& p) { return std::string(p.param.name); });

// An error stops the run with its message and line; LIST then shows the
// program exactly as it was loaded.
struct Failure {
  const char* name;
  const char* text;
  const char* message;
};

class BasicError : public Basic, public ::testing::WithParamInterface<Failure> {};

TEST_P(BasicError, NamesItselfAndKeepsTheProgram) {
  MakeTape(GetParam().text);
  const std::vector<std::string> rows = Session({"run", "list"});
  EXPECT_EQ(After(rows, "run"), std::string(GetParam().message) + "\n") << Join(rows);
  EXPECT_EQ(After(rows, "list"), Wrapped(tap::ListBasicProgram(tap::ParseBasicText(GetParam().text, "prog.bas"))))
      << Join(rows);
}

INSTANTIATE_TEST_SUITE_P(
    Rom, BasicError,
    ::testing::Values(Failure{"syntax", "10 A=1\n20 PRINT (A\n30 PRINT \"NO\"\n", "SYNTAX ERROR IN 20"},
                      Failure{"syntax_statement", "10 A=1\n20 FOR\n", "SYNTAX ERROR IN 20"},
                      Failure{"division", "10 A=0\n20 PRINT 5/A\n", "DIVISION BY ZERO IN 20"},
                      Failure{"division_mod", "10 PRINT 5 MOD 0\n", "DIVISION BY ZERO IN 10"},
                      Failure{"memory_dim", "10 DIM A(15000)\n", "OUT OF MEMORY IN 10"},
                      Failure{"memory_gosub", "10 GOSUB 10\n", "OUT OF MEMORY IN 10"},
                      Failure{"memory_strings",
                              "10 DIM A$(40):B$=\"X\"\n20 FOR J=1 TO 7:B$=B$+B$:NEXT:B$=B$+LEFT$(B$,127)\n"
                              "30 FOR I=0 TO 40:A$(I)=B$+\"\":NEXT\n",
                              "OUT OF MEMORY IN 30"},
                      Failure{"return", "10 PRINT \"A\";\n20 RETURN\n", "A\nRETURN WITHOUT GOSUB IN 20"},
                      Failure{"next", "10 NEXT\n", "NEXT WITHOUT FOR IN 10"},
                      Failure{"next_other_variable", "10 FOR I=1 TO 2\n20 NEXT J\n", "NEXT WITHOUT FOR IN 20"},
                      Failure{"subscript", "10 DIM A(5)\n20 A(6)=1\n", "BAD SUBSCRIPT IN 20"},
                      Failure{"subscript_negative", "10 DIM A$(5)\n20 PRINT A$(-1)\n", "BAD SUBSCRIPT IN 20"},
                      Failure{"overflow_add", "10 A=32767\n20 A=A+1\n", "OVERFLOW IN 20"},
                      Failure{"overflow_multiply", "10 A=300*300\n", "OVERFLOW IN 10"},
                      Failure{"overflow_literal", "10 PRINT 40000\n", "OVERFLOW IN 10"},
                      Failure{"overflow_negate", "10 A=-32767-1\n20 A=-A\n", "OVERFLOW IN 20"},
                      Failure{"undefined_goto", "10 GOTO 90\n", "UNDEFINED LINE 90 IN 10"},
                      Failure{"undefined_gosub", "10 PRINT 1\n20 GOSUB 95\n", "1\nUNDEFINED LINE 95 IN 20"},
                      Failure{"undefined_then", "10 IF 1 THEN 90\n", "UNDEFINED LINE 90 IN 10"},
                      Failure{"type", "10 A=\"X\"\n", "TYPE MISMATCH IN 10"},
                      Failure{"type_join", "10 A$=\"X\"+1\n", "TYPE MISMATCH IN 10"},
                      Failure{"out_of_data", "10 READ A,B\n20 DATA 1\n", "OUT OF DATA IN 10"},
                      Failure{"quantity", "10 PRINT CHR$(300)\n", "ILLEGAL QUANTITY IN 10"},
                      Failure{"string_too_long", "10 A$=\"X\"\n20 FOR I=1 TO 9:A$=A$+A$:NEXT\n",
                              "STRING TOO LONG IN 20"},
                      Failure{"redim", "10 DIM A(3)\n20 DIM A(4)\n", "REDIMENSIONED ARRAY IN 20"},
                      Failure{"stop", "10 PRINT \"A\"\n20 STOP\n30 PRINT \"B\"\n", "A\nBREAK IN 20"}),
    [](const ::testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

TEST_F(Basic, InputAsksAndTakesNumbersAndText) {
  MakeTape("10 INPUT \"N\";N,M\n20 INPUT A$\n30 PRINT N+M;A$\n");
  const std::vector<std::string> rows = Session({"run", "3,4", "hi"});
  EXPECT_EQ(After(rows, "run"), "N? 3,4\n? hi\n7hi\n") << Join(rows);
}

// STOP and Control+C end the run with BREAK IN and its line; CONT goes on
// behind it. After an error there is nothing to go on with.
TEST_F(Basic, StopBreakAndCont) {
  MakeTape("10 PRINT \"A\"\n20 STOP\n30 PRINT \"B\"\n");
  std::vector<std::string> rows = Session({"run", "cont"});
  EXPECT_EQ(After(rows, "run"), "A\nBREAK IN 20\n") << Join(rows);
  EXPECT_EQ(After(rows, "cont"), "B\n") << Join(rows);

  MakeTape("10 I=I+1:GOTO 10\n");
  const uint64_t breakAt = LoadAt + 5 * SlicesPerKey + LoadSlices() + 4 * SlicesPerKey + 40;
  const std::string hold = std::to_string(breakAt) + ":6";
  rows = Session({"run"}, 150, 60,
                 {"--key", std::to_string(VkControl) + "@" + hold, "--key", std::to_string('C') + "@" + hold});
  const std::string shown = After(rows, "run");
  EXPECT_EQ(shown, "BREAK IN 10\n") << Join(rows);

  MakeTape("10 A=1/0\n20 PRINT \"NO\"\n");
  rows = Session({"run", "cont"});
  EXPECT_EQ(After(rows, "cont"), "CAN'T CONTINUE\n") << Join(rows);
}

// INKEY is the code of the key held, 0 while none is.
TEST_F(Basic, InkeyReadsTheKeyHeld) {
  // (RUN's own Return is still held as it starts.)
  MakeTape("10 WAIT 20:A=INKEY\n20 K=INKEY:IF K=0 THEN 20\n30 PRINT A;K\n");
  const uint64_t holdAt = LoadAt + 5 * SlicesPerKey + LoadSlices() + 4 * SlicesPerKey + 60;
  const std::vector<std::string> rows =
      Session({"run"}, 150, 100, {"--key", std::to_string('Q') + "@" + std::to_string(holdAt) + ":10"});
  EXPECT_EQ(After(rows, "run"), "0113\n") << Join(rows);
}

TEST_F(Basic, ClsAndLocatePlaceTheText) {
  // (A character in the last cell of the last row would move the cursor on
  // and scroll the screen.)
  MakeTape("10 CLS:LOCATE 5,10:PRINT \"X\";:LOCATE 7,0:PRINT \"Y\":LOCATE 31,30:PRINT \"Z\";\n20 GOTO 20\n");
  const std::vector<std::string> rows = Session({"run"});
  EXPECT_EQ(rows[0], "") << Join(rows);
  EXPECT_EQ(rows[5], "          X") << Join(rows);
  EXPECT_EQ(rows[7], "Y") << Join(rows);
  EXPECT_EQ(rows[31], std::string(30, ' ') + "Z") << Join(rows);
}

// WAIT n takes n fiftieths of a second of the machine's time: 50 of them
// are a second, some 992,000 cycles.
TEST_F(Basic, WaitTakesTheMachinesTime) {
  MakeTape("10 PRINT \"A\"\n20 WAIT 50\n30 PRINT \"B\"\n");
  EXPECT_EQ(PrintedAfterRun(44), "A\n");
  EXPECT_EQ(PrintedAfterRun(56), "A\nB\n");
}

// BEEP pitch,length: a tone of pitch Hz for length fiftieths of a second,
// whatever the pitch. The length in the machine's time, the pitch in the
// sound.
TEST_F(Basic, BeepPlaysItsPitchForItsLength) {
  for (const int pitch : {200, 2000}) {
    MakeTape("10 BEEP " + std::to_string(pitch) + ",50\n20 PRINT \"X\"\n");
    EXPECT_EQ(PrintedAfterRun(46), "") << pitch;
    EXPECT_EQ(PrintedAfterRun(54), "X\n") << pitch;
  }
  for (const int pitch : {500, 2000}) {
    MakeTape("10 BEEP " + std::to_string(pitch) + ",10\n");
    // The program is loaded without pacing and saved; the paced run types
    // RUN on the snapshot and records the sound (22050 samples a second).
    Session({}, 0, 10, {"--save-snapshot", Path("loaded.snap").string()});
    std::vector<std::string> args = {"--paced",
                                     "--load-snapshot",
                                     Path("loaded.snap").string(),
                                     "--cycles",
                                     std::to_string((4 * SlicesPerKey + 30) * 20000),
                                     "--audio",
                                     Path("beep.wav").string()};
    args = Concat(args, KeysAt(2, Vk("run\n")));
    ASSERT_EQ(Run(args).status, 0);
    const std::vector<uint8_t> wav = ReadBytes(Path("beep.wav"));
    std::vector<size_t> rises;
    for (size_t i = 45; i < wav.size(); ++i)
      if (wav[i] > 128 && wav[i - 1] <= 128) rises.push_back(i);
    // The gaps between rises are the tone's period, give or take the one
    // sample a rise may move and the few per cent BEEP's own rounding (its
    // half period in steps of 10 cycles) moves the pitch; the clicks of the
    // keys lie far apart.
    const double period = 22050.0 / pitch;
    size_t near = 0;
    for (size_t i = 1; i < rises.size(); ++i) {
      const double gap = static_cast<double>(rises[i] - rises[i - 1]);
      near += std::abs(gap - period) <= 1.0 + period * 0.05;
    }
    EXPECT_GE(near, static_cast<size_t>(pitch / 5 * 8 / 10)) << pitch << " Hz";
  }
}

// Text in any spacing and case goes through lurak-tap, LOAD and LIST and
// comes back as the host lister writes it; LIST takes a range.
TEST_F(Basic, TapeLoadListRoundTrip) {
  const std::string text =
      "5 rem   Keeps  Its   Spaces\n"
      "10 for i = 1 to 10 step 2 : print i , tab( 3 ) ; : next i\n"
      "20 if a$ <> \"x  y\" then gosub 100 : on k goto 10 , 20\n"
      "30 data 1 , \"two\" , three : read a , b$\n"
      "40 dim m ( 5 ) , n$ ( 2 ) : m(1) = -3 * ( 2 + 4 ) mod 7\n"
      "50 poke &6000 , peek ( 24576 ) or not 0 and 1 : call 4096\n"
      "60 plot 1 , 2 , 2 : line 0 , 0 , 9 , 9 : circle 5 , 5 , 3 , 1 : locate 1 , 2\n"
      "70 beep 440 , 5 : wait 1 : randomize : cls : print rnd ( 5 ) ; abs ( -2 ) ; sgn ( -9 )\n"
      "80 a$ = chr$ ( 65 ) + str$ ( len ( \"ab\" ) ) + left$ ( b$ , 1 ) + mid$ ( b$ , 1 , 2 ) + right$ ( b$ , 1 )\n"
      "90 x = asc ( a$ ) + val ( \"7\" ) + point ( 1 , 2 ) + inkey + fre ( 0 ) : input \"q\" ; q\n"
      "100 let z = 1 : restore : return : stop : end\n";
  MakeTape(text);
  const std::vector<tap::BasicLine> lines = tap::ParseBasicText(text, "prog.bas");
  auto listed = [&](size_t from, size_t to) {
    return Wrapped(tap::ListBasicProgram(
        {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to)}));
  };
  std::vector<std::string> rows = Session({"list 5-10", "list 20-40"}, 100);
  EXPECT_EQ(After(rows, "list 5-10"), listed(0, 2)) << Join(rows);
  EXPECT_EQ(After(rows, "list 20-40"), listed(2, 5)) << Join(rows);
  rows = Session({"list 50-85", "list 90-100", "list 90"}, 100);
  EXPECT_EQ(After(rows, "list 50-85"), listed(5, 9)) << Join(rows);
  EXPECT_EQ(After(rows, "list 90-100"), listed(9, 11)) << Join(rows);
  EXPECT_EQ(After(rows, "list 90"), listed(9, 10)) << Join(rows);
  // All of it: longer than the screen, whose rows hold its end.
  rows = Session({"list"}, 100);
  EXPECT_NE(Join(rows).find(listed(3, 11) + "READY\n"), std::string::npos) << Join(rows);
}

// LOAD "name" passes over machine code and other programs; a recording
// whose program is damaged leaves an empty program and says so.
TEST_F(Basic, LoadByNameAndDamagedPrograms) {
  WriteBytes(Path("code.bin"), {0x60});
  test::WriteText(Path("one.bas"), "10 PRINT \"ONE\"\n");
  test::WriteText(Path("two.bas"), "10 PRINT \"TWO\"\n");
  ASSERT_EQ(Tap({"create", Path("prog.tap").string(), Path("code.bin").string(), "--basic", Path("one.bas").string(),
                 "--basic", Path("two.bas").string()})
                .status,
            0);
  const uint64_t runAt = LoadAt + 11 * SlicesPerKey + 400;
  std::vector<std::string> args = {
      "--tape",       Path("prog.tap").string(), "--type-at", std::to_string(LoadAt),
      "--type",       "load \"two\"\\n",         "--cycles",  std::to_string((runAt + 100) * 20000),
      "--screenshot", Path("s.bmp").string()};
  args = Concat(args, KeysAt(runAt, Vk("run\n")));
  ASSERT_EQ(Run(args).status, 0);
  std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(Path("s.bmp"))), Font());
  EXPECT_EQ(After(rows, "run"), "TWO\n") << Join(rows);
  EXPECT_NE(Join(rows).find("Found code\nFound one\nFound two\nREADY\n"), std::string::npos) << Join(rows);

  tap::Recording bad;
  bad.name = "BAD";
  bad.load = bad.start = tap::BasicLoad;
  bad.data = {5, 20, 0, 0x93, 0, 5, 10, 0, 0x93, 0, 0};  // line 10 after line 20
  WriteBytes(Path("prog.tap"), tap::BuildTape({bad}));
  rows = Session({"list"});
  EXPECT_NE(Join(rows).find("BAD PROGRAM\n"), std::string::npos) << Join(rows);
  EXPECT_EQ(After(rows, "list"), "") << Join(rows);
}

// The demonstration tape's BASIC program: LOAD "SKETCH" finds it behind
// DEMO, it draws, plays its tune, asks for a key and ends in READY.
TEST_F(Basic, DemoSketchDrawsPlaysAndEndsOnAKey) {
  // Typed at a fixed pace: the stars follow the time the program starts at.
  const std::vector<std::string> load = {
      "--tape", Path("demo.tap").string(), "--type-at", std::to_string(LoadAt), "--key-slices", "4",
      "--type", "load \"sketch\"\\n"};
  const std::vector<std::string> run = KeysAt(1200, Vk("run\n"));
  std::vector<std::string> rows = RunForText(Concat(Concat(load, run), {"--cycles", "60000000"}));
  // (stars and hills lie around the text)
  EXPECT_EQ(rows[1].substr(18), "LURAK BASIC") << Join(rows);
  EXPECT_EQ(rows[30].substr(10, 11), "PRESS A KEY") << Join(rows);
  ExpectMatchesBaseline(Path("screen.bmp"), "basic-demo.bmp");

  rows = RunForText(Concat(Concat(Concat(load, run), KeysAt(3000, {' '})), {"--cycles", "62000000"}));
  EXPECT_EQ(rows[0], "READY") << Join(rows);
  EXPECT_EQ(rows[1], "") << Join(rows);
}

// PLOT, LINE and CIRCLE in their modes (1 set, 0 clear, 2 invert), clipped
// at the screen's edges: single pixels checked, the whole picture against
// its baseline.
TEST_F(Basic, GraphicsDrawMatchesBaseline) {
  MakeTape(
      "10 CLS\n20 LINE 0,0,255,255\n30 LINE 0,255,255,0,2\n40 CIRCLE 128,128,60\n50 CIRCLE 128,128,40,2\n"
      "60 FOR X=20 TO 60 STEP 2:PLOT X,12:NEXT\n70 PLOT 30,12,0\n80 LINE -20,100,300,110\n90 CIRCLE 250,250,20\n"
      "95 CIRCLE 228,150,20:CIRCLE 228,150,20,0\n100 GOTO 100\n");
  Session({"run"}, 150, 200);
  const std::vector<uint8_t> screen = ScreenFromBmp(ReadBytes(Path("screen.bmp")));
  auto pixel = [&](int x, int y) { return (screen[static_cast<size_t>(y * 32 + x / 8)] >> (x % 8) & 1) != 0; };
  // The diagonal is whole: the inverting circle passes between its pixels.
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(pixel(i, i)) << "diagonal at " << i;
  EXPECT_TRUE(pixel(188, 128));
  EXPECT_TRUE(pixel(68, 128));
  EXPECT_TRUE(pixel(128, 68));
  EXPECT_TRUE(pixel(128, 188));
  // the inverting line and circle light the dark ground, the circle all
  // round, on its axes too
  EXPECT_TRUE(pixel(168, 128));
  EXPECT_TRUE(pixel(128, 88));
  EXPECT_TRUE(pixel(88, 128));
  EXPECT_TRUE(pixel(128, 168));
  EXPECT_TRUE(pixel(0, 255));
  EXPECT_TRUE(pixel(255, 0));
  EXPECT_TRUE(pixel(60, 195));
  EXPECT_TRUE(pixel(22, 12));
  EXPECT_FALSE(pixel(30, 12));
  EXPECT_FALSE(pixel(21, 12));
  EXPECT_TRUE(pixel(0, 101) || pixel(0, 100));
  EXPECT_TRUE(pixel(255, 109) || pixel(255, 110));
  EXPECT_TRUE(pixel(250, 230));
  // A circle cleared again is gone.
  for (int x = 206; x < 251; ++x)
    for (int y = 128; y < 173; ++y) EXPECT_FALSE(pixel(x, y)) << x << "," << y;
  ExpectMatchesBaseline(Path("screen.bmp"), "basic-statements.bmp");
}

}  // namespace
}  // namespace lurak::romtest
