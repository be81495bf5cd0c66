// SPDX-License-Identifier: MIT
#include "ui/AboutForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "ui/DialogArt.h"

namespace lurak::ui {

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, const QFont& font, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setGeometry(place);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(Machine& m, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_(m) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("O programu"));
  setFont(TahomaFont(11));
  setFixedSize(316, 273);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);

  Button1 = new QPushButton(QStringLiteral("U redu"), this);
  Button1->setGeometry(128, 240, 65, 25);
  Button1->setDefault(true);
  // The button is the only control that takes the focus, so it is first in
  // the tab order and Enter presses it.
  connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);

  Image1 = new QLabel(this);
  const QPixmap picture = ComputerPicture();
  Image1->setPixmap(picture);
  Image1->setGeometry(8, 8, picture.width(), picture.height());

  Label1 = MakeLabel(this, QStringLiteral("Lurak emulator verzija"), ArialFont(12, true), QRect(8, 184, 305, 17));
  // The keys beyond the machine's keyboard.
  Label2 = MakeLabel(this, QStringLiteral("Insert lijepi tekst, Esc prekida, Pause pauza"), TahomaFont(11),
                     QRect(8, 200, 305, 17));
  Label3 = MakeLabel(this, QStringLiteral("F8 zvuk, F9 brzo, F10 BMP, F11 PNG, F12 memorija"), TahomaFont(11),
                     QRect(8, 220, 305, 13));
}

void TfrmAbout::FormShow() {
  Label1->setText(QStringLiteral("Lurak emulator - verzija ") + QString::fromStdString(m_.VersionText));
}

void TfrmAbout::Button1Click() { accept(); }

void TfrmAbout::setVisible(bool visible) {
  // Centred before the window system window exists, so that the first
  // showing lands where every later one does (a window placed while it is
  // being shown is placed by its client area, not by its frame).
  if (visible && !isVisible()) {
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  QDialog::setVisible(visible);
}

void TfrmAbout::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    FormShow();
  }
  QDialog::showEvent(event);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Escape does not close the box.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace lurak::ui
