// SPDX-License-Identifier: MIT
// Typing through the machine's typing queue on the free ROM: lurak-run's
// --type from the first slice on and through a tape load, and a long paste
// at the monitor's prompt that arrives whole, in order and at the pace the
// ROM reads the keyboard.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "RomTestUtil.h"
#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/HeadlessHost.h"
#include "machine/Machine.h"
#include "machine/RunControl.h"

namespace lurak::romtest {
namespace {

using TypedText = ProgramFolder;

// Typed from slice 0 on: the ROM is still starting, and nothing is lost.
TEST_F(TypedText, FirstCharacterTypedAtStartUpIsKept) {
  const std::vector<std::string> rows = RunForText({"--cycles", "4000000", "--type", "hello"});
  EXPECT_EQ(rows[5], "hello") << Join(rows);
}

// The monitor's L reads only Space while the tape plays; the X typed
// behind it waits for the load to end and runs the demo.
TEST_F(TypedText, CommandsTypedBeforeATapeLoadRunTheProgramLoaded) {
  const fs::path shot = Path("demo.bmp");
  const Result r = Run({"--tape", Path("demo.tap").string(), "--type", "MON\\nL DEMO\\nX\\n", "--cycles", "400000000",
                        "--screenshot", shot.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), Font());
  EXPECT_EQ(rows[26], "    LURAK - moonlit hills") << Join(rows);
  EXPECT_EQ(rows[30].substr(0, 22), "          Press a key.") << Join(rows);
}

// BASIC's LOAD looks at no key while it reads: RUN waits behind it.
TEST_F(TypedText, RunTypedBeforeBasicsLoadRunsTheProgramLoaded) {
  const std::vector<std::string> rows =
      RunForText({"--tape", Path("demo.tap").string(), "--type", "load \"sketch\"\\nrun\\n", "--cycles", "200000000"});
  EXPECT_EQ(rows[1].substr(18), "LURAK BASIC") << Join(rows);
  EXPECT_EQ(rows[30].substr(10, 11), "PRESS A KEY") << Join(rows);
}

// A program INPUTs 120 lines A1 to A120 and counts those that did not
// arrive as typed: a shifted letter followed by digits must not shift them.
TEST_F(TypedText, HundredAndTwentyLinesTypedIntoInputArriveAsTyped) {
  std::string text =
      "10 W=0\\n20 FOR I=1 TO 120\\n30 INPUT \"LINE\";A$\\n"
      "40 IF A$<>\"A\"+STR$(I) THEN W=W+1:PRINT \"BAD \";A$\\n50 NEXT I\\n60 PRINT \"WRONG\";W\\nRUN\\n";
  for (int i = 1; i <= 120; ++i) text.append("A").append(std::to_string(i)).append("\\n");
  const std::vector<std::string> rows = RunForText({"--cycles", "400000000", "--type", text});
  EXPECT_EQ(rows[29], "WRONG0") << Join(rows);
  EXPECT_EQ(rows[28], "LINE? A120") << Join(rows);
}

TEST_F(TypedText, CharacterWithoutAKeyIsSkippedWithAWarning) {
  const std::vector<std::string> rows = RunForText({"--cycles", "4000000", "--type",
                                                    "a\x01"
                                                    "b\xC3\xA9"
                                                    "c"});
  EXPECT_EQ(rows[5], "abc") << Join(rows);
  const Result r = Run({"--cycles", "4000000", "--type", "a\tb"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("no key types the character U+0009, skipped"), std::string::npos) << r.err;
}

// Ends the run a few slices after the typing queue has emptied, and notes
// the slices from the first typed key to the queue's end.
class PasteHost : public HeadlessHost {
 public:
  void ProcessMessages() override {
    ++slice;
    if (!first && std::any_of(m->KeyState.begin(), m->KeyState.end(), [](uint8_t k) { return k != 0; })) first = slice;
    if (first && !last && m->Typing.Empty()) last = slice;
    if ((last && slice > last + 100) || slice > limit) {
      // Stop clears the screen: what it showed is kept.
      screen.assign(m->Memory.begin() + ScreenStart, m->Memory.begin() + ScreenStart + 0x2000);
      m->RunState = ReqStop;
    }
  }
  std::vector<uint8_t> screen;
  Machine* m = nullptr;
  uint64_t slice = 0, first = 0, last = 0, limit = 0;
};

// 5,000 characters at the monitor's prompt: E lines that store bytes, in
// either case. Each must arrive, in order: memory holds every byte.
TEST_F(TypedText, FiveThousandCharacterPasteArrivesWholeAtTheReadingPace) {
  std::string text = "mon\n";
  std::vector<uint8_t> want;
  uint16_t address = 0x1000;
  auto line = [&](int bytes, int spaces) {
    char head[16];
    std::snprintf(head, sizeof head, want.size() % 2 ? "e %04x" : "E %04X", address);
    text += head;
    for (int i = 0; i < bytes; ++i) {
      const uint8_t b = static_cast<uint8_t>(want.size() * 37 + 11);
      char hex[8];
      std::snprintf(hex, sizeof hex, i % 2 ? " %02x" : " %02X", b);
      text += hex;
      want.push_back(b);
    }
    text += std::string(static_cast<size_t>(spaces), ' ') + '\n';
    address = static_cast<uint16_t>(address + bytes);
  };
  while (text.size() + 28 <= 5000) line(7, 0);                // 28 characters a line
  const int rest = static_cast<int>(5000 - text.size()) - 7;  // "E addr" and Return
  line(rest / 3, rest % 3);
  ASSERT_EQ(text.size(), 5000u);

  PasteHost host;
  Machine machine(dir_.Path(), host);
  host.m = &machine;
  FormCreate(machine);
  ASSERT_TRUE(host.errors.empty()) << host.errors.front();
  machine.Config.uspori = 0;
  host.limit = 3 * 5000 * 2;
  ASSERT_EQ(machine.Typing.Add(text), U"");
  lurak::Run(machine);
  ASSERT_NE(host.last, 0u) << machine.Typing.Remaining() << " characters left";
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(machine.Memory[0x1000 + i], want[i]) << "byte " << i << " of " << want.size() << "\n"
                                                   << Join(ScreenText(host.screen, Font()));
  EXPECT_EQ(machine.Memory[0x1000 + want.size()], 0xFF);  // nothing beyond

  // The ROM reads each key in three slices at the least: two held, one up.
  const uint64_t slices = host.last - host.first + 1;
  const double over = 100.0 * (static_cast<double>(slices) / (3.0 * 5000) - 1.0);
  std::printf("5000 characters typed in %" PRIu64
              " slices (%.1f ms emulated); the ROM's own reading needs %d: %.2f%% more\n",
              slices, static_cast<double>(slices) * 20.0, 3 * 5000, over);
}

}  // namespace
}  // namespace lurak::romtest
