// SPDX-License-Identifier: MIT
// The keys of a run: --type's text, typed through the machine's typing
// queue or, with --key-slices, at fixed slices; and the --key holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"

namespace lurak::run {

struct KeyEvent {
  uint64_t slice = 0;
  int key = 0;  // virtual-key code
  bool down = false;
};

// --type's text with its escapes replaced: \n, \r, \b and \\ .
std::string TypedText(const std::string& option);

// The warning for a character that no key types, which is skipped.
std::string SkippedWarning(char32_t c);

// The fixed key presses and releases of the run, in slice order (within a
// slice releases come first): the --key holds, and --type's text when
// --key-slices is given. Characters no key types are skipped and added to
// skipped.
std::vector<KeyEvent> KeySchedule(const Options& o, std::u32string& skipped);

}  // namespace lurak::run
