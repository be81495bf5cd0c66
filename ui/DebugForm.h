// SPDX-License-Identifier: MIT
// The debugger window ("Praćenje programa"): the disassembly following PC,
// the registers and flags (editable while the machine is paused), a memory
// panel, the breakpoints and watchpoints, and the commands: continue,
// pause, step, step over, step out and run to the cursor. It drives the
// machine's Debugger (debug/Debugger.h); the run control pauses the machine
// between two instructions and calls Stopped through the host.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "machine/Machine.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

namespace lurak::ui {

// 128 bytes as 16 lines of 8 with their characters; a cursor on one byte.
// Hexadecimal digits typed change the byte under the cursor (stored memory,
// as the viewer shows it); the arrows move the cursor, PageUp and PageDown
// go by 128 bytes, Home and End to the first and the last page, the wheel
// by two lines a notch.
class MemoryPanel : public QWidget {
  Q_OBJECT

 public:
  MemoryPanel(lurak::Machine& m, QWidget* parent);
  static constexpr int Lines = 16;
  static constexpr int PerLine = 8;
  static constexpr int LastStart = 0x10000 - Lines * PerLine;

  int Start() const { return start_; }
  uint16_t Cursor() const { return cursor_; }
  // Shows the address (on the first line when it was out of view) with
  // the cursor on it.
  void GoTo(uint16_t address);
  void SetStart(int start);
  QString LineText(int line) const;

 signals:
  void edited(uint16_t address);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void MoveCursor(int by);
  lurak::Machine& m_;
  int start_ = 0;
  uint16_t cursor_ = 0;
  int pendingNibble_ = -1;
  int charWidth_ = 8;
  int lineHeight_ = 14;
};

class TfrmDebug : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmDebug(lurak::Machine& m, QWidget* parent = nullptr);

  // Shows the window, or brings it to the front.
  void ShowDebugger();
  // The machine has stopped between two instructions (the host's
  // DebuggerStopped): the window comes up with the reason and the state.
  void Stopped();
  // Everything shown, from the machine.
  void Refresh();
  // "Prekidna točka na C000" and the like.
  static QString StopReasonText(const lurak::StopInfo& stop, const lurak::Symbols* symbols);

  // Commands, public so that tests can drive them as the buttons do.
  void btnNastaviClick();
  void btnPauzaClick();
  void btnKorakClick();
  void btnPrekoClick();
  void btnVanClick();
  void btnDoKursoraClick();
  void ToggleBreakpoint(uint16_t address);
  void GoToCode(const QString& text);
  void GoToMemory(const QString& text);
  // Hexadecimal bytes ("A9 00") or text in quotes ("READY" or 'READY'):
  // the next place after the memory cursor, wrapping round; false when
  // there is none or the pattern is empty or wrong.
  bool Search(const QString& text);
  void btnDodajNadzorClick();
  void btnUkloniClick();
  // Reads a label file; errors are shown in the reason line.
  void LoadSymbols(const QString& path);

  // The address of the disassembly line, or -1.
  int CodeAddress(int row) const;
  uint16_t CodeTop() const { return codeTop_; }

  static constexpr int CodeRows = 20;

  QTableWidget* tblKod = nullptr;
  QLineEdit* edKodAdresa = nullptr;
  QPushButton* btnNastavi = nullptr;
  QPushButton* btnPauza = nullptr;
  QPushButton* btnKorak = nullptr;
  QPushButton* btnPreko = nullptr;
  QPushButton* btnVan = nullptr;
  QPushButton* btnDoKursora = nullptr;
  QPushButton* btnOznake = nullptr;
  QLineEdit* edA = nullptr;
  QLineEdit* edX = nullptr;
  QLineEdit* edY = nullptr;
  QLineEdit* edS = nullptr;
  QLineEdit* edP = nullptr;
  QLineEdit* edPC = nullptr;
  QCheckBox* cbFlag[8] = {};  // bit 7 (N) first
  QLabel* lblRazlog = nullptr;
  QLabel* lblCiklusi = nullptr;
  MemoryPanel* memory = nullptr;
  QLineEdit* edMemAdresa = nullptr;
  QLineEdit* edTrazi = nullptr;
  QPushButton* btnTrazi = nullptr;
  QListWidget* lstTocke = nullptr;
  QLineEdit* edNadzor = nullptr;
  QCheckBox* cbCitanje = nullptr;
  QCheckBox* cbPisanje = nullptr;
  QPushButton* btnDodajNadzor = nullptr;
  QPushButton* btnUkloni = nullptr;
  QTimer* Timer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Resume(lurak::StepMode mode, uint16_t target = 0);
  void FillCode(bool follow = false);
  void FillRegisters();
  void FillStops();
  void UpdateButtons();
  void RegisterEdited(QLineEdit* edit);
  void FlagToggled(int bit, bool on);
  bool Paused() const;
  bool Running() const;

  lurak::Machine& m_;
  uint16_t codeTop_ = 0;
  bool symbolsTried_ = false;
  bool filling_ = false;
};

}  // namespace lurak::ui
