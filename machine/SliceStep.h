// SPDX-License-Identifier: MIT
// The machine for a front end whose loop is not ours (a web page's
// animation frames): one slice at a time, and the caller paces. BeginRun
// starts a run as the Run button does; RunSlice then runs the processor to
// its next slice end, does there what the slice hook does for every front
// end (the sound handed over when paced, the picture, waiting keys, the
// typing queue) and returns, without the nested run's pacing wait and
// without asking the host for its events. Between two calls the caller
// delivers its events (keys, Stop, Reset, files, as the window's handlers
// do inside the slice hook) and waits as long as its clock says: a paced
// slice stands for Period cycles of the machine's time.
//
// The debugger's breakpoints and steps belong to the nested run (Run):
// RunSlice runs the normal core only.
#pragma once

#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

enum class SliceEnd : uint8_t {
  Paced,    // the slice ended paced: its sound went to the device
  Unpaced,  // the slice ran unpaced (pacing off, fast mode, a fast tape read)
  Stopped,  // the machine is stopped: it was, or the program ended the run
            // (which leaves it as Stop does, as after Run)
};

SliceEnd RunSlice(Machine& m);

}  // namespace lurak
