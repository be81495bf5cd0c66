// SPDX-License-Identifier: MIT
// 64 KB of plain memory as the processor's whole world: every address is
// RAM, with no devices and no write protection. The bus of the bare core,
// for generic 6502 programs (lurak-run --flat-ram), the core's own tests
// and its benchmarks.
//
// Like the machine's bus, it is a type of static functions that the core
// inlines. What a slice end does is the user's: a bus derived from FlatBus
// declares a SliceHook of its own, which hides this one (the core calls
// Bus::SliceHook). This one stops the run at the first slice end.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/CpuState.h"

namespace lurak {

struct FlatBus {
  static inline std::array<uint8_t, 0x10000> Memory{};
  static uint8_t BusRead(uint16_t a) { return Memory[a]; }
  static void BusWrite(uint16_t a, uint8_t v) { Memory[a] = v; }
  static uint8_t BusFetch(uint16_t a) { return Memory[a]; }
  static uint8_t SliceHook() { return ReqStop; }
};

// Is the processor caught in a JMP to its own address or in a taken branch
// back onto itself? Test programs end that way, in success or failure.
inline bool AtTrap(const std::array<uint8_t, 0x10000>& memory, const CpuState& s) {
  const uint16_t pc = s.PC;
  const uint8_t op = memory[pc];
  if (op == 0x4C)
    return memory[static_cast<uint16_t>(pc + 1)] == (pc & 0xFF) && memory[static_cast<uint16_t>(pc + 2)] == (pc >> 8);
  if ((op & 0x1F) != 0x10 || memory[static_cast<uint16_t>(pc + 1)] != 0xFE) return false;
  // Branch opcodes: bits 7-6 choose the flag (N, V, C, Z), bit 5 its value.
  static constexpr uint8_t FlagOf[4] = {FlagN, FlagV, FlagC, FlagZ};
  const bool set = (s.P & FlagOf[op >> 6]) != 0;
  return set == ((op & 0x20) != 0);
}

}  // namespace lurak
