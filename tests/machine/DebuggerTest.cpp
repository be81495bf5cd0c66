// SPDX-License-Identifier: MIT
// The debugger in the library: the disassembly of every addressing mode,
// symbols, and breakpoints, watchpoints and steps through the real run
// control (Run, the slice hook and the pause between two instructions).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "cpu/Cpu6502.h"
#include "cpu/FlatBus.h"
#include "debug/DebugBus.h"
#include "debug/Debugger.h"
#include "debug/Disassembler.h"
#include "debug/Symbols.h"
#include "machine/Bus.h"
#include "machine/RunControl.h"
#include "media/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

using test::FakeHost;

// ---- disassembly -------------------------------------------------------------

struct DisCase {
  std::vector<uint8_t> bytes;  // at 0x1000
  uint8_t x, y;
  const char* text;  // InstructionText with no symbols
  const char* bytesText;
};

class Disassembly : public ::testing::TestWithParam<DisCase> {};

TEST_P(Disassembly, ShowsTheModeAndResolvesTheEffectiveAddress) {
  const DisCase& c = GetParam();
  static MemoryArray memory;
  memory.fill(0);
  // Pointers for the indirect modes: at 0x0040 (0x2345), across the end of
  // page zero at 0x00FF/0x0100 (0x3456), and for JMP at 0x12FF/0x1300.
  memory[0x40] = 0x45;
  memory[0x41] = 0x23;
  memory[0xFF] = 0x56;
  memory[0x100] = 0x34;
  memory[0x00] = 0x99;  // where a wrapping pointer would wrongly look
  memory[0x12FF] = 0x78;
  memory[0x1300] = 0x56;
  memory[0x1200] = 0x11;
  for (size_t i = 0; i < c.bytes.size(); ++i) memory[0x1000 + i] = c.bytes[i];
  CpuState regs{};
  regs.X = c.x;
  regs.Y = c.y;
  const Instruction in = Disassemble(memory, 0x1000, nullptr, &regs);
  EXPECT_EQ(InstructionText(in, nullptr), c.text);
  EXPECT_EQ(BytesText(in), c.bytesText);
  EXPECT_EQ(in.length, c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, Disassembly,
    ::testing::Values(
        DisCase{{0x18}, 0, 0, "CLC", "18      "},                                     // implied
        DisCase{{0x0A}, 0, 0, "ASL A", "0A      "},                                   // accumulator
        DisCase{{0xA9, 0x0F}, 0, 0, "LDA #$0F", "A9 0F   "},                          // immediate
        DisCase{{0xA5, 0x40}, 0, 0, "LDA $40", "A5 40   "},                           // zero page
        DisCase{{0xB5, 0xF0}, 0x20, 0, "LDA $F0,X        =$0010", "B5 F0   "},        // zp,X wraps in page zero
        DisCase{{0xB6, 0x10}, 0, 0x05, "LDX $10,Y        =$0015", "B6 10   "},        // zp,Y
        DisCase{{0xAD, 0x34, 0x12}, 0, 0, "LDA $1234", "AD 34 12"},                   // absolute
        DisCase{{0x20, 0x00, 0xC0}, 0, 0, "JSR $C000", "20 00 C0"},                   // absolute (JSR)
        DisCase{{0xBD, 0xFF, 0xFF}, 0x02, 0, "LDA $FFFF,X      =$0001", "BD FF FF"},  // abs,X wraps at 64K
        DisCase{{0x99, 0x00, 0x20}, 0, 0x30, "STA $2000,Y      =$2030", "99 00 20"},
        DisCase{{0xA1, 0x3F}, 0x01, 0, "LDA ($3F,X)      =$2345", "A1 3F   "},     // (zp,X)
        DisCase{{0x81, 0xFE}, 0x01, 0, "STA ($FE,X)      =$3456", "81 FE   "},     // pointer at 00FF/0100
        DisCase{{0xB1, 0x40}, 0, 0x10, "LDA ($40),Y      =$2355", "B1 40   "},     // (zp),Y
        DisCase{{0xB1, 0xFF}, 0, 0x01, "LDA ($FF),Y      =$3457", "B1 FF   "},     // pointer at 00FF/0100
        DisCase{{0xD0, 0x05}, 0, 0, "BNE $1007", "D0 05   "},                      // relative, forward
        DisCase{{0x10, 0xFE}, 0, 0, "BPL $1000", "10 FE   "},                      // relative, onto itself
        DisCase{{0x30, 0x80}, 0, 0, "BMI $0F82", "30 80   "},                      // relative, farthest back
        DisCase{{0x6C, 0x40, 0x00}, 0, 0, "JMP ($0040)      =$2345", "6C 40 00"},  // indirect
        DisCase{{0x6C, 0xFF, 0x12}, 0, 0, "JMP ($12FF)      =$5678", "6C FF 12"},  // indirect across a page
        DisCase{{0xEA}, 0, 0, "NOP", "EA      "},
        DisCase{{0x02}, 0, 0, "???", "02      "},  // undefined: a one-byte no-operation here
        DisCase{{0xFF}, 0, 0, "???", "FF      "}, DisCase{{0x00}, 0, 0, "BRK", "00      "}));

// The lengths are those the core steps over: every opcode that does not
// jump moves PC by its length.
TEST(Disassembler, LengthsAreWhatTheCoreExecutes) {
  for (unsigned op = 0; op < 256; ++op) {
    const Operation o = OpTable[op].Op;
    const AddrMode mode = OpTable[op].Mode;
    if (mode == AddrMode::Rel || o == Operation::Jmp || o == Operation::Jsr || o == Operation::Rts ||
        o == Operation::Rti || o == Operation::Brk)
      continue;
    FlatBus::Memory.fill(0);
    FlatBus::Memory[0x3000] = static_cast<uint8_t>(op);
    CpuState s{};
    s.Period = 1000;
    s.Budget = 1000;
    s.S = 0xFF;
    s.P = Flag5;
    s.PC = 0x3000;
    CpuStep<FlatBus>(s);
    const Instruction in = Disassemble(FlatBus::Memory, 0x3000);
    EXPECT_EQ(s.PC, 0x3000 + in.length) << "opcode " << op;
    EXPECT_EQ(in.text.substr(0, 3), Mnemonic(o)) << "opcode " << op;
  }
}

TEST(Disassembler, ShowsNamesForOperandsAndEffectiveAddresses) {
  static MemoryArray memory;
  memory.fill(0);
  Symbols sym;
  sym.Parse("al 000040 .ptr\nal 00C000 .print\n2355 buffer\n1007 loop\n");
  memory[0x40] = 0x45;
  memory[0x41] = 0x23;
  auto text = [&](std::vector<uint8_t> bytes, uint8_t y = 0) {
    for (size_t i = 0; i < bytes.size(); ++i) memory[0x1000 + i] = bytes[i];
    CpuState regs{};
    regs.Y = y;
    return InstructionText(Disassemble(memory, 0x1000, &sym, &regs), &sym);
  };
  EXPECT_EQ(text({0x20, 0x00, 0xC0}), "JSR print");
  EXPECT_EQ(text({0xA5, 0x40}), "LDA ptr");
  EXPECT_EQ(text({0xB1, 0x40}, 0x10), "LDA (ptr),Y      =buffer");
  EXPECT_EQ(text({0xD0, 0x05}), "BNE loop");
  EXPECT_EQ(text({0xAD, 0x01, 0xC0}), "LDA $C001");
}

// ---- symbols ---------------------------------------------------------------------

TEST(Symbols, ReadsLd65AndPlainListsAndTakesNamesWhereAddressesGo) {
  Symbols s;
  s.Parse(
      "al 00C000 .reset\r\nal 00C003 .main\n\n; a comment\n# another\nC010 loop\n$0200 buffer\n0x0300 other\n"
      "al 00C000 .start\n");
  EXPECT_EQ(s.Size(), 6u);
  ASSERT_NE(s.NameOf(0xC000), nullptr);
  EXPECT_EQ(*s.NameOf(0xC000), "reset");  // the first name is shown
  EXPECT_EQ(s.Find("start"), 0xC000);     // every name is taken
  EXPECT_EQ(s.Find(".main"), 0xC003);
  EXPECT_EQ(s.ParseAddress("loop"), 0xC010);
  EXPECT_EQ(s.ParseAddress("buffer"), 0x0200);
  EXPECT_EQ(s.ParseAddress("0x0300"), 0x0300);
  EXPECT_EQ(s.ParseAddress("$87ff"), 0x87FF);
  EXPECT_EQ(s.ParseAddress("FFFF"), 0xFFFF);
  EXPECT_EQ(s.ParseAddress("10000"), std::nullopt);
  EXPECT_EQ(s.ParseAddress("nowhere"), std::nullopt);
  EXPECT_EQ(s.ParseAddress(""), std::nullopt);
  EXPECT_EQ(s.NameOf(0x1234), nullptr);
}

TEST(Symbols, AWrongLineIsRefusedWithItsNumberAndAddsNothing) {
  for (const char* bad : {"al 010000 .toolarge\n", "C000\n", "C000 a b\n", "XYZ name\n", "al 00C000 .bad\x1b\n",
                          "12345 five\n", "al 00C000 ..twodots\n", "C000 ..twodots\n"}) {
    Symbols s;
    EXPECT_THROW(s.Parse(std::string("C000 fine\n") + bad), SymbolFileError) << bad;
  }
  try {
    Symbols s;
    s.Parse("C000 fine\n\nnot a label line\n");
    FAIL();
  } catch (const SymbolFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("line 3:", 0), 0u) << e.what();
  }
  test::TempDir dir;
  const std::string path = dir.Path() + "/bad.lbl";
  test::WriteText(path, "C000 fine\nwrong\n");
  Symbols s;
  EXPECT_THROW(s.Load(path), SymbolFileError);
  EXPECT_TRUE(s.Empty());
  EXPECT_THROW(s.Load(dir.Path() + "/missing.lbl"), IoError);
}

// ---- through the run control -----------------------------------------------------

// A host that answers each debugger stop with the next scripted action.
class DebugHost : public FakeHost {
 public:
  void DebuggerStopped() override {
    stops.push_back(machine->Debug.lastStop);
    pcs.push_back(machine->Cpu.PC);
    cycles.push_back(machine->Debug.cyclesSinceStop);
    machine->Debug.cyclesSinceStop = 0;
    toolbarAtStop.push_back(toolbarRunning);
    if (script.empty()) {
      Stop(*machine);
      return;
    }
    auto next = script.front();
    script.erase(script.begin());
    next();
  }
  Machine* machine = nullptr;
  std::vector<std::function<void()>> script;
  std::vector<StopInfo> stops;
  std::vector<uint16_t> pcs;
  std::vector<uint64_t> cycles;
  std::vector<bool> toolbarAtStop;
};

// 0200 LDX #0 / 0202 JSR 0210 / 0205 INX / 0206 JMP 0202
// 0210 STA $0500 / 0213 JSR 0220 / 0216 RTS / 0220 NOP / 0221 RTS
void LoadSubroutines(Machine& m) {
  test::LoadProgram(m, {0xA2, 0x00, 0x20, 0x10, 0x02, 0xE8, 0x4C, 0x02, 0x02});
  const uint8_t sub[] = {0x8D, 0x00, 0x05, 0x20, 0x20, 0x02, 0x60};
  std::copy(std::begin(sub), std::end(sub), m.Memory.begin() + 0x0210);
  m.Memory[0x0220] = 0xEA;
  m.Memory[0x0221] = 0x60;
  m.Config.uspori = 0;
  m.PacingOn = 0;
}

TEST(DebugRun, BreakpointThenStepIntoOverOutAndRunToEachWithItsCycles) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  m.Debug.SetBreakpoint(0x0210, true);
  Debugger& d = m.Debug;
  host.script = {
      [&] { d.Resume(StepMode::Into); },           // STA: 4 cycles, to 0213
      [&] { d.Resume(StepMode::Into); },           // JSR: 6, into 0220
      [&] { d.Resume(StepMode::Out); },            // NOP, RTS: 8, back at 0216
      [&] { d.Resume(StepMode::Over); },           // RTS (no JSR): one step, 6, to 0205
      [&] { d.Resume(StepMode::RunTo, 0x0202); },  // INX, JMP: 5
      [&] { d.Resume(StepMode::Over); },           // JSR ... return: up to 0205 past the breakpoint? no: it stops there
      [&] { d.Resume(StepMode::None); },           // on to the breakpoint
  };
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 8u);
  const std::vector<uint16_t> pcs = {0x0210, 0x0213, 0x0220, 0x0216, 0x0205, 0x0202, 0x0210, 0x0210};
  EXPECT_EQ(host.pcs, pcs);
  EXPECT_EQ(host.stops[0].reason, StopReason::Breakpoint);
  EXPECT_EQ(host.stops[0].pc, 0x0210);
  EXPECT_EQ(host.cycles[0], 2u + 6u);  // LDX, JSR
  // The last: STA, JSR, NOP, RTS, RTS, INX, JMP, JSR.
  const std::vector<uint64_t> cycles = {8, 4, 6, 8, 6, 5, 6, 35};
  EXPECT_EQ(host.cycles, cycles);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(host.stops[i].reason, StopReason::Step) << i;
  // Stepping over the JSR at 0202 ran into the breakpoint inside it.
  EXPECT_EQ(host.stops[6].reason, StopReason::Breakpoint);
  EXPECT_EQ(host.stops[7].reason, StopReason::Breakpoint);
  EXPECT_EQ(m.Cpu.X, 2);
  // Paused, the machine was still running as the toolbar shows; the
  // script's end stopped it.
  for (bool running : host.toolbarAtStop) EXPECT_TRUE(running);
  EXPECT_EQ(m.RunState, ReqStop);
}

TEST(DebugRun, ABreakpointAtTheResetAddressStopsBeforeTheFirstInstruction) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  m.Debug.SetBreakpoint(0x0200, true);
  m.Debug.SetBreakpoint(0x0202, true);
  // Continuing passes the breakpoint it stands at, once.
  host.script = {[&] { m.Debug.Resume(StepMode::None); }, [&] { m.Debug.Resume(StepMode::None); }};
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 3u);
  const std::vector<uint16_t> pcs = {0x0200, 0x0202, 0x0202};
  EXPECT_EQ(host.pcs, pcs);
  // JSR, STA, JSR, NOP, RTS, RTS, INX, JMP.
  const std::vector<uint64_t> cycles = {0, 2, 6 + 4 + 6 + 2 + 6 + 6 + 2 + 3};
  EXPECT_EQ(host.cycles, cycles);
}

TEST(DebugRun, StepOverRunsASubroutineToItsReturn) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  m.Debug.SetBreakpoint(0x0202, true);
  host.script = {[&] { m.Debug.Resume(StepMode::Over); }};
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 2u);
  EXPECT_EQ(host.pcs[1], 0x0205);
  EXPECT_EQ(host.stops[1].reason, StopReason::Step);
  EXPECT_EQ(host.cycles[1], 6u + 4u + 6u + 2u + 6u + 6u);  // JSR, STA, JSR, NOP, RTS, RTS
}

TEST(DebugRun, StepOutPassesTheReturnsOfDeeperCalls) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  // At 0213, the JSR inside the subroutine: out runs the inner call and its
  // RTS, and ends after the subroutine's own RTS.
  m.Debug.SetBreakpoint(0x0213, true);
  host.script = {[&] { m.Debug.Resume(StepMode::Out); }};
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 2u);
  EXPECT_EQ(host.pcs[1], 0x0205);
  EXPECT_EQ(host.cycles[1], 6u + 2u + 6u + 6u);
}

TEST(DebugRun, AWatchedWritePausesAfterTheInstructionThatMadeIt) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  m.Debug.AddWatch({0x0500, 0x0500, false, true});
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 1u);
  const StopInfo& s = host.stops[0];
  EXPECT_EQ(s.reason, StopReason::WatchWrite);
  EXPECT_EQ(s.pc, 0x0210);
  EXPECT_EQ(s.address, 0x0500);
  EXPECT_EQ(s.value, 0x00);
  EXPECT_EQ(host.pcs[0], 0x0213);
  EXPECT_EQ(StopText(s, nullptr), "write of 00 at 0500 by the instruction at 0210");
}

TEST(DebugRun, WatchedReadsSeeTheTapeInputButNotFetchesOrPulls) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  // 0200 JSR 0210 / 0203 JMP 0200; 0210 NOP / 0211 RTS: only fetches, pulls
  // and pushes; the reads of code and stack are no data reads.
  test::LoadProgram(m, {0x20, 0x10, 0x02, 0x4C, 0x00, 0x02});
  m.Memory[0x0210] = 0xEA;
  m.Memory[0x0211] = 0x60;
  m.Config.uspori = 0;
  m.PacingOn = 0;
  m.Debug.AddWatch({0x0100, 0x02FF, true, false});
  int slices = 0;
  host.onMessages = [&] {
    if (++slices == 3) {
      // Now a read of the tape input.
      m.Memory[0x0203] = 0xAD;
      m.Memory[0x0204] = 0xFF;
      m.Memory[0x0205] = 0x87;
      m.Debug.AddWatch({0x87FF, 0x87FF, true, false});
    }
  };
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0].reason, StopReason::WatchRead);
  EXPECT_EQ(host.stops[0].address, 0x87FF);
  EXPECT_EQ(host.stops[0].pc, 0x0203);
  EXPECT_GE(slices, 3);
}

TEST(DebugRun, TheCoreSwitchesAtSliceEndsAndAPauseKeepsScreenAndSound) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  int slices = 0;
  std::vector<bool> inDebug;
  host.onMessages = [&] {
    inDebug.push_back(m.Debug.inDebugCore);
    ++slices;
    if (slices == 2) m.Debug.SetBreakpoint(0x0220, true);
    if (slices == 4) m.Debug.ClearAll();
    if (slices == 5) Stop(m);
  };
  host.script = {[&] {
    // Paused: the screen is as it was, the sound not closed.
    EXPECT_EQ(m.Memory[ScreenStart + 5], 0x5A);
    EXPECT_EQ(m.RunState, ReqNone);
    // One the program never reaches keeps the debugging core.
    m.Debug.SetBreakpoint(0x0220, false);
    m.Debug.SetBreakpoint(0x0300, true);
    m.Debug.Resume(StepMode::None);
  }};
  m.Memory[ScreenStart + 5] = 0x5A;
  host.log.clear();
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0].reason, StopReason::Breakpoint);
  // The normal core until the slice end where the breakpoint was set, the
  // debugging one after it until the slice end where all was cleared.
  const std::vector<bool> want = {false, false, true, true, false};
  EXPECT_EQ(inDebug, want);
  const auto closeAt = std::find(host.log.begin(), host.log.end(), "close");
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "close"), 1);  // only Stop's
  EXPECT_NE(closeAt, host.log.end());
}

TEST(DebugRun, APauseAskedForWhileRunningStopsAtTheNextSliceEnd) {
  DebugHost host;
  Machine m(".", host);
  host.machine = &m;
  LoadSubroutines(m);
  int slices = 0;
  host.onMessages = [&] {
    if (++slices == 2) m.Debug.Command(StepMode::Pause);
  };
  lurak::Run(m);
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0].reason, StopReason::Pause);
  EXPECT_EQ(slices, 2);
}

}  // namespace
}  // namespace lurak
