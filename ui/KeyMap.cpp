// SPDX-License-Identifier: MIT
#include "ui/KeyMap.h"

#include <QKeyEvent>

#include "machine/KeyPositions.h"
#include "machine/VirtualKeys.h"

namespace lurak::ui {

namespace {

// The code of a key without a usable scan code, by the character or name
// Qt gives it; shifted punctuation counts as its unshifted key on a US
// keyboard.
int FromQtKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  // Qt's digit keys have the ASCII values, so the main row needs no conversion; keypad 7 becomes
  // VkNumpad0 + 7.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VkNumpad0 + (key - Qt::Key_0) : key;
  // Must precede the general switch, where the same Qt keys mean the main block: an asterisk there
  // is '8', a plus VkOemPlus. Other keypad keys, such as Home with Num Lock off, fall through to
  // it.
  if (keypad) {
    switch (key) {
      case Qt::Key_Asterisk: return VkMultiply;
      case Qt::Key_Plus: return VkAdd;
      case Qt::Key_Minus: return VkSubtract;
      case Qt::Key_Period:
      case Qt::Key_Comma: return VkDecimal;
      case Qt::Key_Slash: return VkDivide;
      default: break;
    }
  }
  // Both numberings run without gaps, so F3 is VkF1 + 2. F13 and up have no table entry and arrive
  // here even with a scan code.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VkF1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VkBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab.
    case Qt::Key_Backtab: return VkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VkReturn;
    case Qt::Key_Shift: return VkShift;
    case Qt::Key_Control: return VkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VkMenu;
    case Qt::Key_Pause: return VkPause;
    case Qt::Key_CapsLock: return VkCapital;
    case Qt::Key_Escape: return VkEscape;
    case Qt::Key_Space: return VkSpace;
    case Qt::Key_PageUp: return VkPrior;
    case Qt::Key_PageDown: return VkNext;
    case Qt::Key_End: return VkEnd;
    case Qt::Key_Home: return VkHome;
    case Qt::Key_Left: return VkLeft;
    case Qt::Key_Up: return VkUp;
    case Qt::Key_Right: return VkRight;
    case Qt::Key_Down: return VkDown;
    case Qt::Key_Print: return VkSnapshot;
    case Qt::Key_Insert: return VkInsert;
    case Qt::Key_Delete: return VkDelete;
    case Qt::Key_Meta: return VkLWin;
    case Qt::Key_Menu: return VkApps;
    case Qt::Key_NumLock: return VkNumLock;
    case Qt::Key_ScrollLock: return VkScroll;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VkOem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VkOem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VkOem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VkOem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VkOem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VkOem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VkOem7;
    // Shifted digits of a US keyboard.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

}  // namespace

int VirtualKey(int qtKey, uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers) {
  // Qt reports letters in upper case whatever the Shift state.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
  // The places of a US keyboard, shared with the web front end.
  if (const int placed = KeyAtScanCode(nativeScanCode)) return placed;
  return FromQtKey(qtKey, modifiers);
}

int VirtualKey(const QKeyEvent& event) { return VirtualKey(event.key(), event.nativeScanCode(), event.modifiers()); }

}  // namespace lurak::ui
