// SPDX-License-Identifier: MIT
// The debugging core: the processor over a bus that reports watched data
// accesses, stepped one instruction at a time so that breakpoints and steps
// end between two instructions. Base is the bus the machine runs over
// otherwise (its devices, its slice hook, its budget counting).
#pragma once

#include <cstdint>

#include "cpu/Cpu6502.h"
#include "debug/Debugger.h"
#include "debug/Disassembler.h"

namespace lurak {

template <CpuBus Base>
struct DebugBus : Base {
  static uint8_t BusRead(uint16_t a) {
    const uint8_t v = Base::BusRead(a);
    if (DebugFlags[a] & FlagWatchRead) [[unlikely]]
      ActiveDebugger->NoteAccess(a, v, false);
    return v;
  }
  static void BusWrite(uint16_t a, uint8_t v) {
    if (DebugFlags[a] & FlagWatchWrite) [[unlikely]]
      ActiveDebugger->NoteAccess(a, v, true);
    Base::BusWrite(a, v);
  }
  static uint8_t SliceHook() {
    Debugger& d = *ActiveDebugger;
    d.hookBudget_ = d.cpu_->Budget;
    d.sliceEnded_ = true;
    return Base::SliceHook();
  }
  static void BudgetJump(int32_t from, int32_t to) {
    ActiveDebugger->jumps_ += int64_t{to} - from;
    if constexpr (WatchesBudget<Base>) Base::BudgetJump(from, to);
  }
};

// Runs instructions one by one until a breakpoint, a watched access, the
// end of the debugger's command, maxInstructions, or a stop request from
// the slice hook. resumed: the run goes on from a stop, and a breakpoint at
// its first instruction (the one it stopped at) does not stop it again.
// The command is used up by the stop it leads to.
template <CpuBus Base>
StopInfo DebugRun(Debugger& d, CpuState& s, uint64_t maxInstructions = UINT64_MAX, bool resumed = false) {
  using Bus = DebugBus<Base>;
  ActiveDebugger = &d;
  d.cpu_ = &s;
  StopInfo stop;
  const StepMode mode = d.Mode();
  d.runningMode = mode;
  d.inDebugCore = true;
  // Step over a JSR and step out wait for the stack to climb back above
  // where it stood.
  const uint8_t startS = s.S;
  const uint16_t startPc = s.PC;
  uint16_t overReturn = 0;
  bool over = false;
  if (mode == StepMode::Over && IsSubroutineCall(Base::BusFetch(startPc))) {
    over = true;
    overReturn = static_cast<uint16_t>(startPc + 3);
  }
  auto finish = [&](StopReason reason, uint16_t pc) {
    stop.reason = reason;
    stop.pc = pc;
    if (reason != StopReason::Stopped && reason != StopReason::Limit) d.Command(StepMode::None);
    d.cyclesSinceStop += stop.cycles;
    d.lastStop = stop;
    return stop;
  };
  if (mode == StepMode::Pause) return finish(StopReason::Pause, s.PC);

  for (;;) {
    const uint16_t pc = s.PC;
    if (stop.instructions != 0 || !resumed) {
      if ((DebugFlags[pc] & FlagBreak) && mode != StepMode::Into) return finish(StopReason::Breakpoint, pc);
      if (mode == StepMode::RunTo && pc == d.Target()) return finish(StopReason::Step, pc);
      if (stop.instructions >= maxInstructions) return finish(StopReason::Limit, pc);
    }
    if (d.trace && !d.trace(s)) d.trace = nullptr;
    const uint8_t opcode = Base::BusFetch(pc);
    const int32_t before = s.Budget;
    d.hit_ = StopReason::None;
    d.sliceEnded_ = false;
    d.jumps_ = 0;
    const bool stopped = CpuStep<Bus>(s);
    const int64_t ran =
        d.sliceEnded_ ? int64_t{before} - d.hookBudget_ + (int64_t{s.Period} - s.Budget) : int64_t{before} - s.Budget;
    stop.cycles += static_cast<uint64_t>(ran + d.jumps_);
    ++stop.instructions;
    if (d.hit_ != StopReason::None) {
      stop.address = d.hitAddress_;
      stop.value = d.hitValue_;
      return finish(d.hit_, pc);
    }
    if (stopped) return finish(StopReason::Stopped, s.PC);
    switch (mode) {
      case StepMode::Into: return finish(StopReason::Step, s.PC);
      case StepMode::Over:
        if (!over || (s.PC == overReturn && s.S == startS)) return finish(StopReason::Step, s.PC);
        break;
      case StepMode::Out: {
        const Operation op = OpTable[opcode].Op;
        if ((op == Operation::Rts || op == Operation::Rti) && static_cast<uint8_t>(s.S - startS) < 0x80 &&
            s.S != startS)
          return finish(StopReason::Step, s.PC);
        break;
      }
      default: break;
    }
  }
}

}  // namespace lurak
