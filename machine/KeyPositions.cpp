// SPDX-License-Identifier: MIT
#include "machine/KeyPositions.h"

#include <array>

#include "machine/Typing.h"
#include "machine/VirtualKeys.h"

namespace lurak {

namespace {

struct Place {
  uint8_t x11;       // evdev code + 8
  const char* code;  // KeyboardEvent.code
  uint8_t key;       // virtual-key code
};

// Every place of a US keyboard that has a fixed virtual-key code.
constexpr Place Places[] = {
    {9, "Escape", VkEscape},
    {10, "Digit1", '1'},
    {11, "Digit2", '2'},
    {12, "Digit3", '3'},
    {13, "Digit4", '4'},
    {14, "Digit5", '5'},
    {15, "Digit6", '6'},
    {16, "Digit7", '7'},
    {17, "Digit8", '8'},
    {18, "Digit9", '9'},
    {19, "Digit0", '0'},
    {20, "Minus", VkOemMinus},
    {21, "Equal", VkOemPlus},
    {22, "Backspace", VkBack},
    {23, "Tab", VkTab},
    {24, "KeyQ", 'Q'},
    {25, "KeyW", 'W'},
    {26, "KeyE", 'E'},
    {27, "KeyR", 'R'},
    {28, "KeyT", 'T'},
    {29, "KeyY", 'Y'},
    {30, "KeyU", 'U'},
    {31, "KeyI", 'I'},
    {32, "KeyO", 'O'},
    {33, "KeyP", 'P'},
    {34, "BracketLeft", VkOem4},
    {35, "BracketRight", VkOem6},
    {36, "Enter", VkReturn},
    {37, "ControlLeft", VkControl},
    {38, "KeyA", 'A'},
    {39, "KeyS", 'S'},
    {40, "KeyD", 'D'},
    {41, "KeyF", 'F'},
    {42, "KeyG", 'G'},
    {43, "KeyH", 'H'},
    {44, "KeyJ", 'J'},
    {45, "KeyK", 'K'},
    {46, "KeyL", 'L'},
    {47, "Semicolon", VkOem1},
    {48, "Quote", VkOem7},
    {49, "Backquote", VkOem3},
    {50, "ShiftLeft", VkShift},
    {51, "Backslash", VkOem5},
    {52, "KeyZ", 'Z'},
    {53, "KeyX", 'X'},
    {54, "KeyC", 'C'},
    {55, "KeyV", 'V'},
    {56, "KeyB", 'B'},
    {57, "KeyN", 'N'},
    {58, "KeyM", 'M'},
    {59, "Comma", VkOemComma},
    {60, "Period", VkOemPeriod},
    {61, "Slash", VkOem2},
    {62, "ShiftRight", VkShift},
    {63, "NumpadMultiply", VkMultiply},
    {64, "AltLeft", VkMenu},
    {65, "Space", VkSpace},
    {66, "CapsLock", VkCapital},
    {67, "F1", VkF1},
    {68, "F2", VkF2},
    {69, "F3", VkF3},
    {70, "F4", VkF4},
    {71, "F5", VkF5},
    {72, "F6", VkF6},
    {73, "F7", VkF7},
    {74, "F8", VkF8},
    {75, "F9", VkF9},
    {76, "F10", VkF10},
    {77, "NumLock", VkNumLock},
    {78, "ScrollLock", VkScroll},
    {82, "NumpadSubtract", VkSubtract},
    {86, "NumpadAdd", VkAdd},
    {94, "IntlBackslash", VkOem102},  // the extra key beside the left Shift of ISO keyboards
    {95, "F11", VkF11},
    {96, "F12", VkF12},
    {104, "NumpadEnter", VkReturn},
    {105, "ControlRight", VkControl},
    {106, "NumpadDivide", VkDivide},
    {107, "PrintScreen", VkSnapshot},
    {108, "AltRight", VkMenu},
    {110, "Home", VkHome},
    {111, "ArrowUp", VkUp},
    {112, "PageUp", VkPrior},
    {113, "ArrowLeft", VkLeft},
    {114, "ArrowRight", VkRight},
    {115, "End", VkEnd},
    {116, "ArrowDown", VkDown},
    {117, "PageDown", VkNext},
    {118, "Insert", VkInsert},
    {119, "Delete", VkDelete},
    {127, "Pause", VkPause},
    {133, "MetaLeft", VkLWin},
    {134, "MetaRight", VkRWin},
    {135, "ContextMenu", VkApps},
};

constexpr std::array<uint8_t, 256> BuildScanTable() {
  std::array<uint8_t, 256> t{};
  for (const Place& p : Places) t[p.x11] = p.key;
  return t;
}

constexpr std::array<uint8_t, 256> ScanTable = BuildScanTable();

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

int KeyAtScanCode(uint32_t x11KeyCode) { return x11KeyCode < ScanTable.size() ? ScanTable[x11KeyCode] : 0; }

int KeyAtCodeName(std::string_view code) {
  for (const Place& p : Places)
    if (code == p.code) return p.key;
  return 0;
}

int WebVirtualKey(std::string_view code, std::string_view key) {
  if (key.size() == 1 && IsAsciiLetter(key[0])) return key[0] & ~0x20;
  if (const int placed = KeyAtCodeName(code)) return placed;
  if (code.starts_with("Numpad")) {
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return VkNumpad0 + (key[0] - '0');
    if (key == "." || key == ",") return VkDecimal;
    // Without Num Lock: Home, ArrowUp and the rest, named as their places.
    return KeyAtCodeName(key);
  }
  // No place the table knows (a virtual keyboard, a key of another kind):
  // the character as a US keyboard types it.
  if (key.size() == 1) {
    if (const std::optional<TypedKey> typed = KeyForChar(static_cast<unsigned char>(key[0]))) return typed->key;
  }
  return KeyAtCodeName(key);
}

}  // namespace lurak
