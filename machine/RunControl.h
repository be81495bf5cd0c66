// SPDX-License-Identifier: MIT
// Start-up, Run, the slice hook, Stop, Reset and closing, without a window:
// whatever needs the window system goes through the machine's Host.
#pragma once

#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

// The start-up sequence of the main window's creation: the initial state,
// the settings file, the host's SettingsRead and SizeWindow, the ROM set.
// Errors of the settings file and the ROM set are shown through the host;
// the steps after a failing one are skipped, and the machine is stopped all
// the same.
void FormCreate(Machine& m);
// Its first steps, the ones that touch no file: the machine's state from
// scratch (Memory 0xFF, a zeroed processor with Period 20000, tape player at
// rest, caption). Also sets MachineRef.
void InitialState(Machine& m);

// The Run button: returns when the machine has been stopped, by Stop or by
// the program (a stop request delivered after CLI or PLP); either way it
// returns in the state Stop leaves.
void Run(Machine& m);
// Run without its last step: everything up to the point where the processor
// starts (sound opened, toolbar running, CpuReset, sound state, the slice's
// first tick). Run is BeginRun followed by CpuRun.
void BeginRun(Machine& m);
// The slice hook, called by the core every Period cycles.
uint8_t CpuLoop(Machine& m);
// The slice hook's own work around its pacing wait, the same for the nested
// run and for RunSlice (machine/SliceStep.h). First: the debugger's cycle
// count, the sound stream counted to the slice's end and its new samples
// handed to the host's stream (every slice), the buffer handed to the
// device (paced slices only), the picture; returns whether the slice was
// paced (PacingOn as the slice left it, or a key a person holds), and
// leaves the slice's cycles in PacedCycles for the wait (the nested run's
// is SleepToDeadline, on Machine::Pace). Then, after the wait: PacingOn
// restored from the settings, waiting key changes, the typing queue, the
// next slice's number.
bool SliceEndOutput(Machine& m);
void SliceEndInput(Machine& m);
// The Stop and Reset buttons; reachable only while running (from the slice
// hook's event delivery).
void Stop(Machine& m);
void Reset(Machine& m);

// May the main window close? Only while stopped.
bool CloseQuery(const Machine& m);
// The window closes: the settings are written (errors shown through the host).
void Close(Machine& m);

}  // namespace lurak
