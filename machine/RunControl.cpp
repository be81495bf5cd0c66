// SPDX-License-Identifier: MIT
#include "machine/RunControl.h"

#include <algorithm>

#include "cpu/Cpu6502.h"
#include "debug/DebugBus.h"
#include "machine/Bus.h"
#include "machine/Keyboard.h"
#include "machine/MachineFiles.h"
#include "machine/Sound.h"
#include "machine/Video.h"
#include "media/IoError.h"
#include "media/Version.h"

namespace lurak {

namespace {

// The one place where a paced slice end sleeps: until the slice's deadline
// on the machine's clock (machine/PaceSchedule.h).
void SleepToDeadline(Machine& m, uint64_t sliceCycles) {
  const uint32_t ms = m.Pace.SliceEnd(m.HostRef.Ticks(), m.SliceStartTick, sliceCycles);
  if (ms > 0) m.HostRef.Sleep(ms);
}

// The debugger has stopped the machine: the picture shows memory as it
// stands, the sound and the slice stay where they are, and the window's
// events are delivered until a command (or Stop) comes.
void Pause(Machine& m) {
  Debugger& d = m.Debug;
  d.paused = true;
  RenderScreen(m);
  m.HostRef.DebuggerStopped();
  while (d.paused && m.RunState == ReqNone) m.HostRef.WaitMessages();
  d.paused = false;
  // The pause is no part of the slice's own time.
  m.SliceStartTick = m.HostRef.Ticks();
}

// The processor from where it stands until the machine is stopped: the
// normal core while the debugger has nothing to do, the debugging core
// while it has. The slice hook ends either core at a slice end when the
// other one is needed.
void RunProcessor(Machine& m) {
  Debugger& d = m.Debug;
  // After a pause the instruction at PC is the one the stop was at.
  bool resumed = false;
  for (;;) {
    d.switchCore = false;
    d.inDebugCore = d.Engaged();
    if (!d.inDebugCore) {
      d.normalStartBudget = m.Cpu.Budget;
      CpuRun<MachineBus>(m.Cpu);
    } else {
      const StopInfo stop = DebugRun<MachineBus>(d, m.Cpu, UINT64_MAX, resumed);
      resumed = false;
      if (stop.reason != StopReason::Stopped) {
        Pause(m);
        if (m.RunState != ReqNone) return;
        resumed = true;
        continue;
      }
    }
    // A stop request: the machine's own, or the program's (delivered after
    // CLI or PLP), or the switch from one core to the other.
    if (m.RunState != ReqNone || !d.switchCore) return;
  }
}

}  // namespace

void InitialState(Machine& m) {
  MachineRef = &m;
  m.DumpStart = 0;
  m.VersionText = ProgramVersion;
  m.TapePos = 0;
  m.TapeBitMask = 1;
  m.TapeLowCount = 0;
  m.TapeHighCount = 0;
  m.HostRef.SetCaption("Lurak emulator - verzija " + m.VersionText);
  m.Config.datoteka.clear();
  m.Memory.fill(0xFF);
  m.FrameBitmap.fill(0);
  m.FrameStale = true;

  m.Cpu = CpuState{};
  m.Cpu.Period = DefaultPeriod;
}

void FormCreate(Machine& m) {
  InitialState(m);
  try {
    ReadSettings(m);
    m.HostRef.SettingsRead();
    m.HostRef.SizeWindow();
    LoadRomSet(m);
    m.LoadedRomSet = m.Config.aktivni;
  } catch (const IoError& e) {
    m.HostRef.ShowFileError(e.what(), e.path);
  }
  // The wave format is fixed (unsigned 8-bit mono at SampleRate) and always
  // in place, so a later Run has sound even after a failed start-up.
  m.RunState = ReqStop;
}

void BeginRun(Machine& m) {
  MachineRef = &m;
  // A command left from the last run (a pause asked for just before Stop)
  // does not carry over; breakpoints and watchpoints do.
  m.Debug.Command(StepMode::None);
  m.Debug.paused = false;
  OpenSound(m);
  m.RunState = ReqNone;
  m.HostRef.SetToolbarRunning(true);
  CpuReset<MachineBus>(m.Cpu);
  SettleKeys(m);
  StartSound(m);
  m.Pace.Restart();
  m.SliceStartTick = m.HostRef.Ticks();
}

void Run(Machine& m) {
  BeginRun(m);
  const uint32_t stops = m.StopCount;
  RunProcessor(m);
  // The program can end the run itself: a stop request waiting in
  // PendingInt (only a loaded record brings one) is delivered after CLI or
  // PLP without the slice hook. The machine then stops as after Stop, so
  // that it can be run again and the window closed.
  if (m.StopCount == stops) Stop(m);
}

bool SliceEndOutput(Machine& m) {
  // The normal core's cycles for the debugger's counter (the debugging core
  // counts its own).
  if (!m.Debug.inDebugCore) {
    m.Debug.cyclesSinceStop += static_cast<uint64_t>(int64_t{m.Debug.normalStartBudget} - m.Cpu.Budget);
    m.Debug.normalStartBudget = m.Cpu.Period;
  }
  // The sound stream up to the slice's last cycle, whatever the pace.
  const uint64_t sliceStart = m.RunCycles;
  EndSliceSound(m);
  // Both pacing tests see PacingOn as the slice left it: a fast tape read in
  // this slice skips the flush and the sleep; it is restored only afterwards.
  // A key a person holds paces an unpaced slice all the same.
  const bool paced = m.PacingOn == 1 || UserKeyHeld(m);
  if (paced) {
    FlushSound(m);
  } else {
    // The device and the schedule start afresh at the next paced slice end.
    m.Queue.Restart();
    m.Pace.Restart();
  }
  // What an unpaced slice leaves in the buffer waits for a paced slice end.
  m.PiledSamples = m.SoundLength;
  RenderScreen(m);
  m.PacedCycles = m.RunCycles - sliceStart;
  return paced;
}

void SliceEndInput(Machine& m) {
  // The core refills Budget to Period after the hook.
  m.SliceBudget = m.Cpu.Period;
  m.PacingOn = m.Config.uspori;
  KeysAtSliceEnd(m);
  m.Typing.SliceEnd(m);
  ++m.SliceNumber;
}

uint8_t CpuLoop(Machine& m) {
  if (SliceEndOutput(m)) SleepToDeadline(m, m.PacedCycles);
  SliceEndInput(m);
  m.HostRef.ProcessMessages();
  // A snapshot loaded in the events may have brought another Period.
  m.SliceBudget = m.Cpu.Period;
  m.SliceStartTick = m.HostRef.Ticks();
  // A breakpoint set or cleared, or a step asked for, changes the core at
  // this slice end.
  Debugger& d = m.Debug;
  if (m.RunState == ReqNone && (d.inDebugCore != d.Engaged() || (d.inDebugCore && d.Mode() != d.runningMode))) {
    d.switchCore = true;
    return ReqStop;
  }
  return m.RunState;
}

void Stop(Machine& m) {
  CloseSound(m);
  m.RunState = ReqStop;
  // Typing ends with the run; stopped, its key goes up at once.
  m.Typing.Cancel(m);
  ++m.StopCount;
  m.HostRef.SetToolbarRunning(false);
  m.HostRef.SetStatusText("");
  std::fill(m.Memory.begin() + ScreenStart, m.Memory.begin() + ScreenStart + 0x2000, uint8_t{0});
  RenderScreen(m);
}

void Reset(Machine& m) {
  const uint32_t stops = m.StopCount;
  m.RunState = ReqStop;
  m.HostRef.ProcessMessages();
  m.HostRef.Sleep(1000);
  // A Stop clicked during the event delivery above wins: the run ends, as
  // the toolbar already shows.
  if (m.StopCount != stops) return;
  m.RunState = ReqNone;
  CpuReset<MachineBus>(m.Cpu);
}

bool CloseQuery(const Machine& m) { return m.RunState == ReqStop; }

void Close(Machine& m) {
  try {
    WriteSettings(m);
  } catch (const IoError& e) {
    m.HostRef.ShowFileError(e.what(), e.path);
  }
}

}  // namespace lurak
