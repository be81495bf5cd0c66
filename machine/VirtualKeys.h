// Windows virtual-key codes: the numbers KeyState and the keyboard matrix
// know host keys by. Letters and digits are their upper-case ASCII codes
// ('A', '7').
#pragma once

namespace lurak {

enum : int {
  VkBack = 8, VkTab = 9, VkReturn = 13, VkShift = 16, VkControl = 17, VkMenu = 18,
  VkPause = 19, VkCapital = 20, VkEscape = 27, VkSpace = 32, VkPrior = 33, VkNext = 34,
  VkEnd = 35, VkHome = 36, VkLeft = 37, VkUp = 38, VkRight = 39, VkDown = 40,
  VkSnapshot = 44, VkInsert = 45, VkDelete = 46, VkLWin = 91, VkRWin = 92, VkApps = 93,
  VkNumpad0 = 96, VkMultiply = 106, VkAdd = 107, VkSubtract = 109, VkDecimal = 110,
  VkDivide = 111,
  VkF1 = 112, VkF2 = 113, VkF3 = 114, VkF4 = 115, VkF5 = 116, VkF6 = 117,
  VkF7 = 118, VkF8 = 119, VkF9 = 120, VkF10 = 121, VkF11 = 122, VkF12 = 123,
  VkNumLock = 144, VkScroll = 145,
  VkOem1 = 186, VkOemPlus = 187, VkOemComma = 188, VkOemMinus = 189, VkOemPeriod = 190,
  VkOem2 = 191, VkOem3 = 192, VkOem4 = 219, VkOem5 = 220, VkOem6 = 221, VkOem7 = 222,
  VkOem102 = 226,
};

}  // namespace lurak
