// SPDX-License-Identifier: MIT
#include "machine/SliceStep.h"

#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/RunControl.h"

namespace lurak {

namespace {

// What the slice hook saw; there is one machine per process, as for the
// processor's hooks.
struct SliceSeen {
  bool ended = false;
  bool paced = false;
};
SliceSeen seen;

// The machine's bus, with a slice hook that does the slice end's work and
// then ends the core's run, to be resumed by the next call.
struct SliceStepBus : MachineBus {
  static uint8_t SliceHook() {
    Machine& m = *MachineRef;
    seen.paced = SliceEndOutput(m);
    SliceEndInput(m);
    m.SliceStartTick = m.HostRef.Ticks();
    seen.ended = true;
    return ReqStop;
  }
};

}  // namespace

SliceEnd RunSlice(Machine& m) {
  if (m.RunState != ReqNone) return SliceEnd::Stopped;
  MachineRef = &m;
  m.Debug.inDebugCore = false;
  m.Debug.normalStartBudget = m.Cpu.Budget;
  seen = SliceSeen{};
  CpuRun<SliceStepBus>(m.Cpu);
  // Only a stop request waiting in PendingInt, delivered after CLI or PLP,
  // ends the core before the slice end: the program has ended the run.
  if (!seen.ended) {
    Stop(m);
    return SliceEnd::Stopped;
  }
  return seen.paced ? SliceEnd::Paced : SliceEnd::Unpaced;
}

}  // namespace lurak
