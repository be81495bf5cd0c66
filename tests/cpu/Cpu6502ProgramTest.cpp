// SPDX-License-Identifier: MIT
// The self-checking 6502 programs of tests/programs, run over a flat 64 KB
// memory until they are caught in a jump or branch to themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"
#include "cpu/FlatBus.h"
#include "tests/cpu/CpuTestBus.h"

namespace lurak::test {
namespace {

constexpr uint16_t LoadAddress = 0x0400;
constexpr uint16_t SuccessTrap = 0x0403;
constexpr int MaxSlices = 20000;  // 400 million cycles

std::vector<uint8_t> ReadImage(const std::string& name) {
  std::ifstream in(std::string(LURAK_TEST_PROGRAMS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The programs' slice end: stop once caught in a trap, or after MaxSlices.
struct ProgramBus : FlatBus {
  static inline const CpuState* Cpu = nullptr;
  static inline int Slices = 0;
  static uint8_t SliceHook() {
    ++Slices;
    return AtTrap(Memory, *Cpu) || Slices >= MaxSlices ? ReqStop : ReqNone;
  }
};

class Program : public ::testing::TestWithParam<const char*> {};

TEST_P(Program, ReachesTheSuccessTrap) {
  const std::vector<uint8_t> image = ReadImage(std::string(GetParam()) + ".bin");
  ASSERT_FALSE(image.empty()) << "missing " << GetParam() << ".bin";
  ASSERT_LE(image.size() + LoadAddress, 0x10000u);
  FlatBus::Memory.fill(0xFF);
  std::copy(image.begin(), image.end(), FlatBus::Memory.begin() + LoadAddress);

  CpuState s{};
  s.Period = 20000;
  FlatBus::Memory[0xFFFC] = LoadAddress & 0xFF;
  FlatBus::Memory[0xFFFD] = LoadAddress >> 8;
  CpuReset<ProgramBus>(s);
  ProgramBus::Cpu = &s;
  ProgramBus::Slices = 0;
  CpuRun<ProgramBus>(s);
  const int slices = ProgramBus::Slices;

  char where[96];
  std::snprintf(where, sizeof where, "PC=%04X A=%02X X=%02X after %d slices", s.PC, s.A, s.X, slices);
  EXPECT_TRUE(AtTrap(FlatBus::Memory, s)) << where;
  EXPECT_EQ(s.PC, SuccessTrap) << where << " (failing check number in X:A)";
}

INSTANTIATE_TEST_SUITE_P(Cpu6502, Program, ::testing::Values("opcodes", "decimal"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace lurak::test
