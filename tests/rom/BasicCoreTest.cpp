// SPDX-License-Identifier: MIT
// The free ROM's BASIC end to end, its core paths: lines typed at READY,
// run headless by lurak-run, the screen read back through the ROM's font.
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "machine/VirtualKeys.h"

namespace lurak::romtest {
namespace {

constexpr int TypeAt = 20;    // slices: READY is up long before
constexpr int KeySlices = 6;  // each key held 6 slices and released 6

std::string Cycles(size_t chars, int extraSlices) {
  return std::to_string((TypeAt + 2 * KeySlices * chars + static_cast<size_t>(extraSlices)) * 20000);
}

class BasicCore : public ProgramFolder {
 protected:
  // Types text (\n is Return) at READY and returns the screen at the end.
  std::string Type(const std::string& typed, int extraSlices = 150, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "--cycles",     Cycles(typed.size(), extraSlices), "--type-at", std::to_string(TypeAt),
        "--key-slices", std::to_string(KeySlices),         "--type",    typed};
    return Join(RunForText(Concat(args, more)));
  }
};

TEST_F(BasicCore, StartsInBasicWithTitleAndReady) {
  const fs::path shot = Path("basic-startup.bmp");
  ASSERT_EQ(Run({"--cycles", "3000000", "--screenshot", shot.string()}).status, 0);
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), Font());
  EXPECT_EQ(rows[0], "       LURAK BASIC 1.0") << Join(rows);
  EXPECT_EQ(rows[3], "27967 bytes free.") << Join(rows);
  EXPECT_EQ(rows[4], "READY") << Join(rows);
  ExpectMatchesBaseline(shot, "basic-startup.bmp");
}

// PLOT, LINE and CIRCLE in their three modes, clipped at the screen's
// edges, and POINT reading pixels back; the program then waits in a loop so
// that READY does not scroll the picture.
TEST_F(BasicCore, GraphicsMatchBaseline) {
  const fs::path shot = Path("basic-graphics.bmp");
  const std::string typed =
      "10 CLS:LINE 0,0,255,255:LINE 255,0,0,255:CIRCLE 128,128,100:CIRCLE 250,20,40\\n"
      "20 LINE 0,128,255,128,2:CIRCLE 128,128,20,2:PLOT 10,200:PLOT 12,200:PLOT 12,200,0\\n"
      "30 LOCATE 30,0:PRINT POINT(10,200);POINT(12,200);POINT(-1,0);POINT(0,0);\\n"
      "40 GOTO 40\\nRUN\\n";
  const Result r = Run({"--cycles", Cycles(typed.size(), 200), "--type-at", std::to_string(TypeAt), "--key-slices",
                        std::to_string(KeySlices), "--type", typed, "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), Font());
  EXPECT_EQ(rows[30].substr(0, 4), "1001") << Join(rows);
  ExpectMatchesBaseline(shot, "basic-graphics.bmp");
}

// A circle inverted on a clear screen lights exactly the pixels a circle set
// there does: no point is drawn twice (which would invert it back).
TEST_F(BasicCore, AnInvertedCircleLightsEveryPointOnce) {
  const std::string screen = Type(
      "10 FOR M=1 TO 2:CLS:CIRCLE 128,128,41,M:N=0\\n"
      "20 FOR Y=87 TO 169:FOR X=87 TO 169:N=N+POINT(X,Y):NEXT:NEXT\\n"
      "30 C(M)=N:NEXT:LOCATE 5,0:PRINT C(1)=C(2);C(1)>200\\nRUN\\n",
      5000);
  EXPECT_NE(screen.find("\n-1-1\nREADY\n"), std::string::npos) << screen;
}

// LOAD "name" passes over machine code and other BASIC recordings; the
// program lists and runs.
TEST_F(BasicCore, LoadTakesTheNamedBasicRecording) {
  const std::string one = "10 PRINT \"ONE\"\n";
  const std::string two = "10 FOR I=1 TO 3:PRINT I;:NEXT\n20 PRINT \" TWO\"\n";
  WriteBytes(Path("one.bas"), std::vector<uint8_t>(one.begin(), one.end()));
  WriteBytes(Path("two.bas"), std::vector<uint8_t>(two.begin(), two.end()));
  WriteBytes(Path("code.bin"), std::vector<uint8_t>(40, 0xEA));
  ASSERT_EQ(Tap({"create", Path("t.tap").string(), "--load", "2000", Path("code.bin").string(), "--basic",
                 Path("one.bas").string(), "--basic", Path("two.bas").string()})
                .status,
            0);
  // LIST and RUN typed once the tape has been read.
  const std::vector<int> keys = {'L', 'I', 'S', 'T', 13, 'R', 'U', 'N', 13};
  const std::string screen = Join(RunForText(
      Concat({"--tape", Path("t.tap").string(), "--cycles", std::to_string(1800 * 20000), "--type-at",
              std::to_string(TypeAt), "--key-slices", std::to_string(KeySlices), "--type", "LOAD \"two\"\\n"},
             KeysAt(1200, keys))));
  EXPECT_NE(screen.find("Found code\nFound one\nFound two\nREADY\nlist\n10 FOR I=1 TO 3:PRINT I;:NEXT\n"
                        "20 PRINT \" TWO\"\nREADY\nrun\n123 TWO\nREADY\n"),
            std::string::npos)
      << screen;
}

TEST_F(BasicCore, HelloRuns) {
  const std::string screen = Type("10 PRINT \"HELLO\"\\nRUN\\n");
  EXPECT_NE(screen.find("\nRUN\nHELLO\nREADY\n"), std::string::npos) << screen;
}

struct Case {
  const char* typed;
  const char* shows;  // on the screen, as a run of whole rows
};

class BasicPrograms : public BasicCore, public ::testing::WithParamInterface<Case> {};

TEST_P(BasicPrograms, LeaveTheirOutput) {
  const std::string screen = Type(GetParam().typed, 250);
  EXPECT_NE(screen.find(std::string("\n") + GetParam().shows + "\nREADY\n"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Core, BasicPrograms,
    ::testing::Values(
        Case{"PRINT 2+3*4;\" \";-7/2;\" \";-7 MOD 3;\" \";(2+3)*4\\n", "14 -3 -1 20"},
        Case{"PRINT 1<2;\" \";2<=1;\" \";3 AND 5;\" \";NOT 0;\" \";\"AB\"<\"B\"\\n", "-1 0 1 -1 -1"},
        Case{"FOR I=10 TO 1 STEP -3:PRINT I;\" \";:NEXT\\n", "10 7 4 1"},
        Case{"10 ON 2 GOSUB 30,40:PRINT \"E\":END\\n30 PRINT \"A\":RETURN\\n40 PRINT \"B\":RETURN\\nRUN\\n", "B\nE"},
        Case{"10 A=7:B$=\"XY\":PRINT A;B$;MID$(\"HELLO\",2,3);LEFT$(\"AB\",1);RIGHT$(\"ABC\",2);CHR$(65)\\nRUN\\n",
             "7XYELLABCA"},
        Case{"PRINT STR$(-12)+\"/\"+STR$(VAL(\" 42\")+1);ASC(\"A\");LEN(\"\")\\n",
             "-12/4365"
             "0"},
        Case{"PRINT &FF;\" \";&8000;\" \";VAL(\"&1F\");\" \";VAL(\"-&10\")\\n", "255 -32768 31 -16"},
        Case{"10 READ A,B$,C:PRINT A;B$;C\\n20 DATA 5, \"X,Y\", -3\\nRUN\\n", "5X,Y-3"},
        Case{"10 DIM S$(3):FOR I=0 TO 3:S$(I)=CHR$(65+I):NEXT:PRINT S$(3)+S$(0)\\nRUN\\n", "DA"},
        // Far more string than the heap holds: it is collected as it fills.
        // B$ lies above garbage and moves down at the first collection.
        Case{"10 A$=\"X\":A$=\"YY\":B$=\"KEEP\"\\n"
             "20 FOR I=1 TO 300:A$=RIGHT$(A$+STR$(I),200):NEXT:PRINT B$;LEN(A$);RIGHT$(A$,3)\\nRUN\\n",
             "KEEP200300"},
        // Temporary strings of one statement beyond their space are refused.
        Case{"A$=\"0123456789\":A$=A$+A$+A$+A$:A$=A$+A$+A$+A$+A$+A$:PRINT LEN(A$+\"\")*0+LEN(A$+\"\")+LEN(A$+\"\")"
             "\\n",
             "OUT OF MEMORY"},
        // Nesting deeper than the processor's stack allows is refused.
        Case{"PRINT ((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))\\n", "OUT OF MEMORY"},
        Case{"10 IF 2>1 THEN 30\\n20 PRINT \"NO\"\\n30 IF 0 THEN PRINT \"NO\"\\n40 PRINT \"YES\"\\nRUN\\n", "YES"}));

TEST_F(BasicCore, LinesAreAddedReplacedAndDeleted) {
  const std::string screen = Type("30 PRINT 3\\n10 PRINT 1\\n20 PRINT 2\\n20 print 22\\n30\\nLIST\\n");
  EXPECT_NE(screen.find("\nLIST\n10 PRINT 1\n20 PRINT 22\nREADY\n"), std::string::npos) << screen;
}

TEST_F(BasicCore, UpArrowBringsBackTheLineBefore) {
  // PRINT "AB" typed; then Up and Return; then Up, Backspace and Return.
  const std::vector<std::string> keys = {"--key",    "38@200:6", "--key",   "13@220:6", "--key",
                                         "38@260:6", "--key",    "8@280:6", "--key",    "13@300:6"};
  const std::string screen = Type("PRINT \"AB\"\\n", 200, keys);
  EXPECT_NE(screen.find("\nPRINT \"AB\"\nAB\nREADY\nPRINT \"AB\"\nAB\nREADY\nPRINT \"AB\nAB\nREADY\n"),
            std::string::npos)
      << screen;
}

TEST_F(BasicCore, AnErrorNamesItsLineAndKeepsTheProgram) {
  const std::string screen = Type("10 A=1\\n20 B=A/0\\nRUN\\nLIST\\n");
  EXPECT_NE(screen.find("\nDIVISION BY ZERO IN 20\nREADY\nLIST\n10 A=1\n20 B=A/0\nREADY\n"), std::string::npos)
      << screen;
}

TEST_F(BasicCore, TheMonitorAndBackKeepTheProgram) {
  const std::string screen = Type("10 PRINT 1\\nMON\\nB\\nLIST\\n");
  EXPECT_NE(screen.find("\n> B\nREADY\nLIST\n10 PRINT 1\nREADY\n"), std::string::npos) << screen;
}

TEST_F(BasicCore, ControlCBreaksARunningProgram) {
  // An endless loop, broken by Control and C held together.
  const std::string typed = "10 I=I+1:GOTO 10\\nRUN\\n";
  const int at = TypeAt + 2 * KeySlices * static_cast<int>(typed.size()) + 50;
  const std::string screen = Type(typed, 250,
                                  {"--key", std::to_string(VkControl) + "@" + std::to_string(at) + ":20", "--key",
                                   std::to_string(int{'C'}) + "@" + std::to_string(at + 2) + ":10"});
  EXPECT_NE(screen.find("\nRUN\nBREAK IN 10\nREADY\n"), std::string::npos) << screen;
}

}  // namespace
}  // namespace lurak::romtest
