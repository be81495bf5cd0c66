// SPDX-License-Identifier: MIT
#include "ui/SetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "ui/DialogArt.h"

namespace lurak::ui {

namespace {

constexpr int ComboHeight = 21;
constexpr int CheckHeight = 17;

QComboBox* MakeCombo(QWidget* parent, int left, int top, int width) {
  // A plain drop-down list: free text would stand for no item and store a
  // value that no item has.
  auto* box = new QComboBox(parent);
  box->setEditable(false);
  box->setGeometry(left, top, width, ComboHeight);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

void Select(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

// Blanks as the settings file's descriptions may carry them: spaces and
// control characters.
bool IsBlank(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

TfrmSetup::TfrmSetup(Machine& m, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_(m) {
  setObjectName(QStringLiteral("frmSetup"));
  setWindowTitle(QStringLiteral("Postavke"));
  setFont(TahomaFont(11));
  setFixedSize(345, 177);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 9, 329, 128);

  Label1 = MakeLabel(this, QStringLiteral("Verzija sistemskih ROM-ova:"), 18, 20);
  ComboBox1 = MakeCombo(this, 160, 16, 169);
  Label2 = MakeLabel(this, QStringLiteral("Veličina ekrana:"), 78, 44);
  ComboBox2 = MakeCombo(this, 160, 40, 105);
  ComboBox2->addItems({QStringLiteral("normalno"), QStringLiteral("dvostruko")});
  Label3 = MakeLabel(this, QStringLiteral("Brzina emulacije:"), 73, 68);
  ComboBox3 = MakeCombo(this, 160, 64, 169);
  ComboBox3->addItems({QStringLiteral("uspori na brzinu Luraka"), QStringLiteral("najbrže što može")});

  CheckBox = new QCheckBox(QStringLiteral("zvuk kod učitavanja sa kazete"), this);
  CheckBox->setGeometry(160, 88, 169, CheckHeight);
  CheckBox1 = new QCheckBox(QStringLiteral("ubrzano učitavanje sa kazete"), this);
  CheckBox1->setGeometry(160, 112, 169, CheckHeight);

  BitBtn1 = new QPushButton(IconWithGreyed(TickGlyph()), QStringLiteral("&Prihvati"), this);
  BitBtn1->setGeometry(184, 144, 73, 25);
  BitBtn2 = new QPushButton(IconWithGreyed(CrossGlyph()), QStringLiteral("&Otkaži"), this);
  BitBtn2->setGeometry(264, 144, 73, 25);
  connect(BitBtn1, &QPushButton::clicked, this, &TfrmSetup::BitBtn1Click);
  // Escape and the close box cancel the same way (QDialog::reject).
  connect(BitBtn2, &QPushButton::clicked, this, &TfrmSetup::BitBtn2Click);

  setTabOrder(ComboBox1, ComboBox2);
  setTabOrder(ComboBox2, ComboBox3);
  setTabOrder(ComboBox3, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  setTabOrder(BitBtn2, CheckBox);
  setTabOrder(CheckBox, CheckBox1);
}

void TfrmSetup::FormShow() {
  const Settings& s = m_.Config;
  ComboBox1->clear();
  // Each item remembers the set it was built from, so that a set with a
  // blank description before a described one does not shift the rest.
  for (int n = 1; n <= 5; ++n) {
    if (!IsBlank(s.opis[n])) ComboBox1->addItem(QString::fromStdString(s.opis[n]), n);
  }
  ComboBox1->setCurrentIndex(ComboBox1->findData(s.aktivni));
  Select(ComboBox2, s.x2);
  // Item 0 paces, item 1 does not; computed without arithmetic on the
  // stored value, which a hand-edited file may set to any 32-bit number.
  Select(ComboBox3, s.uspori == 1 ? 0 : s.uspori == 0 ? 1 : -1);
  CheckBox->setChecked(s.zvuk > 0);
  CheckBox1->setChecked(s.turbo > 0);
}

void TfrmSetup::BitBtn1Click() {
  Settings& s = m_.Config;
  // A list shows no item only when its setting held a value no item stands
  // for and the user chose none: that setting stays what it was (for the
  // ROM set, 0 would name no set).
  if (ComboBox1->currentIndex() >= 0) s.aktivni = ComboBox1->currentData().toInt();
  if (ComboBox2->currentIndex() >= 0) s.x2 = ComboBox2->currentIndex();
  if (ComboBox3->currentIndex() >= 0) s.uspori = 1 - ComboBox3->currentIndex();
  m_.PacingOn = s.uspori;
  s.zvuk = CheckBox->isChecked() ? 1 : 0;
  s.turbo = CheckBox1->isChecked() ? 1 : 0;
  done(QDialog::Accepted);
}

void TfrmSetup::BitBtn2Click() { reject(); }

void TfrmSetup::keyPressEvent(QKeyEvent* event) {
  // No default button: Enter presses a button only when that button has the
  // focus (and the button takes it itself). Escape cancels.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmSetup::setVisible(bool visible) {
  // Centred before the window system window exists, so that the first
  // showing lands where every later one does (a window placed while it is
  // being shown is placed by its client area, not by its frame).
  if (visible && !isVisible()) {
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  QDialog::setVisible(visible);
}

void TfrmSetup::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    FormShow();
  }
  QDialog::showEvent(event);
}

}  // namespace lurak::ui
