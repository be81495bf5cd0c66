// SPDX-License-Identifier: MIT
// PNG screenshots: the machine's picture at the window's scale, saved under
// names of the date and a number that never replace a file.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>

namespace lurak::ui {

// FrameBitmap's picture (rows of 32 bytes, most significant bit leftmost,
// 1 white) as a one-bit PNG, each pixel scale x scale: the library's writer.
QByteArray PicturePng(const std::array<uint8_t, 8192>& frame, int scale);

// "lurak-2026-12-21-001.png": the date and the number, at least 3 digits.
QString ScreenshotName(const QDate& date, qint64 number);

// Writes png into folder under the first name of the date whose number is
// above every one there (past 18 digits, the lowest number no name has),
// never replacing a file that appears meanwhile.
// Returns the file's path. Throws IoError.
QString SaveScreenshot(const QString& folder, const QByteArray& png, const QDate& date);

}  // namespace lurak::ui
