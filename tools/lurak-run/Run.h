// SPDX-License-Identifier: MIT
// The run itself: the machine through the desktop program's start-up, Run
// and slice hook, or the bare processor over flat memory; then the report
// and the files the options ask for.
#pragma once

#include "Options.h"

namespace lurak::run {

// Both return the exit status and throw InputError for what stops a run
// before it starts.
int RunMachine(const Options& o);
int RunFlat(const Options& o);

}  // namespace lurak::run
