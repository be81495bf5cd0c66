// SPDX-License-Identifier: MIT
// The keys of a US keyboard by their place, as the host names the place:
// the X11/Wayland key code (evdev code plus 8) of the desktop, or the
// KeyboardEvent.code of a web browser. One table serves both front ends, so
// that a key in a given place reaches the same matrix key in either.
#pragma once

#include <cstdint>
#include <string_view>

namespace lurak {

// The virtual-key code (machine/VirtualKeys.h) of the key at a place on a
// US keyboard, or 0 for a place the table does not hold. The keypad's digit
// and navigation keys are not in it: which of the two they are depends on
// Num Lock, so the key's meaning decides.
int KeyAtScanCode(uint32_t x11KeyCode);
int KeyAtCodeName(std::string_view code);

// A web browser's key event as the desktop reads a key: a letter follows the
// letter on the key in the user's layout (key, KeyboardEvent.key), whatever
// the Shift state; every other key follows its place (code); the keypad's
// digits and navigation keys follow their meaning. Without a known place the
// character decides, as on a US keyboard (shifted punctuation counts as its
// unshifted key). 0 for a key that has no virtual-key code.
int WebVirtualKey(std::string_view code, std::string_view key);

}  // namespace lurak
