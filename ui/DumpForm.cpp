// SPDX-License-Identifier: MIT
#include "ui/DumpForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

#include "machine/Keyboard.h"
#include "machine/VirtualKeys.h"
#include "ui/DebugForm.h"
#include "ui/DialogArt.h"
#include "ui/KeyMap.h"
#include "ui/ToolbarArt.h"

namespace lurak::ui {

namespace {

constexpr int32_t PageSize = 0x80;
constexpr int32_t LastPage = 0xFF80;

QString Hex(unsigned value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

uint16_t Vector(const Machine& m, unsigned low) {
  return static_cast<uint16_t>(m.Memory[low] | (m.Memory[low + 1] << 8));
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setFont(CourierFont(13, true));
  label->move(left, top);
  label->adjustSize();
  return label;
}

QFrame* MakeBevel(QWidget* parent, int left, int top, int width, int height) {
  auto* bevel = new QFrame(parent);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(left, top, width, height);
  return bevel;
}

void SetLabel(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  label->adjustSize();
}

}  // namespace

TfrmDump::TfrmDump(Machine& m, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_(m) {
  setObjectName(QStringLiteral("frmDump"));
  setWindowTitle(QStringLiteral("Pregled sadržaja memorije"));
  setFont(TahomaFont(11));
  setFixedSize(274, 329);
  move(162, 131);

  // The frames first, so that they lie beneath what they enclose.
  Bevel1 = MakeBevel(this, 8, 8, 257, 265);
  Bevel2 = MakeBevel(this, 8, 280, 257, 41);

  sbMinus = new QToolButton(this);
  sbMinus->setGeometry(16, 16, 33, 25);
  sbMinus->setIcon(IconWithGreyed(ArrowLeftGlyph()));
  sbMinus->setFocusPolicy(Qt::NoFocus);
  connect(sbMinus, &QToolButton::clicked, this, &TfrmDump::sbMinusClick);

  sbPlus = new QToolButton(this);
  sbPlus->setGeometry(50, 16, 33, 25);
  sbPlus->setIcon(IconWithGreyed(ArrowRightGlyph()));
  sbPlus->setFocusPolicy(Qt::NoFocus);
  connect(sbPlus, &QToolButton::clicked, this, &TfrmDump::sbPlusClick);

  btnZatvori = new QPushButton(QStringLiteral("Zatvori"), this);
  btnZatvori->setGeometry(176, 16, 81, 25);
  btnZatvori->setFont(TahomaFont(11, true));
  btnZatvori->setIcon(IconWithGreyed(ClosePicture(16)));
  connect(btnZatvori, &QPushButton::clicked, this, &TfrmDump::btnZatvoriClick);

  // Beside the arrows: the debugger window.
  btnPracenje = new QPushButton(QStringLiteral("Praćenje"), this);
  btnPracenje->setObjectName(QStringLiteral("btnPracenje"));
  btnPracenje->setGeometry(90, 16, 81, 25);
  btnPracenje->setToolTip(QStringLiteral("Praćenje programa (F7)"));
  btnPracenje->setFocusPolicy(Qt::NoFocus);
  connect(btnPracenje, &QPushButton::clicked, this, [this] {
    if (debug_ != nullptr) debug_->ShowDebugger();
  });

  ListBox = new QListWidget(this);
  ListBox->setGeometry(16, 48, 241, 217);
  ListBox->setFont(LucidaConsoleFont(13));
  SetRowHeight(ListBox, 13);
  ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  Label1 = MakeLabel(this, QStringLiteral("SV BDIZC"), 24, 286);
  Label2 = MakeLabel(this, QStringLiteral("PC"), 104, 286);
  Label3 = MakeLabel(this, QStringLiteral("NMI"), 144, 286);
  Label4 = MakeLabel(this, QStringLiteral("RES"), 184, 286);
  Label5 = MakeLabel(this, QStringLiteral("IRQ"), 224, 286);
  lblFlags = MakeLabel(this, QStringLiteral("00 00000"), 24, 302);
  lblPC = MakeLabel(this, QStringLiteral("0000"), 104, 302);
  lblNMI = MakeLabel(this, QStringLiteral("0000"), 144, 302);
  lblRES = MakeLabel(this, QStringLiteral("0000"), 184, 302);
  lblIRQ = MakeLabel(this, QStringLiteral("0000"), 224, 302);

  Timer = new QTimer(this);
  Timer->setInterval(10);
  connect(Timer, &QTimer::timeout, this, &TfrmDump::TimerTimer);

  // Key preview: the viewer's key handler sees the keys before the control
  // that has the focus, and leaves them to it.
  ListBox->installEventFilter(this);
  btnZatvori->installEventFilter(this);
  installEventFilter(this);
}

void TfrmDump::ShowViewer() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

QString TfrmDump::DumpLine(const Machine& m, int32_t a) {
  QString line = Hex(static_cast<unsigned>(a) & 0xFFFFu, 4) + QStringLiteral(": ");
  for (int k = 0; k < 8; ++k) {
    if (k > 0) line += QLatin1Char(' ');
    line += Hex(m.Memory[static_cast<uint32_t>(a + k) & 0xFFFFu], 2);
  }
  return line;
}

void TfrmDump::FormShow() {
  UpdatePageButtons();
  ListBox->clear();
  Timer->start();
}

void TfrmDump::TimerTimer() {
  // The list is rebuilt at every tick, so a line selected in it does not
  // stay selected. Its lines are rewritten in place rather than removed and
  // added again: a list refilled from scratch lays itself out only on a
  // later pass of the event loop, and while the machine runs the next tick
  // always comes first, so it would never be painted with its lines.
  ListBox->clearSelection();
  ListBox->setCurrentItem(nullptr);
  if (ListBox->count() != 16) {
    ListBox->clear();
    for (int i = 0; i < 16; ++i) ListBox->addItem(QString());
  }
  for (int i = 0; i < 16; ++i) ListBox->item(i)->setText(DumpLine(m_, m_.DumpStart + 8 * i));

  QString flags;
  for (int bit = 7; bit >= 0; --bit) flags += (m_.Cpu.P >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0');
  SetLabel(lblFlags, flags);
  SetLabel(lblPC, Hex(m_.Cpu.PC, 4));
  SetLabel(lblNMI, Hex(Vector(m_, 0xFFFA), 4));
  SetLabel(lblRES, Hex(Vector(m_, 0xFFFC), 4));
  SetLabel(lblIRQ, Hex(Vector(m_, 0xFFFE), 4));
}

void TfrmDump::sbMinusClick() {
  m_.DumpStart -= PageSize;
  UpdatePageButtons();
}

void TfrmDump::sbPlusClick() {
  m_.DumpStart += PageSize;
  UpdatePageButtons();
}

void TfrmDump::FormKeyDown(int virtualKey) {
  if (virtualKey == VkLeft && sbMinus->isEnabled()) sbMinus->click();
  if (virtualKey == VkRight && sbPlus->isEnabled()) sbPlus->click();
}

void TfrmDump::btnZatvoriClick() { close(); }

void TfrmDump::FormClose() {
  // Qt paints every window double-buffered already; all that is left to do
  // on closing is to stop the refresh.
  Timer->stop();
}

void TfrmDump::UpdatePageButtons() {
  sbMinus->setEnabled(m_.DumpStart > 0);
  sbPlus->setEnabled(m_.DumpStart < LastPage);
}

void TfrmDump::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system (a window uncovered or
  // restored), not from going from hidden to shown.
  if (!event->spontaneous()) FormShow();
}

void TfrmDump::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

bool TfrmDump::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    // A key goes first to the control with the focus and, if that control
    // leaves it, on to the window: handle it only where it first arrives.
    bool first = watched != this;
    if (watched == this) {
      const QWidget* focus = QApplication::focusWidget();
      first = focus == nullptr || focus == this || !isAncestorOf(focus);
    }
    if (first) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (event->type() == QEvent::KeyPress) {
        if (key->key() == Qt::Key_Left) FormKeyDown(VkLeft);
        if (key->key() == Qt::Key_Right) FormKeyDown(VkRight);
      }
      if (PassKey(key)) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TfrmDump::PassKey(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Left || key == Qt::Key_Right) return false;
  const int vk = VirtualKey(*event);
  if (vk == 0) return false;
  if (vk == VkF7) {
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat() && debug_ != nullptr) debug_->ShowDebugger();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    lurak::FormKeyDown(m_, vk);
  } else if (!event->isAutoRepeat()) {
    lurak::FormKeyUp(m_, vk);
  }
  // The list would take letters and Home/End for its own selection.
  return true;
}

void TfrmDump::changeEvent(QEvent* event) {
  // As for the main window: the key-ups of keys held now go elsewhere.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) lurak::ReleaseAllKeys(m_);
  QWidget::changeEvent(event);
}

}  // namespace lurak::ui
