// SPDX-License-Identifier: MIT
// Host key events as the Windows virtual-key codes that KeyState and the
// keyboard matrix are numbered by.
#pragma once

#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace lurak::ui {

// Letters follow the letter on the key in the host's layout, whatever the
// Shift state. The digit row, the punctuation keys, the arrows, function
// keys and the other named keys follow the key's place on a US keyboard,
// taken from the native scan code (on X11 and Wayland the evdev code plus
// 8). Without a scan code (offscreen platform, synthetic events) the key
// code decides. Returns 0 for a key that has no virtual-key code.
int VirtualKey(int qtKey, uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers);
int VirtualKey(const QKeyEvent& event);

}  // namespace lurak::ui
