// lurak-run: the machine without its windows, for test programs and
// regression runs. It goes through the same start-up, Run and slice hook as
// the desktop program, with a host whose event delivery is this runner's
// turn at every slice end: it presses and releases keys by script and ends
// the run when asked. With --flat-ram it runs the bare processor over 64 KB
// of plain memory instead, for generic 6502 test programs.
//
// Options.cpp reads the command line, Typing.cpp turns the keys to type
// into a schedule, Run.cpp runs and reports, MediaFiles.cpp writes PNG and
// WAV.
#include <cstdio>

#include "Options.h"
#include "Run.h"

int main(int argc, char** argv) {
  using namespace lurak::run;
  Options o;
  try {
    o = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lurak-run: %s\n%s", e.what(), Usage);
    return 2;
  } catch (const InputError& e) {
    std::fprintf(stderr, "lurak-run: %s\n", e.what());
    return 1;
  }
  try {
    return o.flatRam ? RunFlat(o) : RunMachine(o);
  } catch (const InputError& e) {
    std::fprintf(stderr, "lurak-run: %s\n", e.what());
    return 1;
  }
}
