// SPDX-License-Identifier: MIT
// The setup dialog: the active ROM set, screen size, pace and the tape
// options. It edits the settings in memory; the file is written at close.
// exec() returns Accepted when the user accepts; reloading the ROM set and
// resizing the main window are the caller's.
#pragma once

#include <QDialog>

#include "machine/Machine.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace lurak::ui {

class TfrmSetup : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSetup(lurak::Machine& m, QWidget* parent = nullptr);

  // Handlers, public so that tests can drive them as the events would.
  void FormShow();
  void BitBtn1Click();  // accept
  void BitBtn2Click();  // cancel

  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QCheckBox* CheckBox = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void setVisible(bool visible) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  lurak::Machine& m_;
};

}  // namespace lurak::ui
