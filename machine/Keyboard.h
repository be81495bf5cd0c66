// Host keys (Windows virtual-key codes) into KeyState, and the matrix the
// processor reads at the 20 keyboard addresses.
#pragma once

#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

inline constexpr int VK_F10 = 121;
inline constexpr int VK_F12 = 123;

// The main window's key-down: F12 shows the memory viewer, F10 writes the
// capture (an error is shown through the host and the key is then not
// recorded), then the key is recorded. Codes above 255 are not recorded.
void FormKeyDown(Machine& m, int key);
void FormKeyUp(Machine& m, int key);

}  // namespace lurak
