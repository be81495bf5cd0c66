// SPDX-License-Identifier: MIT
// lurak-run: the machine without its windows, for test programs and
// regression runs. It goes through the same start-up, Run and slice hook as
// the desktop program, with a host whose event delivery is this runner's
// turn at every slice end: it presses and releases keys by script and ends
// the run when asked. With --flat-ram it runs the bare processor over 64 KB
// of plain memory instead, for generic 6502 test programs.
//
// Options.cpp reads the command line, Typing.cpp turns the keys to type
// into a schedule, Run.cpp runs and reports; the library writes the PNG and
// WAV files.
#include <cstdio>
#include <exception>

#include "Options.h"
#include "Run.h"
#include "media/FileIo.h"
#include "media/IoError.h"

// Usage errors (the command line) end with status 2, everything that goes
// wrong in the run with 1. Messages echo names: escaped for the terminal.
int main(int argc, char** argv) {
  using namespace lurak::run;
  lurak::IgnoreFileSizeSignal();
  Options o;
  try {
    o = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lurak-run: %s\n%s", lurak::Printable(e.what()).c_str(), Usage.c_str());
    return 2;
  } catch (const InputError& e) {
    std::fprintf(stderr, "lurak-run: %s\n", lurak::Printable(e.what()).c_str());
    return 2;
  }
  try {
    return o.flatRam ? RunFlat(o) : RunMachine(o);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "lurak-run: %s\n", lurak::Printable(e.what()).c_str());
    return 1;
  }
}
