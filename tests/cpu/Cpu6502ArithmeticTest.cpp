// SPDX-License-Identifier: MIT
// Arithmetic and flags: binary and decimal ADC/SBC, compares, and the
// branch conditions, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"
#include "tests/cpu/CpuTestBus.h"

namespace lurak::test {
namespace {

// Runs one immediate-mode instruction and returns the record afterwards.
CpuState RunImmediate(uint8_t opcode, uint8_t a, uint8_t m, uint8_t p) {
  Rec.Reset();
  Rec.Recording = false;
  CpuState s = StartState();
  s.A = a;
  s.P = p;
  Rec.Memory[0x1000] = opcode;
  Rec.Memory[0x1001] = m;
  CpuStep<RecordingBus>(s);
  return s;
}

constexpr uint8_t Adc = 0x69, Sbc = 0xE9, Cmp = 0xC9;

struct AluCase {
  uint8_t Opcode;
  uint8_t A, M, P;
  uint8_t ExpectA, ExpectP;
};

// clang-format off
const AluCase AluCases[] = {
  // Binary ADC.
  {Adc, 0x50, 0x50, 0x20, 0xA0, 0xE0},  // V and N set, C clear
  {Adc, 0xFF, 0x01, 0x20, 0x00, 0x23},  // Z and C set, V clear
  {Adc, 0x7F, 0x00, 0x21, 0x80, 0xE0},  // carry in overflows
  {Adc, 0x80, 0x80, 0x20, 0x00, 0x63},  // negative overflow
  {Adc, 0x01, 0x01, 0xE3, 0x03, 0x20},  // N V Z C all recomputed
  // Binary SBC.
  {Sbc, 0x50, 0xB0, 0x21, 0xA0, 0xE0},  // V and N set, C clear
  {Sbc, 0x50, 0x50, 0x21, 0x00, 0x23},
  {Sbc, 0x50, 0x50, 0x20, 0xFF, 0xA0},  // borrow in
  {Sbc, 0x80, 0x01, 0x21, 0x7F, 0x61},
  // Decimal ADC: only C changes.
  {Adc, 0x09, 0x09, 0x28, 0x18, 0x28},
  {Adc, 0x99, 0x01, 0x28, 0x00, 0x29},  // Z stays clear
  {Adc, 0x58, 0x46, 0x29, 0x05, 0x29},
  {Adc, 0x50, 0x50, 0xEA, 0x00, 0xEB},  // N V Z stay set
  {Adc, 0x0F, 0x0F, 0x28, 0x14, 0x28},  // not BCD: whatever the steps give
  {Adc, 0xFF, 0xFF, 0x29, 0x55, 0x29},
  // Decimal SBC: only C changes.
  {Sbc, 0x10, 0x01, 0x29, 0x09, 0x29},
  {Sbc, 0x00, 0x01, 0x29, 0x99, 0x28},
  {Sbc, 0x00, 0x01, 0xEB, 0x99, 0xEA},  // N V Z stay set
  {Sbc, 0x00, 0x00, 0x28, 0x99, 0x28},  // borrow in
  {Sbc, 0x00, 0x0F, 0x29, 0x0B, 0x29},  // not BCD: whatever the steps give
  {Sbc, 0x00, 0x0F, 0x28, 0x0A, 0x29},  // low digit 0xF0, minus 6, loses its borrow
  {Sbc, 0xA0, 0x00, 0x29, 0xA0, 0x29},  // high digit 10 is no borrow
  {Sbc, 0x0F, 0x00, 0x29, 0x0F, 0x29},  // low digit 15 stays
  // CMP: V unchanged.
  {Cmp, 0x42, 0x42, 0x60, 0x42, 0x63},
  {Cmp, 0x42, 0x43, 0x61, 0x42, 0xE0},
  {Cmp, 0x00, 0xFF, 0x20, 0x00, 0x20},
  {Cmp, 0xFF, 0x00, 0x20, 0xFF, 0xA1},
};
// clang-format on

TEST(Cpu6502Alu, Cases) {
  for (const AluCase& c : AluCases) {
    const CpuState s = RunImmediate(c.Opcode, c.A, c.M, c.P);
    char what[64];
    std::snprintf(what, sizeof what, "op %02X A=%02X m=%02X P=%02X", c.Opcode, c.A, c.M, c.P);
    EXPECT_EQ(s.A, c.ExpectA) << what;
    EXPECT_EQ(s.P, c.ExpectP) << what;
  }
}

uint8_t ToBcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// Decimal ADC and SBC give the BCD sum and difference for every pair of valid
// BCD operands and both carries, and leave N, V and Z (and every other flag)
// as they were.
TEST(Cpu6502Decimal, AllBcdOperands) {
  int failures = 0;
  for (int a = 0; a < 100; ++a)
    for (int m = 0; m < 100; ++m)
      for (int carry = 0; carry < 2; ++carry)
        for (uint8_t others : {uint8_t{0x28}, uint8_t{0xEE}}) {  // NVZ clear / set, D set
          const uint8_t p = static_cast<uint8_t>(others | carry);
          const int sum = a + m + carry;
          const CpuState add = RunImmediate(Adc, ToBcd(a), ToBcd(m), p);
          const uint8_t addP = static_cast<uint8_t>(others | (sum > 99 ? FlagC : 0));
          const int diff = a - m - (1 - carry);
          const CpuState sub = RunImmediate(Sbc, ToBcd(a), ToBcd(m), p);
          const uint8_t subP = static_cast<uint8_t>(others | (diff >= 0 ? FlagC : 0));
          const bool ok =
              add.A == ToBcd(sum % 100) && add.P == addP && sub.A == ToBcd((diff + 100) % 100) && sub.P == subP;
          if (!ok && ++failures <= 10)
            ADD_FAILURE() << a << " and " << m << " carry " << carry << " P " << int(p) << ": ADC gave " << std::hex
                          << int(add.A) << "/" << int(add.P) << ", SBC gave " << int(sub.A) << "/" << int(sub.P);
        }
  EXPECT_EQ(failures, 0);
}

// Decimal mode applies to ADC and SBC only: INC, compares and the like stay
// binary.
TEST(Cpu6502Decimal, OtherInstructionsStayBinary) {
  CpuState s = RunImmediate(Cmp, 0x10, 0x09, 0x28);
  EXPECT_EQ(s.P, 0x29);
  Rec.Reset();
  s = StartState();
  s.P = 0x28;
  s.X = 0x09;
  Rec.Memory[0x1000] = 0xE8;  // INX
  CpuStep<RecordingBus>(s);
  EXPECT_EQ(s.X, 0x0A);
}

struct BranchCase {
  uint8_t Opcode;
  uint8_t Flag;
  bool TakenWhenSet;
};

const BranchCase Branches[] = {
    {0x10, FlagN, false}, {0x30, FlagN, true}, {0x50, FlagV, false}, {0x70, FlagV, true},
    {0x90, FlagC, false}, {0xB0, FlagC, true}, {0xD0, FlagZ, false}, {0xF0, FlagZ, true},
};

TEST(Cpu6502Branch, ConditionsAndCost) {
  for (const BranchCase& b : Branches)
    for (uint8_t p :
         {uint8_t{0x20}, uint8_t{0xE3}, static_cast<uint8_t>(0x20 | b.Flag), static_cast<uint8_t>(0xE3 & ~b.Flag)}) {
      Rec.Reset();
      CpuState s = StartState();
      s.P = p;
      Rec.Memory[0x1000] = b.Opcode;
      Rec.Memory[0x1001] = 0x10;
      CpuStep<RecordingBus>(s);
      const bool taken = ((p & b.Flag) != 0) == b.TakenWhenSet;
      EXPECT_EQ(s.PC, taken ? 0x1012 : 0x1002) << std::hex << int(b.Opcode) << " P=" << int(p);
      EXPECT_EQ(s.Budget, taken ? 997 : 998) << std::hex << int(b.Opcode) << " P=" << int(p);
      EXPECT_EQ(Rec.Log.size(), taken ? 2u : 1u);
      EXPECT_EQ(s.P, p);
    }
}

// The opcodes outside the published set, and NOP: one fetch, their table
// charge, no operand bytes, nothing changed.
bool IsNoOperation(int op) {
  static const int listed[] = {0x04, 0x14, 0x34, 0x44, 0x54, 0x64, 0x74, 0xD4, 0xF4, 0x0C, 0x1C, 0x3C, 0x5C, 0x7C,
                               0x9C, 0xDC, 0xFC, 0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA, 0x80, 0x89, 0x9E, 0xEA};
  const int low = op & 0x0F;
  if (low == 0x3 || low == 0x7 || low == 0xB || low == 0xF) return true;
  if (low == 0x2 && op != 0xA2) return true;
  for (int l : listed)
    if (l == op) return true;
  return false;
}

TEST(Cpu6502NoOperation, EveryUndefinedOpcode) {
  int count = 0;
  for (int op = 0; op < 256; ++op) {
    if (!IsNoOperation(op)) continue;
    ++count;
    Rec.Reset();
    CpuState s = StartState();
    s.A = 0x11;
    s.X = 0x22;
    s.Y = 0x33;
    s.P = 0xE7;
    Rec.Memory[0x1000] = static_cast<uint8_t>(op);
    Rec.Memory[0x1001] = 0xA9;  // would be an operand or the next opcode
    Rec.Memory[0x1002] = 0x10;
    CpuStep<RecordingBus>(s);
    char expected[16];
    std::snprintf(expected, sizeof expected, "F1000:%02X", op);
    EXPECT_EQ(ToString(Rec.Log), expected);
    EXPECT_EQ(CheckState("A=11 X=22 Y=33 S=FF P=E7 PC=1001", s, Rec.Memory), "") << std::hex << op;
    EXPECT_EQ(s.Budget, 1000 - CycleTable[op]) << std::hex << op;
  }
  EXPECT_EQ(count, 106);  // 105 undefined opcodes and NOP
}

// Every opcode is charged its table entry right after the opcode fetch,
// before any other access (a taken branch one more, at its end).
TEST(Cpu6502Cycles, ChargedBeforeTheInstructionsAccesses) {
  for (int op = 0; op < 256; ++op) {
    Rec.Reset();
    CpuState s = StartState();
    Rec.Memory[0x1000] = static_cast<uint8_t>(op);
    Rec.Memory[0x1001] = 0x10;
    Rec.Memory[0xFFFE] = 0x00;
    Rec.Memory[0xFFFF] = 0x20;
    std::vector<int32_t> seen;
    CpuState* live = &s;
    Rec.OnWrite = [&](uint16_t, uint8_t) { seen.push_back(live->Budget); };
    CpuStep<RecordingBus>(s);
    const int32_t charged = 1000 - CycleTable[op];
    for (int32_t b : seen) EXPECT_EQ(b, charged) << std::hex << op;
    const bool takenBranch = (op & 0x1F) == 0x10 && s.PC != 0x1002;
    EXPECT_EQ(s.Budget, charged - (takenBranch ? 1 : 0)) << std::hex << op;
  }
}

// A device behind any hook may read Budget during an instruction: every
// read, write and fetch after the opcode fetch sees the instruction's cost
// already deducted (a taken branch's extra cycle comes at its end).
TEST(Cpu6502Cycles, EveryAccessAfterTheOpcodeFetchSeesTheCharge) {
  for (int op = 0; op < 256; ++op) {
    Rec.Reset();
    Rec.Recording = false;
    CpuState s = StartState();
    Rec.Memory[0x1000] = static_cast<uint8_t>(op);
    Rec.Memory[0x1001] = 0x10;
    Rec.Memory[0x1002] = 0x20;
    std::string seen;
    std::vector<int32_t> budgets;
    Rec.OnAccess = [&](char hook) {
      seen += hook;
      budgets.push_back(s.Budget);
    };
    CpuStep<RecordingBus>(s);
    ASSERT_FALSE(budgets.empty()) << std::hex << op;
    EXPECT_EQ(budgets[0], 1000) << "opcode fetch of " << std::hex << op;
    const int32_t charged = 1000 - CycleTable[op];
    for (size_t i = 1; i < budgets.size(); ++i)
      EXPECT_EQ(budgets[i], charged) << "access " << i << " (" << seen << ") of opcode " << std::hex << op;
  }
}

// A bus that names its timed accesses (the machine's: the speaker and the
// tape input) finds the charge in the record at exactly those, whatever the
// instruction and its mode; every other access leaves the record alone.
struct TimedBus : RecordingBus {
  static constexpr uint16_t Timed = 0x2010;
  static inline const CpuState* Live = nullptr;
  static inline std::vector<int32_t> Seen;  // Budget at each timed access
  static bool TimedRead(uint16_t a) { return a == Timed; }
  static bool TimedWrite(uint16_t a) { return a == Timed; }
  static uint8_t BusRead(uint16_t a) {
    if (a == Timed) Seen.push_back(Live->Budget);
    return RecordingBus::BusRead(a);
  }
  static void BusWrite(uint16_t a, uint8_t v) {
    if (a == Timed) Seen.push_back(Live->Budget);
    RecordingBus::BusWrite(a, v);
  }
};
static_assert(TimesAccesses<TimedBus>);

TEST(Cpu6502Cycles, ATimedAccessSeesTheChargeInTheRecord) {
  int timedOps = 0;
  for (int op = 0; op < 256; ++op) {
    for (const bool run : {false, true}) {
      Rec.Reset();
      Rec.Recording = false;
      CpuState s = StartState();
      s.Period = 20000;
      // Every absolute operand is 0x2010; zero-page pointers at 0x10 and
      // 0x20 hold it too.
      Rec.Memory[0x1000] = static_cast<uint8_t>(op);
      Rec.Memory[0x1001] = 0x10;
      Rec.Memory[0x1002] = 0x20;
      Rec.Memory[0x0010] = 0x10;
      Rec.Memory[0x0011] = 0x20;
      Rec.Memory[0x0020] = 0x10;
      Rec.Memory[0x0021] = 0x20;
      Rec.Memory[0xFFFE] = 0x00;
      Rec.Memory[0xFFFF] = 0x10;
      TimedBus::Live = &s;
      TimedBus::Seen.clear();
      if (run) {
        // The run loop's code for the opcode: one instruction, then the
        // slice ends.
        s.Budget = 1;
        Rec.Requests = {ReqStop};
        CpuRun<TimedBus>(s);
      } else {
        CpuStep<TimedBus>(s);
      }
      const int32_t charged = (run ? 1 : 1000) - CycleTable[op];
      for (int32_t b : TimedBus::Seen) EXPECT_EQ(b, charged) << std::hex << op << (run ? " run" : " step");
      if (!run && !TimedBus::Seen.empty()) ++timedOps;
    }
  }
  // LDA, STA, INC, JMP (indirect), ... in their absolute and indirect modes.
  EXPECT_GE(timedOps, 40);
}

TEST(Cpu6502Cycles, TableFacts) {
  EXPECT_EQ(CycleTable[0x03], 8);
  EXPECT_EQ(CycleTable[0x0C], 4);
  EXPECT_EQ(CycleTable[0x9E], 5);
  EXPECT_EQ(CycleTable[0x00], 7);
  EXPECT_EQ(CycleTable[0x20], 6);
  EXPECT_EQ(CycleTable[0x6C], 5);
  int smallest = 255, largest = 0;
  for (uint8_t c : CycleTable) {
    smallest = std::min<int>(smallest, c);
    largest = std::max<int>(largest, c);
  }
  EXPECT_EQ(smallest, 2);
  EXPECT_EQ(largest, 8);
}

TEST(Cpu6502Flags, FlagTable) {
  EXPECT_EQ(FlagTable[0x00], 0x02);
  for (int v = 0x01; v < 0x80; ++v) EXPECT_EQ(FlagTable[v], 0x00) << v;
  for (int v = 0x80; v < 0x100; ++v) EXPECT_EQ(FlagTable[v], 0x80) << v;
}

}  // namespace
}  // namespace lurak::test
