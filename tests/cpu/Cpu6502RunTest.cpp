// SPDX-License-Identifier: MIT
// The run loop: budget arithmetic, slice ends, requests, the interrupt entry
// and the delayed interrupt after CLI and PLP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"
#include "tests/cpu/CpuTestBus.h"

namespace lurak::test {
namespace {

using ::testing::StartsWith;

class Cpu6502Run : public ::testing::Test {
 protected:
  void SetUp() override {
    Rec.Reset();
    slices.clear();
    writeBudgets.clear();
    s = StartState();
    // NOPs everywhere unless a test places code.
    Rec.Memory.fill(0xEA);
    Rec.OnSlice = [this] { slices.push_back(s); };
    Rec.OnWrite = [this](uint16_t, uint8_t) { writeBudgets.push_back(s.Budget); };
  }
  void Place(const std::string& text) { ApplyState(text, s, Rec.Memory); }
  // The log from the first slice hook call on.
  std::string LogAfterFirstSlice() const {
    std::vector<Access> tail;
    bool seen = false;
    for (const Access& a : Rec.Log) {
      if (a.Hook == 'S' && !seen) {
        seen = true;
        continue;
      }
      if (seen) tail.push_back(a);
    }
    return ToString(tail);
  }

  // What the logged run cost where every instruction takes 2 cycles a
  // fetch (CLI, NOP, PLP) and every entry 7 (three pushes).
  int64_t LoggedCost() const {
    int64_t fetches = 0, pushes = 0;
    for (const Access& a : Rec.Log) {
      fetches += a.Hook == 'F';
      pushes += a.Hook == 'W';
    }
    return 2 * fetches + 7 * (pushes / 3);
  }

  CpuState s;
  std::vector<CpuState> slices;       // the record as the slice hook saw it
  std::vector<int32_t> writeBudgets;  // Budget as each BusWrite saw it
};

TEST_F(Cpu6502Run, SliceEndsAfterTheInstructionThatUsesUpTheBudget) {
  s.Budget = 3;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1002);
  EXPECT_EQ(ToString(Rec.Log), "F1000:EA F1001:EA S");
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].Budget, -1);
  EXPECT_EQ(slices[0].PC, 0x1002);
  // The refill replaces the budget: the overshoot is not carried.
  EXPECT_EQ(s.Budget, 20000);
}

TEST_F(Cpu6502Run, BudgetOfExactlyZeroEndsTheSlice) {
  s.Budget = 2;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1001);
  EXPECT_EQ(ToString(Rec.Log), "F1000:EA S");
  EXPECT_EQ(slices.at(0).Budget, 0);
}

TEST_F(Cpu6502Run, StopReturnsTheNextInstructionsAddress) {
  Place("1000=AD,00,30");  // LDA abs, 4 cycles
  s.Budget = 1;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1003);
  EXPECT_EQ(ToString(Rec.Log), "F1000:AD F1001:00 F1002:30 R3000:EA S");
  EXPECT_EQ(slices.at(0).Budget, -3);
}

TEST_F(Cpu6502Run, StepAlsoEndsTheSlice) {
  s.Budget = 2;
  Rec.Requests = {ReqNone};
  EXPECT_FALSE(CpuStep<RecordingBus>(s));
  EXPECT_EQ(Rec.Slices, 1);
  EXPECT_EQ(s.Budget, 20000);
  s.Budget = 3;
  EXPECT_FALSE(CpuStep<RecordingBus>(s));
  EXPECT_EQ(Rec.Slices, 1);
  s.Budget = 1;
  EXPECT_TRUE(CpuStep<RecordingBus>(s));  // requests ran out: ReqStop
  EXPECT_EQ(s.PC, 0x1003);
}

TEST_F(Cpu6502Run, RequestsWithoutEffectContinue) {
  for (uint8_t request : {ReqNone, uint8_t{4}, uint8_t{5}, uint8_t{0xFF}}) {
    SetUp();
    s.Period = 4;
    s.Budget = 2;
    Rec.Requests = {request};
    EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1003) << int(request);
    EXPECT_EQ(ToString(Rec.Log), "F1000:EA S F1001:EA F1002:EA S") << int(request);
  }
}

TEST_F(Cpu6502Run, IrqRefusedWhileIIsSetAndForgotten) {
  s.P = 0x24;
  s.Period = 4;
  s.Budget = 2;
  Rec.Requests = {ReqIrq, ReqNone};
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1005);
  EXPECT_EQ(ToString(Rec.Log), "F1000:EA S F1001:EA F1002:EA S F1003:EA F1004:EA S");
  EXPECT_EQ(s.P, 0x24);
}

TEST_F(Cpu6502Run, NmiAtSliceEndIsTakenWithISet) {
  Place("P=3C FFFA=00,20 2000=8D,00,30,4C,03,20");  // B, D and I set; STA abs; JMP *
  s.Budget = 2;
  Rec.Requests = {ReqNmi};
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x2003);
  EXPECT_THAT(LogAfterFirstSlice(),
              StartsWith("W01FF:10 W01FE:01 W01FD:2C RFFFA:00 RFFFB:20 F2000:8D F2001:00 F2002:30 W3000"));
  // Entry costs 7 after the refill; the STA then sees its own 4 charged too.
  EXPECT_EQ(writeBudgets.at(3), 20000 - 7 - 4);
  EXPECT_EQ(s.P, 0x34);  // D clear, I still set, B as it was
  EXPECT_EQ(s.S, 0xFC);
}

TEST_F(Cpu6502Run, IrqAtSliceEndWithIClear) {
  Place("P=29 FFFE=00,20 2000=8D,00,30,4C,03,20");
  s.Budget = 2;
  Rec.Requests = {ReqIrq};
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x2003);
  EXPECT_THAT(LogAfterFirstSlice(), StartsWith("W01FF:10 W01FE:01 W01FD:29 RFFFE:00 RFFFF:20"));
  EXPECT_EQ(writeBudgets.at(3), 20000 - 7 - 4);
  EXPECT_EQ(s.P, 0x25);
}

// The interrupt entry costs 7 cycles, charged before its pushes and vector
// reads, wherever the request comes from.
struct EntryCase {
  const char* name;
  const char* setup;
  uint8_t request;  // from the slice hook, or waiting in PendingInt
  bool delayed;     // delivered after CLI's one-instruction delay
  int32_t charged;  // Budget as the entry's accesses see it
};

const EntryCase EntryCases[] = {
    {"IrqAtASliceEnd", "P=20 B=2", ReqIrq, false, 20000 - 7},
    {"NmiAtASliceEnd", "P=24 B=2", ReqNmi, false, 20000 - 7},
    // CLI leaves 998, the NOP of the delay costs 2.
    {"IrqAfterCli", "P=24 1000=58", ReqIrq, true, 998 - 2 - 7},
    {"NmiAfterCli", "P=24 1000=58", ReqNmi, true, 998 - 2 - 7},
};

TEST_F(Cpu6502Run, TheInterruptEntryIsChargedBeforeItsAccesses) {
  for (const EntryCase& c : EntryCases) {
    SetUp();
    Place(c.setup);
    Place("FFFA=00,20 FFFE=00,20 2000=4C,00,20");
    if (c.delayed) {
      s.PendingInt = c.request;
    } else {
      Rec.Requests = {c.request};
    }
    std::vector<int32_t> entry;  // Budget at the accesses of the entry
    Rec.OnAccess = [&](char hook) {
      if (hook != 'F' && s.PC != 0x2000) entry.push_back(s.Budget);
    };
    CpuRun<RecordingBus>(s);
    ASSERT_EQ(entry.size(), 5u) << c.name;  // three pushes, two vector reads
    for (int32_t b : entry) EXPECT_EQ(b, c.charged) << c.name;
  }
}

TEST_F(Cpu6502Run, CliWithoutPendingRequestOnlyClearsI) {
  Place("P=24 1000=58");
  s.Budget = 4;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1002);
  EXPECT_EQ(ToString(Rec.Log), "F1000:58 F1001:EA S");
  EXPECT_EQ(slices.at(0).Budget, 0);
  EXPECT_EQ(slices.at(0).CliPending, 0);
  EXPECT_EQ(s.P, 0x20);
}

// CLI arms only when it clears a set I.
TEST_F(Cpu6502Run, CliWithIAlreadyClearDoesNotArm) {
  Place("P=20 1000=58");
  s.PendingInt = ReqIrq;
  s.Budget = 4;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1002);
  EXPECT_EQ(ToString(Rec.Log), "F1000:58 F1001:EA S");
  EXPECT_EQ(slices.at(0).CliPending, 0);
  EXPECT_EQ(slices.at(0).Budget, 0);
}

// CLI with an IRQ waiting: exactly one more instruction, then the IRQ, with
// the budget continuing from the value saved at the CLI.
TEST_F(Cpu6502Run, CliDeliversPendingIrqAfterOneInstruction) {
  Place("P=24 1000=58,8D,00,30 FFFE=00,20 2000=8D,01,30,4C,03,20");
  s.PendingInt = ReqIrq;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x2003);
  EXPECT_THAT(ToString(Rec.Log),
              StartsWith("F1000:58 F1001:8D F1002:00 F1003:30 W3000:00 W01FF:10 W01FE:04 W01FD:20 RFFFE:00 "
                         "RFFFF:20 F2000:8D F2001:01 F2002:30 W3001:00"));
  // CLI saved 998; the STA during the delay sees the budget at 1 - 4.
  EXPECT_EQ(writeBudgets.at(0), -3);
  // Restored: 998 - 4, then the entry's 7, then this STA's 4.
  EXPECT_EQ(writeBudgets.at(4), 998 - 4 - 7 - 4);
  EXPECT_EQ(Rec.Slices, 1);                    // only the ordinary slice end much later
  EXPECT_EQ(slices.at(0).PendingInt, ReqIrq);  // delivering does not clear it
  EXPECT_EQ(slices.at(0).CliPending, 0);
  EXPECT_EQ(slices.at(0).SavedBudget, 998);
}

// The IRQ handler clears I again with CLI: the same request comes again.
TEST_F(Cpu6502Run, PendingRequestIsDeliveredAgainAfterEveryCli) {
  Place("P=24 1000=58 FFFE=00,20 2000=E6,10,58,EA,4C,00,20 0010=00");
  s.PendingInt = ReqIrq;
  s.Budget = 200;
  CpuRun<RecordingBus>(s);
  // Each round: INC 5, CLI 2, NOP 2, entry 7 = 16 cycles.
  EXPECT_GE(Rec.Memory[0x10], 10);
  EXPECT_EQ(Rec.Slices, 1);
}

TEST_F(Cpu6502Run, PlpClearingIArmsTheDelay) {
  Place("P=24 S=FE 01FF=20 1000=28,EA,EA FFFA=00,20 2000=4C,00,20");
  s.PendingInt = ReqNmi;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x2000);
  EXPECT_THAT(ToString(Rec.Log), StartsWith("F1000:28 F01FF:20 F1001:EA W01FF:10 W01FE:02 W01FD:20 RFFFA:00 RFFFB:20"));
}

TEST_F(Cpu6502Run, PlpArmsOnlyWhenItTurnsIFromOneToZero) {
  // I stays set; I was already clear; no request waiting.
  for (const char* setup : {"P=24 S=FE 01FF=24", "P=20 S=FE 01FF=20"}) {
    SetUp();
    Place(setup);
    Place("1000=28");
    s.PendingInt = ReqIrq;
    s.Budget = 10;
    CpuRun<RecordingBus>(s);
    EXPECT_EQ(slices.at(0).CliPending, 0) << setup;
    EXPECT_EQ(ToString(Rec.Log).find('W'), std::string::npos) << setup;
  }
  SetUp();
  Place("P=24 S=FE 01FF=20 1000=28");
  s.Budget = 10;
  CpuRun<RecordingBus>(s);
  EXPECT_EQ(ToString(Rec.Log).find('W'), std::string::npos);
  EXPECT_EQ(slices.at(0).PC, 0x1004);
}

TEST_F(Cpu6502Run, RtiNeverArmsTheDelay) {
  Place("P=24 S=FC 01FD=20,00,11 1000=40");
  s.PendingInt = ReqIrq;
  s.Budget = 10;
  CpuRun<RecordingBus>(s);
  EXPECT_EQ(ToString(Rec.Log), "F1000:40 F01FD:20 F01FE:00 F01FF:11 F1100:EA F1101:EA S");
  EXPECT_EQ(slices.at(0).P, 0x20);
}

TEST_F(Cpu6502Run, PendingStopEndsTheRunAfterTheDelay) {
  Place("P=24 1000=58");
  s.PendingInt = ReqStop;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1002);
  EXPECT_EQ(ToString(Rec.Log), "F1000:58 F1001:EA");
  EXPECT_EQ(Rec.Slices, 0);
  EXPECT_EQ(s.Budget, 998 - 2);
}

// A restored budget at zero or below ends the slice after one more
// instruction in the ordinary way.
TEST_F(Cpu6502Run, RestoredBudgetUsedUpEndsTheNextSlice) {
  Place("P=24 1000=58");
  s.PendingInt = 5;  // a code without effect
  s.Budget = 3;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1003);
  EXPECT_EQ(ToString(Rec.Log), "F1000:58 F1001:EA F1002:EA S");
  EXPECT_EQ(slices.at(0).Budget, 1 - 2 - 2);
}

// A loaded record may carry any saved budget; the run stays defined. One
// this low says the slice was over before the delay began: it ends with
// the delay.
TEST_F(Cpu6502Run, ExtremeSavedBudgetFromALoadedRecord) {
  s.CliPending = 1;
  s.SavedBudget = INT32_MIN;
  s.PendingInt = 5;
  s.Budget = 2;
  EXPECT_EQ(CpuRun<RecordingBus>(s), 0x1001);
  EXPECT_EQ(ToString(Rec.Log), "F1000:EA S");
  EXPECT_LT(slices.at(0).Budget, 0);
}

// A hostile record's huge saved budget is held to one slice, so the next
// slice end (where Stop is heard) comes after Period cycles, not billions.
TEST_F(Cpu6502Run, HugeSavedBudgetIsHeldToOneSlice) {
  s.Period = 100;
  s.CliPending = 1;
  s.SavedBudget = INT32_MAX;
  s.PendingInt = 5;
  s.Budget = 2;
  CpuRun<RecordingBus>(s);
  size_t before = 0;
  while (before < Rec.Log.size() && Rec.Log[before].Hook != 'S') ++before;
  ASSERT_LT(before, Rec.Log.size()) << "no slice end";
  // One NOP ends the delay, then Period / 2 NOPs use up the held budget.
  EXPECT_EQ(before, 1u + 50u);
}

// A bus that watches the budget is told of every move that is not a
// charge, so that the cycles run add up exactly: Budget at the start, minus
// Budget at the slice end, plus the moves, is what the instructions and the
// interrupt entries cost. Here every instruction is a 2-cycle CLI or NOP
// (one fetch each) and every entry costs 7 (three pushes).
struct JumpRecordingBus : RecordingBus {
  static inline int64_t Jumps = 0;
  static void BudgetJump(int32_t from, int32_t to) { Jumps += int64_t{to} - from; }
};
static_assert(WatchesBudget<JumpRecordingBus>);
static_assert(!WatchesBudget<RecordingBus>);

struct JumpCase {
  const char* name;
  const char* setup;
  uint8_t pendingInt;
  uint8_t cliPending;
  int32_t savedBudget;
};

const JumpCase JumpCases[] = {
    {"CliArmsAndRestores", "P=24 1000=58", ReqIrq, 0, 0},
    {"LoadedDuringTheDelay", "P=20", 5, 1, 500},
    {"LoadedWithAHugeSavedBudget", "P=20", 5, 1, INT32_MAX},
    {"LoadedWithANegativeSavedBudget", "P=20", 5, 1, INT32_MIN},
    {"LoadedWithAnIrqWaiting", "P=20", ReqIrq, 1, 300},
};

TEST_F(Cpu6502Run, BudgetJumpsMakeTheCyclesRunAddUp) {
  for (const JumpCase& c : JumpCases) {
    SetUp();
    Place(c.setup);
    Place("FFFE=00,20");
    s.Period = 2000;
    s.PendingInt = c.pendingInt;
    s.CliPending = c.cliPending;
    s.SavedBudget = c.savedBudget;
    JumpRecordingBus::Jumps = 0;
    CpuRun<JumpRecordingBus>(s);
    ASSERT_EQ(slices.size(), 1u) << c.name;
    EXPECT_EQ(1000 - int64_t{slices[0].Budget} + JumpRecordingBus::Jumps, LoggedCost()) << c.name;
  }
}

// An IRQ handler whose first instruction clears I again, with the request
// waiting for ever: once the budget is spent, every delay would end in the
// next one. The slice end comes all the same, at the latest when the
// second delay after the spent budget ends, and the cycles add up.
TEST_F(Cpu6502Run, DelaysInARowStillEndTheSlice) {
  // CLI; PLP (pulling the P that the entry pushed, with I clear).
  for (const char* handler : {"2000=58", "2000=28"}) {
    SetUp();
    Place("P=24 1000=58 FFFE=00,20");
    Place(handler);
    s.PendingInt = ReqIrq;
    JumpRecordingBus::Jumps = 0;
    int steps = 0;
    while (steps < 5000 && !CpuStep<JumpRecordingBus>(s)) ++steps;
    ASSERT_EQ(slices.size(), 1u) << handler << ": no slice end in " << steps << " instructions";
    // PLP's pull is a second fetch, for its 4 cycles.
    const int64_t ran = 1000 - int64_t{slices[0].Budget} + JumpRecordingBus::Jumps;
    EXPECT_EQ(ran, LoggedCost()) << handler;
    // Two rounds of the handler past the budget at most.
    EXPECT_GE(ran, 1000) << handler;
    EXPECT_LE(ran, 1000 + 2 * (4 + 2 + 7)) << handler;
    // The last delay's IRQ was entered before the slice ended.
    EXPECT_EQ(slices[0].PC, 0x2000) << handler;
  }
}

// A handler inside the slice hook may replace the whole record (a loaded
// snapshot): the run goes on with the new registers and a fresh budget.
TEST_F(Cpu6502Run, HookReplacingTheRecord) {
  Place("2000=8D,00,30,8E,01,30,8C,02,30,08");
  CpuState loaded{};
  loaded.A = 0x11;
  loaded.X = 0x22;
  loaded.Y = 0x33;
  loaded.S = 0x80;
  loaded.P = 0xFF;
  loaded.PC = 0x2000;
  loaded.Budget = 77;
  loaded.Period = 20000;
  s.Budget = 2;
  Rec.OnSlice = [&] {
    slices.push_back(s);
    if (slices.size() == 1) s = loaded;
  };
  Rec.Requests = {ReqNone};
  s.Period = 20000;
  CpuRun<RecordingBus>(s);
  EXPECT_THAT(LogAfterFirstSlice(),
              StartsWith("F2000:8D F2001:00 F2002:30 W3000:11 F2003:8E F2004:01 F2005:30 W3001:22 F2006:8C "
                         "F2007:02 F2008:30 W3002:33 F2009:08 W0180:FF"));
  EXPECT_EQ(writeBudgets.at(0), 20000 - 4);
}

TEST_F(Cpu6502Run, ResetInsideTheHook) {
  Place("FFFC=00,40 4000=A9,07,8D,00,30");
  s.A = 0x55;
  s.Budget = 2;
  Rec.OnSlice = [&] {
    slices.push_back(s);
    if (slices.size() == 1) CpuReset<RecordingBus>(s);
  };
  Rec.Requests = {ReqNone};
  CpuRun<RecordingBus>(s);
  EXPECT_THAT(LogAfterFirstSlice(), StartsWith("F4000:A9 "));
  EXPECT_EQ(Rec.Memory[0x3000], 0x07);
  EXPECT_EQ(writeBudgets.at(0), 20000 - 2 - 4);
}

}  // namespace
}  // namespace lurak::test
