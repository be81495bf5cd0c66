#pragma once

#include "machine/Machine.h"

namespace lurak {

// Fills Memory with 0xFF, then loads the active set's BASIC image at 0xC000
// and CRT image at 0xE000 from the program's folder. Throws IoError at the
// first failure; what was loaded before it stays.
void LoadRomSet(Machine& m);

}  // namespace lurak
