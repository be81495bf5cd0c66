// The keys of a run: --type's text as key presses on a US keyboard and the
// --key holds, as one schedule of presses and releases by slice.
#pragma once

#include <cstdint>
#include <vector>

#include "Options.h"

namespace lurak::run {

struct KeyEvent {
  uint64_t slice = 0;
  int key = 0;  // virtual-key code
  bool down = false;
};

// Every key press and release of the run, in slice order; within a slice
// releases come first. Throws InputError for a character no key types.
std::vector<KeyEvent> KeySchedule(const Options& o);

}  // namespace lurak::run
