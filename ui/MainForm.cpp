// SPDX-License-Identifier: MIT
#include "ui/MainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <exception>

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include "machine/Keyboard.h"
#include "machine/MachineFiles.h"
#include "machine/RunControl.h"
#include "machine/VirtualKeys.h"
#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/RecentFiles.h"
#include "ui/AboutForm.h"
#include "ui/DebugForm.h"
#include "ui/DialogArt.h"  // the windows' font
#include "ui/DumpForm.h"
#include "ui/KazetaForm.h"
#include "ui/KeyMap.h"
#include "ui/SetupForm.h"
#include "ui/ToolbarArt.h"
#include "ui/UiHooks.h"

namespace lurak::ui {

namespace {

constexpr int ToolbarHeight = 33;
constexpr int StatusHeight = 28;
constexpr int ButtonTop = 4;
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 24;
constexpr int CloseBoxWidth = 27;  // Panel3, at the toolbar's right edge

constexpr Qt::WindowFlags MainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                            Qt::WindowCloseButtonHint;

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// How far the rectangle at (x, y) of w x h lies from the area a, 0 when
// they meet. In 64 bits: the position comes from the settings file and may
// be any 32-bit number.
int64_t DistanceSquared(int64_t x, int64_t y, int64_t w, int64_t h, const QRect& a) {
  const int64_t dx = std::max<int64_t>({a.left() - (x + w - 1), 0, x - a.right()});
  const int64_t dy = std::max<int64_t>({a.top() - (y + h - 1), 0, y - a.bottom()});
  return dx * dx + dy * dy;
}

// The window's frame placed at (left, top), moved as little as needed for
// its whole title bar, w x h, to lie on a screen: a position saved on a
// screen that is gone, or edited by hand, would leave the window out of
// reach.
QPoint TitleBarOnScreen(int32_t left, int32_t top, int w, int h) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return {left, top};
  constexpr int32_t Far = 1 << 28;  // beyond every screen; QRect stays in range
  if (left > -Far && left < Far && top > -Far && top < Far) {
    QRegion free(QRect(left, top, w, h));
    for (const QScreen* s : screens) free -= s->availableGeometry();
    if (free.isEmpty()) return {left, top};
  }
  QRect nearest = screens.front()->availableGeometry();
  int64_t best = DistanceSquared(left, top, w, h, nearest);
  for (const QScreen* s : screens) {
    const int64_t d = DistanceSquared(left, top, w, h, s->availableGeometry());
    if (d < best) {
      best = d;
      nearest = s->availableGeometry();
    }
  }
  // A title bar wider than the screen starts at its left edge.
  const int64_t x = std::max<int64_t>(std::min<int64_t>(left, int64_t{nearest.right()} + 1 - w), nearest.left());
  const int64_t y = std::max<int64_t>(std::min<int64_t>(top, int64_t{nearest.bottom()} + 1 - h), nearest.top());
  return {static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : TfrmMain(lurak::FindPlaces(LocalPath(QCoreApplication::applicationDirPath())), StartOptions{}, parent) {}

TfrmMain::TfrmMain(const QString& programDir, QWidget* parent) : TfrmMain(programDir, StartOptions{}, parent) {}

TfrmMain::TfrmMain(const QString& programDir, const StartOptions& options, QWidget* parent)
    : TfrmMain(lurak::PortablePlaces(LocalPath(programDir)), options, parent) {}

TfrmMain::TfrmMain(const lurak::Places& places, const StartOptions& options, QWidget* parent)
    : QWidget(parent, MainWindowFlags), host_(*this), machine_(places, host_), options_(options) {
  setWindowIcon(ProgramIcon());
  setFont(TahomaFont(11));
  // The picture area is painted black here; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  BuildControls();
  // The designed place and size, until the settings say otherwise.
  setFixedSize(NormalWidth, NormalHeight);
  move(256, 156);
  LayoutControls();

  // Key preview: the window sees every key meant for it before any of its
  // controls; and a quit asked of the whole program meets the same refusal
  // as the close box while the machine runs.
  qApp->installEventFilter(this);
#ifndef QT_NO_SESSIONMANAGER
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (IsRunning()) manager.cancel();
  });
#endif

  // Files may be dropped on the window; the picture has a context menu.
  setAcceptDrops(true);
  BuildContextMenu();

  lurak::FormCreate(machine_);
  LoadRecent();
  if (options_.fast) SetFast(true);
}

TfrmMain::~TfrmMain() { qApp->removeEventFilter(this); }

void TfrmMain::SetForms(TfrmAbout* about, TfrmSetup* setup, TfrmKazeta* kazeta, TfrmDump* dump) {
  about_ = about;
  setup_ = setup;
  kazeta_ = kazeta;
  dump_ = dump;
}

void TfrmMain::BuildControls() {
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  Panel1->setAutoFillBackground(true);

  pnlStatus = new QLabel(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  pnlStatus->setAlignment(Qt::AlignCenter);
  pnlStatus->setAutoFillBackground(true);

  Panel3 = new QWidget(Panel1);
  Panel3->setObjectName(QStringLiteral("Panel3"));

  auto button = [this](QWidget* parent, const char* name, int x, const QString& hint, const QPixmap& picture,
                       bool greyed, void (TfrmMain::*handler)()) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(x, ButtonTop, ButtonWidth, ButtonHeight);
    b->setIconSize(picture.size());
    b->setIcon(greyed ? ToolbarIcon(picture) : QIcon(picture));
    b->setToolTip(hint);
    connect(b, &QToolButton::clicked, this, handler);
    return b;
  };
  auto bevel = [this](const char* name, int x) {
    auto* f = new QFrame(Panel1);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setLineWidth(1);
    f->setGeometry(x, 3, 3, 26);
    return f;
  };

  sbRun = button(Panel1, "sbRun", 4, QStringLiteral("Pokreni"), RunPicture(), false, &TfrmMain::sbRunClick);
  sbStop = button(Panel1, "sbStop", 4, QStringLiteral("Zaustavi"), StopPicture(), false, &TfrmMain::sbStopClick);
  Bevel1 = bevel("Bevel1", 30);
  sbLoad = button(Panel1, "sbLoad", 37, QStringLiteral("Učitaj sadržaj memorije"), LoadPicture(), true,
                  &TfrmMain::sbLoadClick);
  sbSave = button(Panel1, "sbSave", 60, QStringLiteral("Spremi sadržaj memorije"), SavePicture(), true,
                  &TfrmMain::sbSaveClick);
  sbTape = button(Panel1, "sbTape", 83, QStringLiteral("Rad sa kazetom"), TapePicture(), true, &TfrmMain::sbTapeClick);
  Bevel2 = bevel("Bevel2", 109);
  sbReset = button(Panel1, "sbReset", 116, QStringLiteral("Reset"), ResetPicture(), true, &TfrmMain::sbResetClick);
  Bevel3 = bevel("Bevel3", 142);
  sbSetup = button(Panel1, "sbSetup", 149, QStringLiteral("Postavke"), SetupPicture(), true, &TfrmMain::sbSetupClick);
  Bevel4 = bevel("Bevel4", 175);
  sbAbout = button(Panel1, "sbAbout", 182, QStringLiteral("O programu"), AboutPicture(), true, &TfrmMain::sbAboutClick);
  Bevel5 = bevel("Bevel5", 209);
  // Inside Panel3, lined up with the other buttons.
  sbClose = button(Panel3, "sbClose", 1, QStringLiteral("Izlaz"), ClosePicture(), true, &TfrmMain::sbCloseClick);
  sbClose->move(1, ButtonTop - 1);

  // The state at program start.
  sbStop->hide();
  sbLoad->setEnabled(false);
  sbSave->setEnabled(false);
  sbTape->setEnabled(false);
  sbReset->setEnabled(false);
}

void TfrmMain::LayoutControls() {
  const int w = width();
  const int h = height();
  Panel1->setGeometry(0, 0, w, ToolbarHeight);
  Panel3->setGeometry(w - Panel1->lineWidth() - CloseBoxWidth, Panel1->lineWidth(), CloseBoxWidth,
                      ToolbarHeight - 2 * Panel1->lineWidth());
  pnlStatus->setGeometry(0, h - StatusHeight, w, StatusHeight);
}

QRect TfrmMain::PictureRect() const {
  return machine_.Config.x2 == 1 ? QRect(10, 40, 512, 512) : QRect(10, 40, 256, 256);
}

void TfrmMain::SizeWindow() {
  const lurak::Settings& s = machine_.Config;
  if (s.x2 == 1) {
    setFixedSize(DoubleWidth, DoubleHeight);
  } else {
    setFixedSize(NormalWidth, NormalHeight);
  }
  move(TitleBarOnScreen(s.xk, s.yk, TitleBarSize().width(), TitleBarSize().height()));
  LayoutControls();
  update();
}

QSize TfrmMain::TitleBarSize() const {
  // The frame is known once the window system has framed the window; the
  // style's title bar height stands in for it before that, and is the least
  // taken.
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const int height = std::max(frame.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  return {width() + frame.left() + frame.right(), std::max(height, 1)};
}

void TfrmMain::SetToolbarRunning(bool running) {
  sbRun->setVisible(!running);
  sbStop->setVisible(running);
  sbClose->setEnabled(!running);
  sbSetup->setEnabled(!running);
  sbLoad->setEnabled(running);
  sbSave->setEnabled(running);
  sbReset->setEnabled(running);
  sbTape->setEnabled(running);
}

void TfrmMain::ShowDebugger() {
  if (debug_ != nullptr) debug_->ShowDebugger();
}

void TfrmMain::DebuggerStopped() {
  if (debug_ != nullptr) debug_->Stopped();
}

void TfrmMain::ShowMemoryViewer() {
  if (dump_ != nullptr) dump_->ShowViewer();
}

bool TfrmMain::IsRunning() const {
  // A run in progress counts as running also during Reset's pause, when the
  // machine's own state briefly reads stopped: closing then would leave the
  // processor running behind a closed window.
  return inRun_ || machine_.RunState == lurak::ReqNone;
}

void TfrmMain::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.drawImage(PictureRect(), host_.Picture());
}

void TfrmMain::sbRunClick() {
  if (inRun_) return;
  inRun_ = true;
  lurak::Run(machine_);
  inRun_ = false;
  RunEnded();
}

// Stop counts during the whole run, also while Reset pauses it (the Stop
// then wins); Reset only while the machine really runs, so that a Reset
// click queued behind a Stop cannot start the machine again.
void TfrmMain::sbStopClick() {
  if (inRun_) lurak::Stop(machine_);
}

void TfrmMain::sbResetClick() {
  if (inRun_ && machine_.RunState == lurak::ReqNone) lurak::Reset(machine_);
}

void TfrmMain::sbLoadClick() {
  FileDialogSpec spec;
  spec.save = false;
  spec.title = QStringLiteral("Učitavanje sadržaja memorije (Snapshot)");
  spec.filter = QStringLiteral("Dmp datoteke (*.dmp)");
  spec.defaultSuffix = QStringLiteral("dmp");
  spec.directory = snapshotFolder_.Get();
  const QString path = ActiveFileChooser()(this, spec);
  if (path.isEmpty()) return;
  snapshotFolder_.Chosen(path);
  LoadSnapshotFile(path);
}

void TfrmMain::sbSaveClick() {
  FileDialogSpec spec;
  spec.save = true;
  spec.title = QStringLiteral("Snimanje sadržaja memorije (Snapshot)");
  spec.filter = QStringLiteral(".dmp (*.dmp)");
  spec.defaultSuffix = QStringLiteral("dmp");
  spec.directory = snapshotFolder_.Get();
  const QString path = ActiveFileChooser()(this, spec);
  if (path.isEmpty()) return;
  snapshotFolder_.Chosen(path);
  try {
    lurak::SaveSnapshot(machine_, LocalPath(path));
  } catch (const lurak::IoError& e) {
    ShowFileError(e.what(), path);
    return;
  }
  RememberRecent(lurak::RecentSnapshots, LocalPath(QFileInfo(path).absoluteFilePath()), true);
}

void TfrmMain::sbTapeClick() {
  if (kazeta_ == nullptr) return;
  kazeta_->exec();
  // A tape opened in the dialog is a recent tape.
  if (!machine_.Config.datoteka.empty() && lurak::FileExists(machine_.Config.datoteka))
    RememberRecent(lurak::RecentTapes, machine_.Config.datoteka, true);
}

void TfrmMain::sbSetupClick() {
  if (setup_ == nullptr || setup_->exec() != QDialog::Accepted) return;
  // The dialog sets the pacing from its choice; fast mode still holds.
  if (fast_) machine_.PacingOn = 0;
  // A set chosen in the dialog is the user's: the command line's gives way.
  if (options_.romSet && machine_.Config.aktivni != *options_.romSet) options_.romSet.reset();
  // Loading a set fills all of memory with 0xFF: only a change of set, or a
  // set whose images are not in place yet, is worth a program typed in.
  if (machine_.Config.aktivni != machine_.LoadedRomSet) {
    machine_.LoadedRomSet = 0;
    try {
      lurak::LoadRomSet(machine_);
      machine_.LoadedRomSet = machine_.Config.aktivni;
    } catch (const lurak::IoError& e) {
      ShowFileError(e.what(), QFile::decodeName(e.path.c_str()));
    }
  }
  // The window follows the chosen size even when the ROM set failed to
  // load: the picture is drawn at the new scale from now on.
  SizeWindow();
}

void TfrmMain::sbAboutClick() {
  if (about_ != nullptr) about_->exec();
}

void TfrmMain::sbCloseClick() { close(); }

void TfrmMain::FormKeyDown(int key) { lurak::FormKeyDown(machine_, key); }

void TfrmMain::FormKeyUp(int key) { lurak::FormKeyUp(machine_, key); }

bool TfrmMain::FormCloseQuery() const { return !IsRunning() && lurak::CloseQuery(machine_); }

void TfrmMain::FormClose() {
  closed_ = true;
  // The command line's ROM set was for this run only.
  if (options_.romSet) machine_.Config.aktivni = fileRomSet_;
  lurak::Close(machine_);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  emit closed();
}

void TfrmMain::changeEvent(QEvent* event) {
  // The key-ups of keys held now will go to whichever window has the focus
  // (the memory viewer, a dialog, an error box, another program): the keys
  // are let go here, or the machine would go on typing them.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) lurak::ReleaseAllKeys(machine_);
  QWidget::changeEvent(event);
}

void TfrmMain::PasteText(const QString& text) {
  // A new paste, or one behind a paste still being typed.
  if (machine_.Typing.Empty()) pasteSkipped_ = 0;
  const std::u32string skipped = machine_.Typing.Add(text.toStdString());
  pasteSkipped_ += skipped.size();
  pasting_ = true;
  pasteShown_ = SIZE_MAX;
  PasteProgress();
}

void TfrmMain::PasteClipboard() { PasteText(QGuiApplication::clipboard()->text()); }

void TfrmMain::CancelPaste() {
  if (!pasting_) return;
  machine_.Typing.Cancel(machine_);
  pasting_ = false;
  pasteText_ = QStringLiteral("Upisivanje prekinuto");
  UpdateStatus();
}

void TfrmMain::PasteProgress() {
  if (!pasting_) return;
  const size_t left = machine_.Typing.Remaining();
  if (left == pasteShown_) return;
  pasteShown_ = left;
  QString text;
  if (left != 0) text = QStringLiteral("Upisujem: još %1 znakova").arg(left);
  if (pasteSkipped_ != 0) {
    const QString skipped = QStringLiteral("preskočeno bez tipke: %1").arg(pasteSkipped_);
    text = text.isEmpty() ? QStringLiteral("Upisano, ") + skipped : text + QStringLiteral(", ") + skipped;
  }
  pasteText_ = text;
  UpdateStatus();
  if (left == 0) pasting_ = false;
}

bool TfrmMain::HandleKey(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<QWidget*>(watched);
  if (target == nullptr || target->window() != this) return false;
  // A key travels from the focus widget up to its window; take it once, at
  // its first stop.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr ? target != focus : target != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int vk = VirtualKey(*key);
  if (vk == 0) return false;
  // The window's own shortcuts are taken here, before the controls.
  if (Shortcut(vk, event->type() == QEvent::KeyPress, key->isAutoRepeat())) return true;
  if (event->type() == QEvent::KeyPress) {
    FormKeyDown(vk);
  } else if (!key->isAutoRepeat()) {
    // Auto-repeat comes as release and press pairs: only a real release
    // lets go of the key.
    FormKeyUp(vk);
  }
  return false;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Left for the controls as well, but for the window's own shortcuts.
      return HandleKey(watched, event);
    case QEvent::MouseButtonDblClick:
      // Run and Stop share one place: the second click of a double click on
      // one lands on the other, which has just taken its place, and would
      // undo the first. The platform makes that click a double click only
      // within its double-click interval.
      return watched == sbRun || watched == sbStop;
    case QEvent::Quit:
      // Refused before Qt starts closing windows one by one, so that the
      // memory viewer is not closed by a quit that the main window refuses.
      return watched == qApp && IsRunning();
    default: return QWidget::eventFilter(watched, event);
  }
}

}  // namespace lurak::ui
