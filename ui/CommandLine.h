// SPDX-License-Identifier: MIT
// The desktop program's command line:
//   lurak-emulator [--help] [--version] [--rom-set N] [--fast] [FILE.tap | FILE.dmp]
// read before any window exists, so that --help and --version need no
// display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lurak::ui {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<int> romSet;  // 1..5, for this run only
  bool fast = false;          // fast mode for this run only
  std::string file;           // a tape or snapshot, as if dropped on the window
  std::string error;          // what was wrong; empty when the line is good
};

// args without the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// What --help prints.
std::string UsageText();

}  // namespace lurak::ui
