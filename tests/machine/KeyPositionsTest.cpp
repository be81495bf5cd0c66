// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "machine/KeyPositions.h"
#include "machine/VirtualKeys.h"

namespace lurak {
namespace {

struct WebKey {
  const char* code;  // KeyboardEvent.code
  const char* key;   // KeyboardEvent.key
  int want;
};

// The desktop's rules, told in a browser's terms.
constexpr WebKey WebKeys[] = {
    // Letters follow the letter on the key in the user's layout.
    {"KeyA", "a", 'A'},
    {"KeyA", "A", 'A'},
    {"KeyQ", "a", 'A'},         // AZERTY: A where US has Q
    {"KeyZ", "y", 'Y'},         // QWERTZ
    {"KeyA", "\xD1\x84", 'A'},  // a Cyrillic letter: the place decides
    // Digits, punctuation and named keys follow the place on a US keyboard.
    {"Digit1", "!", '1'},
    {"Digit1", "&", '1'},  // AZERTY's unshifted 1 key
    {"Digit8", "*", '8'},
    {"Minus", "-", VkOemMinus},
    {"Equal", "+", VkOemPlus},
    {"BracketLeft", "\xC5\xA1", VkOem4},  // the Croatian layout's letter left of P's neighbour
    {"Semicolon", ":", VkOem1},
    {"Quote", "'", VkOem7},
    {"Backquote", "`", VkOem3},
    {"Backslash", "\\", VkOem5},
    {"IntlBackslash", "<", VkOem102},
    {"Slash", "?", VkOem2},
    {"Enter", "Enter", VkReturn},
    {"NumpadEnter", "Enter", VkReturn},
    {"Backspace", "Backspace", VkBack},
    {"Space", " ", VkSpace},
    {"ShiftLeft", "Shift", VkShift},
    {"ShiftRight", "Shift", VkShift},
    {"ControlRight", "Control", VkControl},
    {"F1", "F1", VkF1},
    {"F4", "F4", VkF4},
    {"F12", "F12", VkF12},
    {"ArrowUp", "ArrowUp", VkUp},
    {"ArrowLeft", "ArrowLeft", VkLeft},
    // The keypad's digits and navigation keys follow their meaning.
    {"Numpad7", "7", VkNumpad0 + 7},
    {"Numpad8", "ArrowUp", VkUp},
    {"Numpad1", "End", VkEnd},
    {"NumpadDecimal", ",", VkDecimal},
    {"NumpadDecimal", "Delete", VkDelete},
    {"NumpadMultiply", "*", VkMultiply},
    // No known place: the character as a US keyboard types it.
    {"", "?", VkOem2},
    {"", "!", '1'},
    {"", "7", '7'},
    {"Unidentified", "Unidentified", 0},
    {"", "", 0},
    {"Numpad5", "Clear", 0},
};

TEST(KeyPositions, WebKeysFollowTheDesktopsRules) {
  for (const WebKey& k : WebKeys) EXPECT_EQ(WebVirtualKey(k.code, k.key), k.want) << k.code << " / " << k.key;
}

// The desktop's side of the one table; keys without a fixed place read 0.
TEST(KeyPositions, X11KeyCodes) {
  struct Scan {
    uint32_t code;
    int want;
  };
  for (const Scan s :
       {Scan{38, 'A'}, Scan{10, '1'}, Scan{34, VkOem4}, Scan{36, VkReturn}, Scan{104, VkReturn}, Scan{111, VkUp},
        Scan{135, VkApps}, Scan{79, 0}, Scan{0, 0}, Scan{255, 0}, Scan{256, 0}, Scan{0xFFFFFFFF, 0}})
    EXPECT_EQ(KeyAtScanCode(s.code), s.want) << s.code;
}

}  // namespace
}  // namespace lurak
