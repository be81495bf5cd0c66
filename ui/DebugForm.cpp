// SPDX-License-Identifier: MIT
#include "ui/DebugForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <vector>

#include "debug/Disassembler.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"
#include "ui/DialogArt.h"
#include "ui/UiHooks.h"

namespace lurak::ui {

namespace {

// Pads with zeros to the given width but does not cut longer values: Hex(0x3F, 4) gives "003F".
QString Hex(unsigned value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString Name(uint16_t address, const Symbols* symbols) {
  QString text = Hex(address, 4);
  if (symbols)
    if (const std::string* name = symbols->NameOf(address))
      text += QStringLiteral(" (%1)").arg(QString::fromStdString(*name));
  return text;
}

// The flags' letters, bit 7 first, as the viewer's header names them.
constexpr const char* FlagLetters[8] = {"N", "V", "-", "B", "D", "I", "Z", "C"};

}  // namespace

// ---- the memory panel ----------------------------------------------------------

MemoryPanel::MemoryPanel(Machine& m, QWidget* parent) : QWidget(parent), m_(m) {
  // The widths taken here drive both painting and mouse hits, so the font must be set before it is
  // measured. Measuring one digit is enough because the layout counts on a fixed-pitch font.
  setObjectName(QStringLiteral("memory"));
  setFont(LucidaConsoleFont(13));
  setFocusPolicy(Qt::StrongFocus);
  const QFontMetrics fm(font());
  charWidth_ = fm.horizontalAdvance(QLatin1Char('0'));
  lineHeight_ = fm.height();
  setMinimumSize(charWidth_ * 41 + 8, lineHeight_ * Lines + 6);
}

void MemoryPanel::SetStart(int start) {
  // The mask rounds down to the start of a line and works only while PerLine is a power of two.
  // With 8 bytes a line, for example, 0x1236 would become 0x1230.
  start = std::clamp(start, 0, LastStart) & ~(PerLine - 1);
  if (start == start_) return;
  start_ = start;
  update();
}

// Scrolls only when the address is outside the lines shown, so a jump to a nearby byte leaves the
// view still. A half-typed byte is dropped, as its first digit was meant for the old address.
void MemoryPanel::GoTo(uint16_t address) {
  cursor_ = address;
  pendingNibble_ = -1;
  if (address < start_ || address >= start_ + Lines * PerLine) SetStart(address);
  update();
}

// The layout is the address and ": " (6 characters), then 3 characters for each byte, then the
// text column. paintEvent and mousePressEvent count on the 6 and the 3, so change them together.
QString MemoryPanel::LineText(int line) const {
  const int a = start_ + line * PerLine;
  QString text = Hex(static_cast<unsigned>(a), 4) + QStringLiteral(": ");
  QString chars;
  for (int k = 0; k < PerLine; ++k) {
    const uint8_t b = m_.Memory[static_cast<uint32_t>(a + k) & 0xFFFF];
    text += Hex(b, 2) + QLatin1Char(' ');
    // Bytes outside printable ASCII, 0x20 to 0x7E, show as a dot, so control codes cannot upset
    // the column.
    chars += b >= 0x20 && b < 0x7F ? QChar(b) : QLatin1Char('.');
  }
  return text + chars;
}

void MemoryPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().text().color());
  const int ascent = QFontMetrics(font()).ascent();
  for (int line = 0; line < Lines; ++line) {
    const int y = 3 + line * lineHeight_;
    const int a = start_ + line * PerLine;
    if (cursor_ >= a && cursor_ < a + PerLine) {
      // The third byte of a line, for example, starts at column 6 + 2 * 3 = 12. The bar is painted
      // before the text, which would otherwise be covered, and its colour tells whether typing
      // will reach the panel.
      const int col = 6 + (cursor_ - a) * 3;
      p.fillRect(4 + col * charWidth_, y, charWidth_ * 2, lineHeight_,
                 hasFocus() ? palette().highlight() : palette().mid());
    }
    p.drawText(4, y + ascent, LineText(line));
  }
}

// Clamps at both ends of memory instead of wrapping, and scrolls just far enough to show the
// cursor. Moving above the view puts its line at the top; moving below it puts its line at the
// bottom, hence the Lines - 1 lines taken off.
void MemoryPanel::MoveCursor(int by) {
  const int c = std::clamp(int{cursor_} + by, 0, 0xFFFF);
  cursor_ = static_cast<uint16_t>(c);
  pendingNibble_ = -1;
  if (c < start_) SetStart(c);
  if (c >= start_ + Lines * PerLine) SetStart(c - (Lines - 1) * PerLine);
  update();
}

void MemoryPanel::keyPressEvent(QKeyEvent* event) {
  const int page = Lines * PerLine;
  switch (event->key()) {
    case Qt::Key_PageUp:
      SetStart(start_ - page);
      MoveCursor(-page);
      return;
    case Qt::Key_PageDown:
      SetStart(start_ + page);
      MoveCursor(page);
      return;
    case Qt::Key_Home: GoTo(0); return;
    case Qt::Key_End:
      SetStart(LastStart);
      GoTo(0xFFFF);
      return;
    case Qt::Key_Up: MoveCursor(-PerLine); return;
    case Qt::Key_Down: MoveCursor(PerLine); return;
    case Qt::Key_Left: MoveCursor(-1); return;
    case Qt::Key_Right: MoveCursor(1); return;
    default: break;
  }
  const QString text = event->text();
  bool ok = false;
  const int digit = text.size() == 1 ? text.toInt(&ok, 16) : -1;
  if (!ok) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (pendingNibble_ < 0) {
    pendingNibble_ = digit;
    return;
  }
  m_.Memory[cursor_] = static_cast<uint8_t>(pendingNibble_ << 4 | digit);
  const uint16_t at = cursor_;
  pendingNibble_ = -1;
  if (cursor_ < 0xFFFF) MoveCursor(1);
  update();
  emit edited(at);
}

void MemoryPanel::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120 units and scrolls two lines. A delta of 240 gives 2 notches and moves the
  // view 4 lines towards lower addresses; the cursor stays on its byte even if that leaves the
  // view.
  const int notches = event->angleDelta().y() / 120;
  if (notches != 0) SetStart(start_ - notches * 2 * PerLine);
  event->accept();
}

void MemoryPanel::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const int line = (static_cast<int>(event->position().y()) - 3) / lineHeight_;
  // Undoes paintEvent's layout: take off the 4 pixel margin, divide into characters, then skip the
  // 6 of the address. The result counts from the first hex digit and is negative over the address.
  const int col = (static_cast<int>(event->position().x()) - 4) / charWidth_ - 6;
  if (line >= 0 && line < Lines && col >= 0 && col < PerLine * 3) {
    // Three columns belong to a byte, so column 7 gives 7 / 3 = 2, the third byte. The space after
    // a byte counts as part of it, and clicks in the text column were refused above.
    cursor_ = static_cast<uint16_t>(start_ + line * PerLine + col / 3);
    pendingNibble_ = -1;
    update();
  }
}

// ---- the window --------------------------------------------------------------

TfrmDebug::TfrmDebug(Machine& m, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_(m) {
  setObjectName(QStringLiteral("frmDebug"));
  setWindowTitle(QStringLiteral("Praćenje programa"));
  setFont(TahomaFont(11));
  auto* top = new QVBoxLayout(this);

  // Commands.
  auto* commands = new QHBoxLayout;
  auto button = [&](QPushButton*& b, const QString& text, const QString& tip, void (TfrmDebug::*slot)()) {
    b = new QPushButton(text, this);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, slot);
    commands->addWidget(b);
  };
  button(btnNastavi, QStringLiteral("Nastavi"), QStringLiteral("Nastavi izvođenje (F5)"), &TfrmDebug::btnNastaviClick);
  button(btnPauza, QStringLiteral("Pauza"), QStringLiteral("Zaustavi prije sljedeće naredbe"),
         &TfrmDebug::btnPauzaClick);
  button(btnKorak, QStringLiteral("Korak"), QStringLiteral("Jedna naredba (F7)"), &TfrmDebug::btnKorakClick);
  button(btnPreko, QStringLiteral("Preko"), QStringLiteral("Jedna naredba, JSR do povratka (F8)"),
         &TfrmDebug::btnPrekoClick);
  button(btnVan, QStringLiteral("Van"), QStringLiteral("Do povratka iz potprograma (Shift+F8)"),
         &TfrmDebug::btnVanClick);
  button(btnDoKursora, QStringLiteral("Do kursora"), QStringLiteral("Do označene naredbe (F4)"),
         &TfrmDebug::btnDoKursoraClick);
  btnOznake = new QPushButton(QStringLiteral("Oznake..."), this);
  btnOznake->setToolTip(QStringLiteral("Učitaj datoteku oznaka (ld65 -Ln ili ADRESA IME)"));
  btnOznake->setFocusPolicy(Qt::NoFocus);
  commands->addWidget(btnOznake);
  connect(btnOznake, &QPushButton::clicked, this, [this] {
    FileDialogSpec spec;
    spec.title = QStringLiteral("Datoteka oznaka");
    spec.filter = QStringLiteral("Oznake (*.lbl *.sym *.txt);;Sve datoteke (*)");
    spec.directory = QString::fromStdString(m_.ProgramDir);
    const QString path = ActiveFileChooser()(this, spec);
    if (!path.isEmpty()) LoadSymbols(path);
  });
  top->addLayout(commands);

  lblRazlog = new QLabel(this);
  lblRazlog->setObjectName(QStringLiteral("lblRazlog"));
  lblCiklusi = new QLabel(this);
  lblCiklusi->setObjectName(QStringLiteral("lblCiklusi"));
  auto* status = new QHBoxLayout;
  status->addWidget(lblRazlog, 1);
  status->addWidget(lblCiklusi);
  top->addLayout(status);

  auto* middle = new QHBoxLayout;
  top->addLayout(middle, 1);

  // The disassembly.
  auto* code = new QVBoxLayout;
  auto* codeGo = new QHBoxLayout;
  codeGo->addWidget(new QLabel(QStringLiteral("Idi na:"), this));
  edKodAdresa = new QLineEdit(this);
  edKodAdresa->setObjectName(QStringLiteral("edKodAdresa"));
  connect(edKodAdresa, &QLineEdit::returnPressed, this, [this] { GoToCode(edKodAdresa->text()); });
  codeGo->addWidget(edKodAdresa);
  code->addLayout(codeGo);
  tblKod = new QTableWidget(CodeRows, 5, this);
  tblKod->setObjectName(QStringLiteral("tblKod"));
  tblKod->setFont(LucidaConsoleFont(13));
  tblKod->setHorizontalHeaderLabels({QStringLiteral("T"), QStringLiteral("Adresa"), QStringLiteral("Oznaka"),
                                     QStringLiteral("Bajtovi"), QStringLiteral("Naredba")});
  tblKod->verticalHeader()->hide();
  tblKod->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblKod->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblKod->setSelectionMode(QAbstractItemView::SingleSelection);
  tblKod->horizontalHeader()->setStretchLastSection(true);
  tblKod->setColumnWidth(0, 22);
  tblKod->setColumnWidth(1, 52);
  tblKod->setColumnWidth(2, 110);
  tblKod->setColumnWidth(3, 80);
  tblKod->setMinimumWidth(520);
  for (int r = 0; r < CodeRows; ++r) {
    tblKod->setRowHeight(r, 16);
    for (int c = 0; c < 5; ++c) tblKod->setItem(r, c, new QTableWidgetItem);
  }
  // A click on the first column sets or clears the line's breakpoint.
  connect(tblKod, &QTableWidget::cellClicked, this, [this](int row, int column) {
    const int a = CodeAddress(row);
    if (column == 0 && a >= 0) ToggleBreakpoint(static_cast<uint16_t>(a));
  });
  code->addWidget(tblKod, 1);
  middle->addLayout(code, 3);

  // Registers, memory, breakpoints.
  auto* right = new QVBoxLayout;
  auto* regs = new QGridLayout;
  auto reg = [&](QLineEdit*& e, const QString& name, int col, int digits) {
    regs->addWidget(new QLabel(name, this), 0, col);
    e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("ed") + name);
    e->setFont(LucidaConsoleFont(13));
    e->setMaxLength(digits);
    e->setInputMask(QString(digits, QLatin1Char('H')));
    e->setFixedWidth(digits * 12 + 14);
    connect(e, &QLineEdit::editingFinished, this, [this, e] { RegisterEdited(e); });
    regs->addWidget(e, 1, col);
  };
  reg(edPC, QStringLiteral("PC"), 0, 4);
  reg(edA, QStringLiteral("A"), 1, 2);
  reg(edX, QStringLiteral("X"), 2, 2);
  reg(edY, QStringLiteral("Y"), 3, 2);
  reg(edS, QStringLiteral("S"), 4, 2);
  reg(edP, QStringLiteral("P"), 5, 2);
  right->addLayout(regs);
  auto* flags = new QHBoxLayout;
  for (int i = 0; i < 8; ++i) {
    const int bit = 7 - i;
    cbFlag[i] = new QCheckBox(QString::fromLatin1(FlagLetters[i]), this);
    cbFlag[i]->setObjectName(QStringLiteral("cbFlag%1").arg(FlagLetters[i]));
    connect(cbFlag[i], &QCheckBox::toggled, this, [this, bit](bool on) { FlagToggled(bit, on); });
    flags->addWidget(cbFlag[i]);
  }
  right->addLayout(flags);

  auto* memGo = new QHBoxLayout;
  memGo->addWidget(new QLabel(QStringLiteral("Memorija:"), this));
  edMemAdresa = new QLineEdit(this);
  edMemAdresa->setObjectName(QStringLiteral("edMemAdresa"));
  edMemAdresa->setPlaceholderText(QStringLiteral("adresa ili oznaka"));
  connect(edMemAdresa, &QLineEdit::returnPressed, this, [this] { GoToMemory(edMemAdresa->text()); });
  memGo->addWidget(edMemAdresa);
  edTrazi = new QLineEdit(this);
  edTrazi->setObjectName(QStringLiteral("edTrazi"));
  edTrazi->setPlaceholderText(QStringLiteral("A9 00 ili \"tekst\""));
  connect(edTrazi, &QLineEdit::returnPressed, this, [this] { Search(edTrazi->text()); });
  memGo->addWidget(edTrazi);
  btnTrazi = new QPushButton(QStringLiteral("Traži"), this);
  connect(btnTrazi, &QPushButton::clicked, this, [this] { Search(edTrazi->text()); });
  memGo->addWidget(btnTrazi);
  right->addLayout(memGo);
  memory = new MemoryPanel(m_, this);
  connect(memory, &MemoryPanel::edited, this, [this](uint16_t) { FillCode(); });
  right->addWidget(memory);

  right->addWidget(new QLabel(QStringLiteral("Prekidne točke i nadzori:"), this));
  lstTocke = new QListWidget(this);
  lstTocke->setObjectName(QStringLiteral("lstTocke"));
  lstTocke->setFont(LucidaConsoleFont(13));
  connect(lstTocke, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int a = item->data(Qt::UserRole + 1).toInt();
    if (item->data(Qt::UserRole).toInt() == 0) {
      codeTop_ = static_cast<uint16_t>(a);
      FillCode();
    } else {
      memory->GoTo(static_cast<uint16_t>(a));
    }
  });
  right->addWidget(lstTocke, 1);
  auto* watch = new QHBoxLayout;
  edNadzor = new QLineEdit(this);
  edNadzor->setObjectName(QStringLiteral("edNadzor"));
  edNadzor->setPlaceholderText(QStringLiteral("ADRESA ili OD-DO"));
  connect(edNadzor, &QLineEdit::returnPressed, this, &TfrmDebug::btnDodajNadzorClick);
  watch->addWidget(edNadzor);
  cbCitanje = new QCheckBox(QStringLiteral("Čitanje"), this);
  cbPisanje = new QCheckBox(QStringLiteral("Pisanje"), this);
  cbPisanje->setChecked(true);
  watch->addWidget(cbCitanje);
  watch->addWidget(cbPisanje);
  btnDodajNadzor = new QPushButton(QStringLiteral("Dodaj nadzor"), this);
  connect(btnDodajNadzor, &QPushButton::clicked, this, &TfrmDebug::btnDodajNadzorClick);
  watch->addWidget(btnDodajNadzor);
  btnUkloni = new QPushButton(QStringLiteral("Ukloni"), this);
  connect(btnUkloni, &QPushButton::clicked, this, &TfrmDebug::btnUkloniClick);
  watch->addWidget(btnUkloni);
  right->addLayout(watch);
  middle->addLayout(right, 2);

  // The window's own keys.
  auto key = [this](QKeySequence seq, auto slot) {
    auto* a = new QAction(this);
    a->setShortcut(seq);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
  };
  key(QKeySequence(Qt::Key_F5), &TfrmDebug::btnNastaviClick);
  key(QKeySequence(Qt::Key_F7), &TfrmDebug::btnKorakClick);
  key(QKeySequence(Qt::Key_F8), &TfrmDebug::btnPrekoClick);
  key(QKeySequence(Qt::SHIFT | Qt::Key_F8), &TfrmDebug::btnVanClick);
  key(QKeySequence(Qt::Key_F4), &TfrmDebug::btnDoKursoraClick);

  Timer = new QTimer(this);
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, this, &TfrmDebug::Refresh);
  Refresh();
}

// The paused flag counts only while RunState is ReqNone. In another state both Paused and Running
// are false, and the commands do nothing.
bool TfrmDebug::Paused() const { return m_.Debug.paused && m_.RunState == ReqNone; }
// Stays true while the debugger holds the machine, so code that means "executing now" has to test
// !Paused() as well.
bool TfrmDebug::Running() const { return m_.RunState == ReqNone; }

void TfrmDebug::ShowDebugger() {
  if (!symbolsTried_) {
    // The free ROM's labels, when they lie in the program folder (or the
    // data folder of an installed program).
    symbolsTried_ = true;
    const QString labels = QString::fromStdString(DataFilePath(m_, "lurak.lbl"));
    // Labels loaded earlier by hand are not replaced. The flag is set before the attempt, so a
    // missing or unreadable file is not tried again at every opening.
    if (m_.Debug.symbols.Empty() && QFileInfo::exists(labels)) LoadSymbols(labels);
  }
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

void TfrmDebug::showEvent(QShowEvent* event) {
  Timer->start();
  Refresh();
  QWidget::showEvent(event);
}

void TfrmDebug::closeEvent(QCloseEvent* event) {
  Timer->stop();
  // Closing the window does not leave the machine standing.
  if (Paused()) Resume(StepMode::None);
  event->accept();
}

QString TfrmDebug::StopReasonText(const StopInfo& stop, const Symbols* symbols) {
  const QString value = Hex(stop.value, 2);
  switch (stop.reason) {
    case StopReason::Breakpoint: return QStringLiteral("Prekidna točka na %1").arg(Name(stop.pc, symbols));
    case StopReason::WatchRead:
      return QStringLiteral("Čitanje %1 s adrese %2, naredba na %3")
          .arg(value, Name(stop.address, symbols), Name(stop.pc, symbols));
    case StopReason::WatchWrite:
      return QStringLiteral("Pisanje %1 na adresu %2, naredba na %3")
          .arg(value, Name(stop.address, symbols), Name(stop.pc, symbols));
    case StopReason::Step: return QStringLiteral("Korak završen na %1").arg(Name(stop.pc, symbols));
    case StopReason::Pause: return QStringLiteral("Zaustavljeno na %1").arg(Name(stop.pc, symbols));
    default: return QString();
  }
}

// Expects m_.Debug.lastStop to be filled in already. Refresh does not follow PC while the machine
// is paused, so the last call is what brings the stopping point into view.
void TfrmDebug::Stopped() {
  lblRazlog->setText(StopReasonText(m_.Debug.lastStop, &m_.Debug.symbols));
  ShowDebugger();
  Refresh();
  FillCode(true);
}

// The common way out of a pause; callers check Paused first. The cycle count is cleared before the
// machine is let go, so it measures from this stop, and target matters for RunTo, the one command
// here that passes it.
void TfrmDebug::Resume(StepMode mode, uint16_t target) {
  m_.Debug.cyclesSinceStop = 0;
  lblRazlog->setText(QStringLiteral("Izvodi se"));
  m_.Debug.Resume(mode, target);
  Refresh();
}

void TfrmDebug::btnNastaviClick() {
  if (Paused()) Resume(StepMode::None);
}
void TfrmDebug::btnPauzaClick() {
  // Goes through Command and not Resume, since nothing is being held: the cycle count and the
  // status text stay as they are.
  if (Running() && !Paused()) m_.Debug.Command(StepMode::Pause);
}
void TfrmDebug::btnKorakClick() {
  if (Paused()) Resume(StepMode::Into);
}
void TfrmDebug::btnPrekoClick() {
  if (Paused()) Resume(StepMode::Over);
}
void TfrmDebug::btnVanClick() {
  if (Paused()) Resume(StepMode::Out);
}
void TfrmDebug::btnDoKursoraClick() {
  // With no row selected currentRow is -1, which CodeAddress passes on as -1, and the command is
  // then ignored.
  const int a = CodeAddress(tblKod->currentRow());
  if (Paused() && a >= 0) Resume(StepMode::RunTo, static_cast<uint16_t>(a));
}

void TfrmDebug::ToggleBreakpoint(uint16_t address) {
  // Both views show breakpoints, so the marks in the code and the list of stops are filled again
  // together.
  m_.Debug.ToggleBreakpoint(address);
  FillCode();
  FillStops();
}

void TfrmDebug::GoToCode(const QString& text) {
  const std::optional<uint16_t> a = m_.Debug.symbols.ParseAddress(text.toStdString());
  // Text that does not parse is reported in the status line and leaves the view where it was.
  if (!a) {
    lblRazlog->setText(QStringLiteral("Nepoznata adresa: %1").arg(text));
    return;
  }
  codeTop_ = *a;
  FillCode();
}

void TfrmDebug::GoToMemory(const QString& text) {
  const std::optional<uint16_t> a = m_.Debug.symbols.ParseAddress(text.toStdString());
  if (!a) {
    lblRazlog->setText(QStringLiteral("Nepoznata adresa: %1").arg(text));
    return;
  }
  memory->GoTo(*a);
}

// Builds a byte pattern from quoted text or hex words, then looks for it from the byte after the
// memory cursor. On a match it moves the cursor there, so repeating the same search walks on to
// the next match.
bool TfrmDebug::Search(const QString& text) {
  std::vector<uint8_t> pattern;
  const QString t = text.trimmed();
  if (t.size() >= 2 && (t.front() == QLatin1Char('"') || t.front() == QLatin1Char('\'')) && t.back() == t.front()) {
    // Each character becomes one byte by its code, so "AB" searches for 41 42. Codes above 0xFF
    // have no such byte and end the search.
    for (QChar c : t.mid(1, t.size() - 2)) {
      if (c.unicode() > 0xFF) return false;
      pattern.push_back(static_cast<uint8_t>(c.unicode()));
    }
  } else {
    for (const QString& word : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      bool ok = false;
      const uint v = word.toUInt(&ok, 16);
      // The length test refuses words such as "0A9", whose value would fit in a byte but whose
      // digits do not form one.
      if (!ok || v > 0xFF || word.size() > 2) {
        lblRazlog->setText(QStringLiteral("Traži bajtove (A9 00) ili tekst u navodnicima"));
        return false;
      }
      pattern.push_back(static_cast<uint8_t>(v));
    }
  }
  // An empty pattern would match at every address, so it is refused before the scan.
  if (pattern.empty()) return false;
  // Counting from 1 to 0x10000 tries all addresses once, the cursor's own last. With the cursor at
  // FFFF the first one tried is 0000.
  for (uint32_t i = 1; i <= 0x10000; ++i) {
    const uint32_t at = (uint32_t{memory->Cursor()} + i) & 0xFFFF;
    bool match = true;
    // The mask lets a match run over the end of memory: a two-byte pattern can begin at FFFF and
    // finish at 0000.
    for (size_t k = 0; k < pattern.size() && match; ++k) match = m_.Memory[(at + k) & 0xFFFF] == pattern[k];
    if (match) {
      memory->GoTo(static_cast<uint16_t>(at));
      return true;
    }
  }
  lblRazlog->setText(QStringLiteral("Nije pronađeno: %1").arg(text));
  return false;
}

void TfrmDebug::btnDodajNadzorClick() {
  const QString text = edNadzor->text().trimmed();
  const int dash = static_cast<int>(text.indexOf(QLatin1Char('-')));
  const Symbols& sym = m_.Debug.symbols;
  const std::optional<uint16_t> first = sym.ParseAddress((dash < 0 ? text : text.left(dash)).toStdString());
  // Without a dash the range is a single address, with last equal to first. "1000-10FF" is split
  // at the first dash into its two ends.
  const std::optional<uint16_t> last = dash < 0 ? first : sym.ParseAddress(text.mid(dash + 1).toStdString());
  // A watch on neither reading nor writing could not stop anything, so it gets the same message as
  // a bad address. The text stays in the field for correcting.
  if (!first || !last || (!cbCitanje->isChecked() && !cbPisanje->isChecked())) {
    lblRazlog->setText(QStringLiteral("Nadzor: ADRESA ili OD-DO, čitanje ili pisanje"));
    return;
  }
  m_.Debug.AddWatch({*first, *last, cbCitanje->isChecked(), cbPisanje->isChecked()});
  edNadzor->clear();
  FillStops();
}

void TfrmDebug::btnUkloniClick() {
  QListWidgetItem* item = lstTocke->currentItem();
  if (item == nullptr) return;
  if (item->data(Qt::UserRole).toInt() == 0)
    m_.Debug.SetBreakpoint(static_cast<uint16_t>(item->data(Qt::UserRole + 1).toInt()), false);
  else
    m_.Debug.RemoveWatch(static_cast<size_t>(item->data(Qt::UserRole + 2).toInt()));
  FillStops();
  FillCode();
}

void TfrmDebug::LoadSymbols(const QString& path) {
  try {
    // Reading into a separate object keeps the old labels when Load throws; they are replaced only
    // after the whole file has been read.
    Symbols read;
    read.Load(path.toStdString());
    m_.Debug.symbols = std::move(read);
    lblRazlog->setText(QStringLiteral("Oznaka: %1 (%2)").arg(m_.Debug.symbols.Size()).arg(QFileInfo(path).fileName()));
  } catch (const IoError& e) {
    lblRazlog->setText(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromStdString(e.what())));
  } catch (const SymbolFileError& e) {
    lblRazlog->setText(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromStdString(e.what())));
  }
  // Labels appear in both lists, so they are filled again. After a failure this merely redraws the
  // old ones.
  FillCode();
  FillStops();
}

// Returns -1 for a row outside the table, so callers must test for a negative value before
// narrowing to 16 bits. The number is the one FillCode stored, not parsed back from the text.
int TfrmDebug::CodeAddress(int row) const {
  if (row < 0 || row >= CodeRows) return -1;
  const QTableWidgetItem* item = tblKod->item(row, 1);
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

void TfrmDebug::FillCode(bool follow) {
  const Symbols* sym = &m_.Debug.symbols;
  // Following PC, a PC outside the lines shown puts it on the first line.
  const uint16_t pc = m_.Cpu.PC;
  bool visible = false;
  uint16_t a = codeTop_;
  for (int r = 0; r < CodeRows; ++r) {
    if (a == pc) visible = true;
    a = static_cast<uint16_t>(a + Disassemble(m_.Memory, a).length);
  }
  if (!visible && follow) codeTop_ = pc;
  a = codeTop_;
  for (int r = 0; r < CodeRows; ++r) {
    const Instruction in = Disassemble(m_.Memory, a, sym, a == pc ? &m_.Cpu : nullptr);
    const std::string* label = sym->NameOf(a);
    QString mark = m_.Debug.HasBreakpoint(a) ? QStringLiteral("●") : QString();
    if (a == pc) mark += QStringLiteral("►");
    tblKod->item(r, 0)->setText(mark);
    tblKod->item(r, 1)->setText(Hex(a, 4));
    tblKod->item(r, 1)->setData(Qt::UserRole, int{a});
    tblKod->item(r, 2)->setText(label ? QString::fromStdString(*label) : QString());
    tblKod->item(r, 3)->setText(QString::fromStdString(BytesText(in)));
    tblKod->item(r, 4)->setText(QString::fromStdString(InstructionText(in, sym)));
    for (int c = 0; c < 5; ++c)
      tblKod->item(r, c)->setBackground(a == pc ? palette().alternateBase() : palette().base());
    a = static_cast<uint16_t>(a + in.length);
  }
}

void TfrmDebug::FillRegisters() {
  // setChecked emits toggled when a box changes. Without this flag FlagToggled would take the
  // refresh for a user's click and write P back.
  filling_ = true;
  const CpuState& s = m_.Cpu;
  auto set = [](QLineEdit* e, unsigned v, int digits) {
    // A field with the focus is left alone; otherwise the timer would overwrite a value while it
    // is being typed.
    if (!e->hasFocus()) e->setText(Hex(v, digits));
  };
  set(edPC, s.PC, 4);
  set(edA, s.A, 2);
  set(edX, s.X, 2);
  set(edY, s.Y, 2);
  set(edS, s.S, 2);
  set(edP, s.P, 2);
  // With P = 0x81, boxes 0 and 7 are checked, for bits 7 and 0.
  for (int i = 0; i < 8; ++i) cbFlag[i]->setChecked((s.P >> (7 - i)) & 1);
  const bool editable = Paused();
  // Registers can be changed only during a pause, matching the test in RegisterEdited. Read-only
  // fields still allow the value to be selected and copied.
  for (QLineEdit* e : {edPC, edA, edX, edY, edS, edP}) e->setReadOnly(!editable);
  for (QCheckBox* c : cbFlag) c->setEnabled(editable);
  filling_ = false;
}

void TfrmDebug::RegisterEdited(QLineEdit* e) {
  if (filling_ || !Paused()) return;
  bool ok = false;
  const uint v = e->text().toUInt(&ok, 16);
  if (!ok) return;
  CpuState& s = m_.Cpu;
  if (e == edPC) s.PC = static_cast<uint16_t>(v);
  if (e == edA) s.A = static_cast<uint8_t>(v);
  if (e == edX) s.X = static_cast<uint8_t>(v);
  if (e == edY) s.Y = static_cast<uint8_t>(v);
  if (e == edS) s.S = static_cast<uint8_t>(v);
  // Flag5 is put back whatever was typed, so an edit of P cannot clear it.
  if (e == edP) s.P = static_cast<uint8_t>(v | Flag5);
  // One edit can change several views: P alters the flag boxes, and PC moves the marker in the
  // code.
  Refresh();
}

void TfrmDebug::FlagToggled(int bit, bool on) {
  if (filling_ || !Paused()) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  // Changes just the one bit: with bit 1, the mask is 0x02 and P goes from 0x20 to 0x22 and back.
  m_.Cpu.P = static_cast<uint8_t>(on ? (m_.Cpu.P | mask) : (m_.Cpu.P & ~mask));
  Refresh();
}

void TfrmDebug::FillStops() {
  const Symbols* sym = &m_.Debug.symbols;
  lstTocke->clear();
  for (uint16_t a : m_.Debug.Breakpoints()) {
    auto* item = new QListWidgetItem(QStringLiteral("Prekidna točka %1").arg(Name(a, sym)), lstTocke);
    item->setData(Qt::UserRole, 0);
    item->setData(Qt::UserRole + 1, int{a});
  }
  const auto& watches = m_.Debug.Watches();
  for (size_t i = 0; i < watches.size(); ++i) {
    const Watchpoint& w = watches[i];
    const QString kind = w.read && w.write ? QStringLiteral("čitanje i pisanje")
                         : w.read          ? QStringLiteral("čitanje")
                                           : QStringLiteral("pisanje");
    const QString range =
        w.first == w.last ? Name(w.first, sym) : Name(w.first, sym) + QStringLiteral("-") + Name(w.last, sym);
    auto* item = new QListWidgetItem(QStringLiteral("Nadzor %1: %2").arg(range, kind), lstTocke);
    item->setData(Qt::UserRole, 1);
    item->setData(Qt::UserRole + 1, int{w.first});
    item->setData(Qt::UserRole + 2, static_cast<int>(i));
  }
}

void TfrmDebug::UpdateButtons() {
  const bool paused = Paused();
  btnNastavi->setEnabled(paused);
  // Pause is offered only while code is executing, the rest only during a pause. When Running is
  // false, all six are disabled.
  btnPauza->setEnabled(Running() && !paused);
  btnKorak->setEnabled(paused);
  btnPreko->setEnabled(paused);
  btnVan->setEnabled(paused);
  btnDoKursora->setEnabled(paused);
}

void TfrmDebug::Refresh() {
  // While running the lines follow PC; paused or stopped they stay where
  // the user put them.
  FillCode(Running() && !Paused());
  FillRegisters();
  // Comparing counts catches stops added or removed elsewhere without rebuilding the list ten
  // times a second.
  if (lstTocke->count() != static_cast<int>(m_.Debug.Breakpoints().size() + m_.Debug.Watches().size())) FillStops();
  memory->update();
  lblCiklusi->setText(QStringLiteral("Ciklusa od zadnjeg zaustavljanja: %1").arg(m_.Debug.cyclesSinceStop));
  UpdateButtons();
}

}  // namespace lurak::ui
