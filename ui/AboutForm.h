// SPDX-License-Identifier: MIT
// The about box: a picture of the computer and the program's version line.
#pragma once

#include <QDialog>

#include "machine/Machine.h"

class QLabel;
class QPushButton;

namespace lurak::ui {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(lurak::Machine& m, QWidget* parent = nullptr);

  // Handlers, public so that tests can drive them as the events would.
  void FormShow();
  void Button1Click();

  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* Button1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void setVisible(bool visible) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  lurak::Machine& m_;
};

}  // namespace lurak::ui
