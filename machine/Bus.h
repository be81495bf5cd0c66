// SPDX-License-Identifier: MIT
// The processor's four hooks, bound to the one machine through MachineRef.
// They are inline so that a plain memory access compiles into the
// instruction code; only the device addresses leave the fast path.
#pragma once

#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

// The slice hook, in machine/RunControl.cpp.
uint8_t CpuLoop(Machine& m);

// Reads of 0x83FE..0x87FF: the keyboard addresses and the tape input,
// everything else in that range is memory.
uint8_t DeviceRead(Machine& m, uint16_t address);

inline uint8_t BusRead(uint16_t address) {
  // One range test keeps ordinary reads cheap; the answers inside the range
  // follow the bus's order of tests exactly.
  // (Compared as 32-bit values: 16-bit immediates slow the decoder.)
  if (uint32_t{address} - 0x83FEu <= 0x87FFu - 0x83FEu) [[unlikely]]
    return DeviceRead(*MachineRef, address);
  return MachineMemory[address];
}

inline void BusWrite(uint16_t address, uint8_t value) {
  // Everything below the speaker is plain memory: one compare for RAM and
  // screen writes.
  if (uint32_t{address} < uint32_t{SpeakerAddress}) [[likely]] {
    MachineMemory[address] = value;
    return;
  }
  if (uint32_t{address} > uint32_t{LastWritable}) return;
  if (uint32_t{address} == uint32_t{SpeakerAddress}) {
    MachineRef->SpeakerWrite();
    return;
  }
  MachineMemory[address] = value;
}

inline uint8_t BusFetch(uint16_t address) { return MachineMemory[address]; }

inline uint8_t SliceHook() { return CpuLoop(*MachineRef); }

// The bus type the core is instantiated with for the machine.
struct MachineBus {
  static uint8_t BusRead(uint16_t a) { return lurak::BusRead(a); }
  static void BusWrite(uint16_t a, uint8_t v) { lurak::BusWrite(a, v); }
  // Only the speaker and the tape input need the cycle they are reached at
  // (they read Budget); every other access leaves it in a register.
  static bool TimedRead(uint16_t a) { return a == TapeAddress; }
  static bool TimedWrite(uint16_t a) { return a == SpeakerAddress; }
  // The delay after CLI and PLP moves Budget without running cycles: the
  // machine's time leaves those moves out.
  static void BudgetJump(int32_t from, int32_t to) { MachineRef->BudgetMoves += int64_t{to} - from; }
  static uint8_t BusFetch(uint16_t a) { return lurak::BusFetch(a); }
  static uint8_t SliceHook() { return lurak::SliceHook(); }
};

}  // namespace lurak
