// SPDX-License-Identifier: MIT
// Breakpoints, watchpoints and stepping over the core. Nothing here touches
// the core's normal path: the machine runs CpuRun over its own bus while
// nothing is set, and the run control switches to DebugRun (DebugRun.h),
// a second instantiation of the core over DebugBus, only while a
// breakpoint or watchpoint is set, a step is under way or a trace is kept.
// The switch happens at a slice end, so neither path ever sees the other.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cpu/CpuState.h"
#include "debug/Symbols.h"

namespace lurak {

// One byte per address for the debugging bus, reached without a pointer as
// the machine's memory is.
inline constexpr uint8_t FlagBreak = 1;
inline constexpr uint8_t FlagWatchRead = 2;
inline constexpr uint8_t FlagWatchWrite = 4;
extern std::array<uint8_t, 0x10000> DebugFlags;

enum class StopReason : uint8_t {
  None,
  Breakpoint,  // PC reached a breakpoint; the instruction there has not run
  WatchRead,   // the instruction at pc read a watched address
  WatchWrite,  // the instruction at pc wrote a watched address
  Step,        // a step, step over, step out or run to ended
  Pause,       // asked to pause
  Limit,       // the caller's instruction limit
  Stopped,     // the slice hook (or the program) asked for a stop
};

// Why a debugging run ended. For a watchpoint, pc is the instruction that
// made the access (it has completed) and address and value the access;
// for a breakpoint pc is the breakpoint's address.
struct StopInfo {
  StopReason reason = StopReason::None;
  uint16_t pc = 0;
  uint16_t address = 0;
  uint8_t value = 0;
  uint64_t cycles = 0;        // cycles of what ran in this run
  uint64_t instructions = 0;  // instructions that ran in this run
  bool operator==(const StopInfo&) const = default;
};

struct Watchpoint {
  uint16_t first = 0;
  uint16_t last = 0;
  bool read = false;
  bool write = true;
  bool operator==(const Watchpoint&) const = default;
};

enum class StepMode : uint8_t {
  None,   // run until a breakpoint or watchpoint
  Into,   // one instruction
  Over,   // one instruction, a JSR up to its return
  Out,    // up to the RTS (or RTI) that leaves the current subroutine
  RunTo,  // up to an address
  Pause,  // stop before the next instruction
};

// What the run control and the debugging core keep in the debugger while
// the machine runs: which core runs, the pause, the command under way, the
// last stop and the cycle count. One value, so that the machine's one reset
// (Machine::Renew) covers a field added here.
struct DebugRunState {
  // ---- what the window and the runner see ---------------------------------
  StopInfo lastStop;
  // Cycles since the last stop (or since the counter was cleared).
  uint64_t cyclesSinceStop = 0;
  // While paused the run control waits for a command.
  bool paused = false;

  // ---- the run control's ----------------------------------------------------
  // The core the run control has running: it switches at a slice end when
  // this differs from Engaged().
  bool inDebugCore = false;
  // The command the debugging core is carrying out; a new one ends the run
  // at the next slice end, to start again with it.
  StepMode runningMode = StepMode::None;
  // Set with the stop request that ends a core to start the other one.
  bool switchCore = false;
  // Budget when the normal core last started or its slice began: the
  // cycle counter follows it at slice ends.
  int32_t normalStartBudget = 0;

  bool operator==(const DebugRunState&) const = default;

 protected:
  // The command for the next run (Debugger::Command).
  StepMode mode_ = StepMode::None;
  uint16_t target_ = 0;
};

class Debugger : public DebugRunState {
 public:
  Debugger();
  ~Debugger();
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  // ---- breakpoints and watchpoints ----------------------------------------
  void SetBreakpoint(uint16_t address, bool on);
  void ToggleBreakpoint(uint16_t address) { SetBreakpoint(address, !HasBreakpoint(address)); }
  bool HasBreakpoint(uint16_t address) const { return breakpoints_.count(address) != 0; }
  const std::set<uint16_t>& Breakpoints() const { return breakpoints_; }
  // A range with first > last is taken the other way round.
  void AddWatch(Watchpoint w);
  void RemoveWatch(size_t index);
  const std::vector<Watchpoint>& Watches() const { return watches_; }
  void ClearAll();

  // ---- commands for the next run -----------------------------------------
  // Set before the run goes on; the next DebugRun carries it out.
  void Command(StepMode mode, uint16_t target = 0);
  // The command, and out of the pause.
  void Resume(StepMode mode, uint16_t target = 0) {
    Command(mode, target);
    paused = false;
  }
  StepMode Mode() const { return mode_; }
  uint16_t Target() const { return target_; }

  // Does the machine need the debugging core now?
  bool Engaged() const { return armed_ || mode_ != StepMode::None || trace != nullptr; }

  // The run fields as a new debugger has them; breakpoints, watchpoints,
  // labels and the trace stay.
  void RenewRun() { static_cast<DebugRunState&>(*this) = DebugRunState{}; }

  // ---- what the window and the runner see ---------------------------------
  Symbols symbols;
  // Called before each instruction the debugging core runs, with the
  // registers before it; return false to stop tracing.
  std::function<bool(const CpuState&)> trace;

  // ---- for the debugging bus ------------------------------------------------
  // A watched access: the first one of an instruction is kept.
  void NoteAccess(uint16_t address, uint8_t value, bool write) {
    if (hit_ != StopReason::None) return;
    hit_ = write ? StopReason::WatchWrite : StopReason::WatchRead;
    hitAddress_ = address;
    hitValue_ = value;
  }
  bool HasWatch(uint16_t address, uint8_t kind) const;

  // The debugging core's scratch: cpu_ is set when a debugging run starts,
  // the rest before (or by) each instruction, so none carries anything from
  // one run to the next.
  StopReason hit_ = StopReason::None;
  uint16_t hitAddress_ = 0;
  uint8_t hitValue_ = 0;
  CpuState* cpu_ = nullptr;
  int32_t hookBudget_ = 0;
  bool sliceEnded_ = false;
  int64_t jumps_ = 0;

 private:
  void Rebuild();

  std::set<uint16_t> breakpoints_;
  std::vector<Watchpoint> watches_;
  bool armed_ = false;
};

// The one debugger the debugging bus reports to (one machine per program).
extern Debugger* ActiveDebugger;

// "breakpoint at C000", "write of 3F at 87FF by C012", for messages.
std::string StopText(const StopInfo& stop, const Symbols* symbols);

}  // namespace lurak
