// SPDX-License-Identifier: MIT
// What the dialogs share in looks: the fonts standing in for the Windows
// faces they were designed with, and the pictures on their buttons, all
// painted here in code so that the program carries no image files of others.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

class QListWidget;

namespace lurak::ui {

// The faces the windows were laid out with, matched by the DejaVu families
// at the same pixel heights. Tahoma is a narrow face: DejaVu Sans in its
// condensed cut keeps the texts within the places laid out for them.
// Courier New is drawn at whole-pixel character widths, as its columns
// were counted.
QFont TahomaFont(int pixelHeight, bool bold = false);
QFont ArialFont(int pixelHeight, bool bold = false);
QFont CourierFont(int pixelHeight, bool bold = false);
QFont LucidaConsoleFont(int pixelHeight);

// Makes every row of the list exactly rowHeight pixels high.
void SetRowHeight(QListWidget* list, int rowHeight);

// An icon with its own picture for the normal state and a greyed one for
// the disabled state.
QIcon IconWithGreyed(const QPixmap& normal);
QPixmap Greyed(const QPixmap& picture);

// 16 x 16 button glyphs. (The Close buttons' open door is ClosePicture(16) of
// ui/ToolbarArt.h, drawn once for the toolbar and the dialogs.)
QPixmap ArrowLeftGlyph();   // red arrow pointing left
QPixmap ArrowRightGlyph();  // red arrow pointing right
QPixmap OpenTapeGlyph();    // a folder with a cassette: open a tape file
QPixmap EjectGlyph();       // eject: close the tape
QPixmap TickGlyph();        // green tick: accept
QPixmap CrossGlyph();       // red cross: cancel

// The about box's picture of the computer, 300 x 168: the keyboard unit
// with a monitor on it, the monitor showing the prompt.
QPixmap ComputerPicture();

}  // namespace lurak::ui
