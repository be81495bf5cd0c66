// SPDX-License-Identifier: MIT
// The main window's pictures, painted in code: the toolbar buttons and the
// program's icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace lurak::ui {

// 16 x 16 unless stated.
QPixmap RunPicture();                 // blue triangle pointing right
QPixmap StopPicture();                // red stop sign lettered STOP
QPixmap LoadPicture();                // yellow open folder
QPixmap SavePicture();                // floppy disk
QPixmap TapePicture();                // cassette
QPixmap ResetPicture();               // white cross on a red disc
QPixmap SetupPicture();               // tools: a spanner and a screwdriver
QPixmap AboutPicture();               // red question mark on a yellow disc
QPixmap ClosePicture(int size = 18);  // an open door, 18 x 18 (the dialogs' at 16)

// The disabled state's picture: the same drawing in light greys, so that a
// greyed button still shows what it does.
QPixmap GreyedPicture(const QPixmap& picture);
// A button's icon: the picture, and for the disabled state its greyed one.
QIcon ToolbarIcon(const QPixmap& picture);

// A small computer: a monitor on a keyboard unit, at 16, 32, 48 and 64
// pixels.
QIcon ProgramIcon();
QPixmap ComputerIcon(int size);

}  // namespace lurak::ui
