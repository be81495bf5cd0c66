// SPDX-License-Identifier: MIT
// The memory viewer: 128 bytes of memory, the status flags, the program
// counter and the three vectors, refreshed every 10 ms while it is shown.
// It only reads the machine; the page it shows is the machine's DumpStart,
// so it survives closing and reopening the viewer.
#pragma once

#include <QString>
#include <QWidget>

#include "machine/Machine.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

namespace lurak::ui {

class TfrmDebug;

class TfrmDump : public QWidget {
  Q_OBJECT

 public:
  // A top-level window even when given a parent (the parent only ties the
  // lifetimes together).
  explicit TfrmDump(lurak::Machine& m, QWidget* parent = nullptr);

  // Shows the viewer, or brings it to the front when it is already shown.
  void ShowViewer();
  // The debugger window its button opens.
  void SetDebugger(TfrmDebug* debug) { debug_ = debug; }

  // The line shown for the eight bytes at address a.
  static QString DumpLine(const lurak::Machine& m, int32_t a);

  // Handlers, public so that tests can drive them as the events would.
  void FormShow();
  void TimerTimer();
  void sbMinusClick();
  void sbPlusClick();
  void FormKeyDown(int virtualKey);
  void btnZatvoriClick();
  void FormClose();

  // Controls, named as the window's designer named them.
  QFrame* Bevel1 = nullptr;
  QToolButton* sbMinus = nullptr;
  QToolButton* sbPlus = nullptr;
  QPushButton* btnZatvori = nullptr;
  QPushButton* btnPracenje = nullptr;  // opens the debugger window
  QListWidget* ListBox = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* lblFlags = nullptr;
  QLabel* lblPC = nullptr;
  QLabel* lblNMI = nullptr;
  QLabel* lblRES = nullptr;
  QLabel* lblIRQ = nullptr;
  QTimer* Timer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdatePageButtons();
  // A key typed while the viewer has the focus goes on to the machine,
  // unless it is the viewer's own (the arrows that page).
  bool PassKey(QKeyEvent* event);
  void changeEvent(QEvent* event) override;

  lurak::Machine& m_;
  TfrmDebug* debug_ = nullptr;
};

}  // namespace lurak::ui
