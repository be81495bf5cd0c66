// SPDX-License-Identifier: MIT
// The opcode table against what stands outside it: the cycle table written
// out in full, the assembler's encoding of every instruction, and the hook
// calls and lengths the core shows when it runs each opcode.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"
#include "tests/cpu/CpuTestBus.h"

namespace lurak::test {
namespace {

// Row = high digit of the opcode, column = low digit.
// clang-format off
constexpr uint8_t ExpectedCycles[16][16] = {
  // 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    {7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6},  // 0
    {2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7},  // 1
    {6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6},  // 2
    {2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7},  // 3
    {6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6},  // 4
    {2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7},  // 5
    {6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6},  // 6
    {2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7},  // 7
    {2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4},  // 8
    {2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5},  // 9
    {2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4},  // A
    {2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4},  // B
    {2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6},  // C
    {2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7},  // D
    {2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6},  // E
    {2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7},  // F
};
// clang-format on

TEST(Cpu6502Table, CycleTableEntryByEntry) {
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(CycleTable[op], ExpectedCycles[op >> 4][op & 0x0F]) << std::hex << op;
    EXPECT_EQ(OpTable[op].Cycles, CycleTable[op]) << std::hex << op;
  }
}

std::string Hex(int op) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", op);
  return text;
}

// The mode an operand is written in, as encodings.s writes them.
AddrMode ModeOf(const std::string& operand) {
  struct Form {
    const char* Text;
    AddrMode Mode;
  };
  static const Form forms[] = {
      {"", AddrMode::Imp},         {"a", AddrMode::Acc},       {"#$10", AddrMode::Imm},    {"$10", AddrMode::Zp},
      {"$10,x", AddrMode::ZpX},    {"$10,y", AddrMode::ZpY},   {"$1234", AddrMode::Abs},   {"$1234,x", AddrMode::AbsX},
      {"$1234,y", AddrMode::AbsY}, {"($10,x)", AddrMode::IzX}, {"($10),y", AddrMode::IzY}, {"*+2", AddrMode::Rel},
      {"($1234)", AddrMode::Ind},
  };
  for (const Form& f : forms)
    if (operand == f.Text) return f.Mode;
  ADD_FAILURE() << "operand not understood: " << operand;
  return AddrMode::Imp;
}

// Walks the assembled listing with the table's lengths: every byte that
// starts an instruction is the opcode the table gives that mnemonic and
// mode, and the published set is there exactly once.
TEST(Cpu6502Table, MnemonicsModesAndLengthsAreTheAssemblers) {
  std::ifstream binary(LURAK_CPU_ENCODINGS_BIN, std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(binary), std::istreambuf_iterator<char>()};
  std::ifstream source(LURAK_CPU_ENCODINGS_SOURCE);
  ASSERT_FALSE(image.empty()) << LURAK_CPU_ENCODINGS_BIN;
  ASSERT_TRUE(source) << LURAK_CPU_ENCODINGS_SOURCE;

  size_t at = 0;
  std::set<int> seen;
  std::string line;
  while (std::getline(source, line)) {
    if (line.empty() || line[0] != ' ') continue;  // comments and directives
    std::istringstream words(line);
    std::string mnemonic, operand;
    words >> mnemonic >> operand;
    for (char& c : mnemonic) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_LT(at, image.size()) << line;
    const int op = image[at];
    const OpInfo& info = OpTable[op];
    EXPECT_EQ(Mnemonic(info.Op), mnemonic) << Hex(op) << ": " << line;
    EXPECT_EQ(info.Mode, ModeOf(operand)) << Hex(op) << ": " << line;
    EXPECT_TRUE(seen.insert(op).second) << Hex(op) << " twice";
    at += InstructionLength(info.Mode);
  }
  EXPECT_EQ(at, image.size());
  EXPECT_EQ(seen.size(), 151u);
  for (int op = 0; op < 256; ++op) {
    if (seen.count(op) != 0) continue;
    EXPECT_EQ(OpTable[op].Op, Operation::Undefined) << Hex(op);
    EXPECT_EQ(OpTable[op].Mode, AddrMode::Imp) << Hex(op);
    EXPECT_EQ(Mnemonic(OpTable[op].Op), "???") << Hex(op);
  }
}

// Runs every opcode once with all flags clear and once with all set (so
// that each branch is taken in one run and not in the other): an opcode
// calls a hook after its fetch in some run exactly when the table says so,
// and one that goes on to the next instruction ends where its length says.
TEST(Cpu6502Table, HookCallsAndLengthsAreTheCores) {
  for (int op = 0; op < 256; ++op) {
    const OpInfo info = OpTable[op];
    bool calledHooks = false;
    std::set<uint32_t> endedAt;
    for (uint8_t p : {uint8_t{0x20}, uint8_t{0xFF}}) {
      Rec.Reset();
      CpuState s = StartState();
      s.P = p;
      Rec.Memory[0x1000] = static_cast<uint8_t>(op);
      Rec.Memory[0x1001] = 0x10;
      Rec.Memory[0x1002] = 0x20;
      CpuStep<RecordingBus>(s);
      ASSERT_FALSE(Rec.Log.empty());
      EXPECT_EQ(Rec.Log[0], (Access{'F', 0x1000, static_cast<uint8_t>(op)}));
      calledHooks = calledHooks || Rec.Log.size() > 1;
      endedAt.insert(s.PC);
    }
    EXPECT_EQ(CallsHooks(info), calledHooks) << Hex(op);
    switch (info.Op) {
      case Operation::Jmp:
      case Operation::Jsr:
      case Operation::Rts:
      case Operation::Rti:
      case Operation::Brk: break;
      default:
        // A branch ends there when not taken; everything else always.
        EXPECT_EQ(endedAt.count(0x1000 + InstructionLength(info.Mode)), 1u) << Hex(op);
        if (info.Mode != AddrMode::Rel) {
          EXPECT_EQ(endedAt.size(), 1u) << Hex(op);
        }
    }
  }
}

}  // namespace
}  // namespace lurak::test
