// SPDX-License-Identifier: MIT
// The 6502 core. It owns no memory and no device: it works on a CpuState
// in place and reaches everything else through the four hooks of its bus
// type, whose static functions the compiler inlines into the instruction
// code (no virtual call or function pointer per access).
//
//   struct Bus {
//     static uint8_t BusRead(uint16_t address);    // data read, may have side effects
//     static void BusWrite(uint16_t address, uint8_t value);
//     static uint8_t BusFetch(uint16_t address);   // instruction stream, pointers, pulls
//     static uint8_t SliceHook();                  // end of a slice: a request code
//   };
//
// A bus may also have
//     static void BudgetJump(int32_t from, int32_t to);
// which the core calls whenever it moves Budget other than by charging
// cycles or refilling it after the slice hook: the delay after CLI and PLP
// sets it to 1 and later restores it. A runner that counts the cycles run
// adds these up; a bus without it pays nothing.
//
// And a bus may say which of its data accesses reach something that reads
// the record's Budget while the instruction runs (a device that needs the
// cycle it is reached at):
//     static bool TimedRead(uint16_t address);
//     static bool TimedWrite(uint16_t address);
// The core then stores Budget into the record only before those accesses
// and otherwise keeps it in a register until the record is written back; a
// bus without them finds Budget stored before every hook it is called with.
#pragma once

#include <concepts>
#include <cstdint>

#include "cpu/Cpu6502Ops.h"
#include "cpu/CpuState.h"

namespace lurak {

template <class B>
concept CpuBus = requires(uint16_t a, uint8_t v) {
  { B::BusRead(a) } -> std::same_as<uint8_t>;
  {B::BusWrite(a, v)};
  { B::BusFetch(a) } -> std::same_as<uint8_t>;
  { B::SliceHook() } -> std::same_as<uint8_t>;
};

template <class B>
concept WatchesBudget = requires(int32_t v) {
  B::BudgetJump(v, v);
};

template <class B>
concept TimesAccesses = requires(uint16_t a) {
  { B::TimedRead(a) } -> std::same_as<bool>;
  { B::TimedWrite(a) } -> std::same_as<bool>;
};

extern const uint8_t FlagTable[256];
// The cycles of each opcode, OpTable's Cycles as a plain table.
extern const uint8_t CycleTable[256];

// Reset state, PC from the reset vector (read through BusRead).
template <CpuBus Bus>
void CpuReset(CpuState& s);
// Runs until a ReqStop request; returns PC, the next instruction's address.
template <CpuBus Bus>
uint16_t CpuRun(CpuState& s);
// The interrupt entry for ReqIrq / ReqNmi.
template <CpuBus Bus>
void CpuInterrupt(CpuState& s, uint8_t request);
// Exactly one instruction, then what the run loop does after each one: when
// the budget is used up, the end of the delay after CLI/PLP or the slice
// hook, and the request that either brings. Returns true when a ReqStop
// ended the run. For debugging and instruction-level checks; CpuRun does
// not pay for it.
template <CpuBus Bus>
bool CpuStep(CpuState& s);

}  // namespace lurak

#include "cpu/Cpu6502Impl.h"
