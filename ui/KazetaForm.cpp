// SPDX-License-Identifier: MIT
#include "ui/KazetaForm.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "machine/TapePlayer.h"
#include "media/IoError.h"
#include "ui/DialogArt.h"
#include "ui/UiHooks.h"

namespace lurak::ui {

namespace {

QPushButton* MakeButton(QWidget* parent, const QString& text, const QPixmap& glyph, int left, int top) {
  auto* button = new QPushButton(IconWithGreyed(glyph), text, parent);
  button->setGeometry(left, top, 81, 25);
  return button;
}

}  // namespace

TfrmKazeta::TfrmKazeta(Machine& m, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_(m) {
  setObjectName(QStringLiteral("frmKazeta"));
  setWindowTitle(QStringLiteral("Kazeta"));
  setFont(TahomaFont(11));
  setFixedSize(289, 209);
  move(360, 188);

  lblKazeta = new QLabel(this);
  lblKazeta->move(8, 8);

  ListBox = new QListWidget(this);
  ListBox->setGeometry(8, 24, 185, 177);
  // Courier New 9 point: the columns of the lines must line up.
  ListBox->setFont(CourierFont(12));
  SetRowHeight(ListBox, 15);
  // Any double click in the list, on a line or below the last one.
  ListBox->viewport()->installEventFilter(this);
  // A list with lines always has one chosen: a click below the last line
  // (or a Ctrl+click on the chosen one) would otherwise leave none, and OK
  // would then close the dialog without positioning the tape.
  connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] {
    if (ListBox->count() == 0 || !ListBox->selectedItems().isEmpty()) return;
    const int row = ListBox->currentRow();
    ListBox->item(row >= 0 ? row : 0)->setSelected(true);
  });

  btnOtvori = MakeButton(this, QStringLiteral("&Otvori"), OpenTapeGlyph(), 200, 32);
  btnZatvori = MakeButton(this, QStringLiteral("&Zatvori"), EjectGlyph(), 200, 64);
  btnOK = MakeButton(this, QStringLiteral("U redu"), TickGlyph(), 200, 168);
  connect(btnOtvori, &QPushButton::clicked, this, &TfrmKazeta::btnOtvoriClick);
  connect(btnZatvori, &QPushButton::clicked, this, &TfrmKazeta::btnZatvoriClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmKazeta::btnOKClick);
}

void TfrmKazeta::FormShow() {
  ClearList();
  SetPathLabel(QString::fromStdString(m_.Config.datoteka));
  if (!m_.Config.datoteka.empty()) LoadAndReport();
}

void TfrmKazeta::btnOtvoriClick() {
  FileDialogSpec spec;
  spec.filter = QStringLiteral("Tap datoteke (*.tap)");
  spec.defaultSuffix = QStringLiteral("tap");
  spec.directory = tapeFolder_.Get();
  const QString chosen = ActiveFileChooser()(this, spec);
  if (chosen.isEmpty()) return;
  tapeFolder_.Chosen(chosen);
  const QString path = QFileInfo(chosen).absoluteFilePath();
  m_.Config.datoteka = path.toStdString();
  SetPathLabel(path);
  ClearList();
  LoadAndReport();
}

void TfrmKazeta::btnZatvoriClick() {
  m_.Config.datoteka.clear();
  SetPathLabel(QString());
  ClearList();
}

void TfrmKazeta::btnOKClick() {
  if (ListBox->count() == 0) {
    m_.TapePos = 0;
  } else {
    const QList<QListWidgetItem*> chosen = ListBox->selectedItems();
    const int row = chosen.isEmpty() ? -1 : ListBox->row(chosen.first());
    if (row >= 0 && row < static_cast<int>(lineEntries_.size()))
      m_.TapePos = TapeEntryOffset(m_.TapeDirectory, lineEntries_[static_cast<size_t>(row)]);
  }
  done(QDialog::Accepted);
}

void TfrmKazeta::ListBoxDblClick() { btnOKClick(); }

void TfrmKazeta::UcitajKazetu() {
  const std::vector<TapeListLine> lines = lurak::UcitajKazetu(m_);
  for (const TapeListLine& line : lines) {
    // Each name byte is one character, as stored.
    ListBox->addItem(QString::fromLatin1(line.text.data(), static_cast<qsizetype>(line.text.size())));
    lineEntries_.push_back(line.entry);
  }
  if (ListBox->count() > 0) ListBox->setCurrentRow(0);
}

void TfrmKazeta::SetPathLabel(const QString& path) {
  lblKazeta->setText(path);
  lblKazeta->adjustSize();
  // A long path runs past the dialog's edge; the tip shows all of it.
  lblKazeta->setToolTip(path);
}

void TfrmKazeta::ClearList() {
  // Emptying the list drops the selection on the way: nothing to choose again.
  const QSignalBlocker quiet(ListBox);
  ListBox->clear();
  lineEntries_.clear();
}

void TfrmKazeta::LoadAndReport() {
  try {
    UcitajKazetu();
  } catch (const IoError& e) {
    // The list stays empty; what was read before the failure stays read.
    ClearList();
    m_.HostRef.ShowFileError(e.what(), e.path);
  }
}

void TfrmKazeta::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmKazeta::keyPressEvent(QKeyEvent* event) {
  // The dialog has no cancel button, so Escape does not close it (the close
  // box does), and no default button: Enter presses a button only when that
  // button has the focus, and the button takes it itself.
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfrmKazeta::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    ListBoxDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace lurak::ui
