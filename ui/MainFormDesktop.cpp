// SPDX-License-Identifier: MIT
// The main window beyond its toolbar: the context menu on the picture and
// its shortcuts, pause, fast mode, the status strip, PNG screenshots, sound
// recording, recent files and files dropped on the window.
#include <QContextMenuEvent>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cstring>

#include "machine/MachineFiles.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"
#include "machine/TapePlayer.h"
#include "machine/Video.h"
#include "machine/VirtualKeys.h"
#include "media/FileIo.h"
#include "media/Ini.h"
#include "media/IoError.h"
#include "media/RecentFiles.h"
#include "media/Settings.h"
#include "media/Wav.h"
#include "ui/MainForm.h"
#include "ui/Screenshot.h"
#include "ui/UiHooks.h"

namespace lurak::ui {

namespace {

// The machine's own pace: the clock at which its speaker's samples play in
// real time (45 cycles a sample, 22050 samples a second).
constexpr int64_t MachineHz = int64_t{lurak::CyclesPerSample} * lurak::SampleRate;
constexpr qint64 StatusIntervalMs = 500;
constexpr int NoteMs = 4000;

// The settings file's section and key of the pictures folder.
constexpr const char* PicturesSection = "slike";
constexpr const char* PicturesKey = "mapa";

std::string LocalName(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromLocal(const std::string& path) { return QFile::decodeName(path.c_str()); }

QString Duration(size_t samples) {
  const size_t seconds = samples / lurak::WavSampleRate;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TfrmMain::BuildContextMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("mnuPicture"));
  // Every command runs once the menu has closed, so that a dialog it opens
  // is not opened from inside the closing menu.
  auto add = [this](QMenu* menu, const QString& text, auto slot, bool checkable = false) {
    QAction* a = menu->addAction(text);
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, slot, Qt::QueuedConnection);
    return a;
  };
  actPaste_ = add(menu_, QStringLiteral("Zalijepi tekst\tInsert"), &TfrmMain::PasteClipboard);
  menu_->addSeparator();
  actPause_ = add(
      menu_, QStringLiteral("Pauza\tPause"), [this] { SetPaused(!paused_); }, true);
  actFast_ = add(
      menu_, QStringLiteral("Brzi način rada\tF9"), [this] { SetFast(!fast_); }, true);
  menu_->addSeparator();
  add(menu_, QStringLiteral("Otvori kazetu..."), &TfrmMain::OpenTapeFile);
  recentTapesMenu_ = menu_->addMenu(QStringLiteral("Nedavne kazete"));
  recentSnapshotsMenu_ = menu_->addMenu(QStringLiteral("Nedavni sadržaji memorije"));
  menu_->addSeparator();
  add(menu_, QStringLiteral("Spremi sliku (PNG)\tF11"), &TfrmMain::SavePng);
  add(menu_, QStringLiteral("Mapa za slike..."), &TfrmMain::ChoosePicturesFolder);
  actRecord_ = add(menu_, QStringLiteral("Snimanje zvuka\tF8"), &TfrmMain::ToggleRecording, true);
  menu_->addSeparator();
  add(menu_, QStringLiteral("Praćenje programa\tF7"), &TfrmMain::ShowDebugger);
  connect(menu_, &QMenu::aboutToShow, this, &TfrmMain::UpdateContextMenu);
}

void TfrmMain::UpdateContextMenu() {
  const bool running = inRun_ && machine_.RunState == lurak::ReqNone;
  actPaste_->setEnabled(running);
  actPause_->setEnabled(running);
  actPause_->setChecked(paused_);
  actFast_->setChecked(fast_);
  actRecord_->setEnabled(running || IsRecording());
  actRecord_->setChecked(IsRecording());

  auto fill = [this](QMenu* menu, const std::vector<std::string>& list) {
    menu->clear();
    int n = 0;
    for (const std::string& entry : list) {
      const QString path = FromLocal(entry);
      QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QFileInfo(path).fileName()));
      a->setToolTip(path);
      a->setData(path);
      connect(
          a, &QAction::triggered, this, [this, path] { OpenFile(path); }, Qt::QueuedConnection);
    }
    menu->setEnabled(!list.empty());
  };
  fill(recentTapesMenu_, recentTapes_);
  fill(recentSnapshotsMenu_, recentSnapshots_);
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event) {
  if (!PictureRect().contains(event->pos())) {
    QWidget::contextMenuEvent(event);
    return;
  }
  event->accept();
  menu_->popup(event->globalPos());
}

bool TfrmMain::Shortcut(int vk, bool press, bool autoRepeat) {
  // Held down, a key repeats: only its first press switches or saves.
  const bool act = press && !autoRepeat;
  switch (vk) {
    case lurak::VkInsert:
      if (act) PasteClipboard();
      return true;
    case lurak::VkEscape:
      if (act) CancelPaste();
      return true;
    case lurak::VkPause:
      if (act) SetPaused(!paused_);
      return true;
    case lurak::VkF9:
      if (act) SetFast(!fast_);
      return true;
    case lurak::VkF11:
      if (act) SavePng();
      return true;
    case lurak::VkF8:
      if (act) ToggleRecording();
      return true;
    case lurak::VkF7:
      if (act) ShowDebugger();
      return true;
    default: return false;
  }
}

void TfrmMain::SetPaused(bool paused) {
  // Only a running machine pauses; Stop, Reset and the end of a run end it.
  paused = paused && inRun_ && machine_.RunState == lurak::ReqNone;
  if (paused == paused_) return;
  paused_ = paused;
  // The speed is measured afresh from the moment the machine goes on.
  statusClock_.restart();
  statusCycles_ = 0;
  if (paused_) speedPercent_ = -1;
  UpdateStatus();
}

void TfrmMain::SetFast(bool fast) {
  fast_ = fast;
  machine_.PacingOn = fast ? 0 : machine_.Config.uspori;
  UpdateStatus();
}

void TfrmMain::SliceEnded() {
  statusCycles_ += machine_.Cpu.Period - machine_.Cpu.Budget;
  if (!pendingSnapshot_.isEmpty()) {
    const QString path = pendingSnapshot_;
    pendingSnapshot_.clear();
    LoadSnapshotFile(path);
  }
  if (IsRecording() && host_.RecordedSamples() >= QtHost::MaxRecordedSamples) FinishRecording();
  if (!statusClock_.isValid()) {
    statusClock_.start();
    return;
  }
  const qint64 ms = statusClock_.elapsed();
  if (ms < StatusIntervalMs) return;
  speedPercent_ = static_cast<int>((statusCycles_ * 1000 * 100 + MachineHz * ms / 2) / (MachineHz * ms));
  statusClock_.restart();
  statusCycles_ = 0;
  tapeMoving_ = machine_.TapePos != 0 && machine_.TapePos != lastTapePos_;
  lastTapePos_ = machine_.TapePos;
  UpdateStatus();
}

void TfrmMain::UpdateStatus() {
  QStringList parts;
  if (!pasteText_.isEmpty()) parts << pasteText_;
  const bool running = inRun_ && machine_.RunState == lurak::ReqNone;
  if (running) {
    if (paused_) {
      parts << QStringLiteral("Pauza");
    } else if (speedPercent_ >= 0) {
      parts << QStringLiteral("Brzina %1 %").arg(speedPercent_);
    }
    if (fast_) parts << QStringLiteral("Brzo");
    if (tapeMoving_) parts << QStringLiteral("Kazeta %1").arg(machine_.TapePos);
    if (IsRecording()) parts << QStringLiteral("Snimanje %1").arg(Duration(host_.RecordedSamples()));
  }
  if (noteClock_.isValid() && noteClock_.elapsed() < NoteMs) parts << note_;
  const QString text = parts.join(QStringLiteral("  "));
  if (pnlStatus->text() != text) pnlStatus->setText(text);
}

void TfrmMain::CaptureWritten(const QString& path) { Note(QStringLiteral("Slika spremljena u ") + path); }

void TfrmMain::Note(const QString& text) {
  note_ = text;
  noteClock_.restart();
  UpdateStatus();
  QTimer::singleShot(NoteMs + 10, this, [this] { UpdateStatus(); });
}

void TfrmMain::RunEnded() {
  // Stop has emptied the status strip; the run's states end with it (a
  // paste still waiting shows again when typing goes on).
  paused_ = false;
  pasteText_.clear();
  pasteShown_ = SIZE_MAX;
  pendingSnapshot_.clear();
  speedPercent_ = -1;
  tapeMoving_ = false;
  statusClock_.invalidate();
  statusCycles_ = 0;
  if (IsRecording()) FinishRecording();
}

// Files

void TfrmMain::SettingsRead() {
  if (!options_.romSet) return;
  fileRomSet_ = machine_.Config.aktivni;
  machine_.Config.aktivni = *options_.romSet;
}

void TfrmMain::ShowFileError(const std::string& text, const QString& file) {
  const QString message = QString::fromStdString(text);
  QStringList detail;
  if (!file.isEmpty() && !message.contains(file)) detail << QStringLiteral("Datoteka: ") + file;
  // A ROM image that cannot be loaded, or a set that is not defined: the
  // free ROM is always there to choose.
  const lurak::Settings& s = machine_.Config;
  bool rom = message.startsWith(QStringLiteral("ROM set "));
  if (s.aktivni >= 1 && s.aktivni <= 5 && !file.isEmpty()) {
    const std::string path = LocalName(file);
    rom = rom || path == machine_.ProgramDir + s.bas[s.aktivni] || path == machine_.ProgramDir + s.crt[s.aktivni];
  }
  if (rom) detail << QStringLiteral("Savjet: u postavkama (Postavke) izaberite ROM \"slobodni ROM\".");
  host_.ShowError(WithDetail(message, detail.join(QLatin1Char('\n'))).toStdString());
}

void TfrmMain::OpenFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QStringLiteral("tap")) {
    InsertTape(path);
  } else if (suffix == QStringLiteral("dmp")) {
    LoadSnapshotFile(path);
  } else {
    RefuseFile(path);
  }
}

void TfrmMain::RefuseFile(const QString& name) {
  host_.ShowError(WithDetail(QStringLiteral("Otvaraju se samo kazete (.tap) i sadržaji memorije (.dmp)."),
                             QStringLiteral("Datoteka: ") + name)
                      .toStdString());
}

void TfrmMain::OpenTapeFile() {
  FileDialogSpec spec;
  spec.filter = QStringLiteral("Tap datoteke (*.tap)");
  spec.defaultSuffix = QStringLiteral("tap");
  spec.directory = tapeFolder_.Get();
  const QString path = ActiveFileChooser()(this, spec);
  if (path.isEmpty()) return;
  tapeFolder_.Chosen(path);
  InsertTape(path);
}

void TfrmMain::InsertTape(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  try {
    lurak::InsertTape(machine_, LocalName(full));
  } catch (const lurak::IoError& e) {
    ShowFileError(e.what(), full);
    if (!QFileInfo::exists(full)) RememberRecent(lurak::RecentTapes, LocalName(full), false);
    return;
  }
  RememberRecent(lurak::RecentTapes, LocalName(full), true);
  Note(QStringLiteral("Umetnuta kazeta ") + QFileInfo(full).fileName());
}

void TfrmMain::LoadSnapshotFile(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  if (!inRun_) {
    // A snapshot goes into a running machine: it is started first, and the
    // snapshot loaded at its first slice end.
    pendingSnapshot_ = full;
    sbRunClick();
    return;
  }
  try {
    lurak::LoadSnapshot(machine_, LocalName(full));
  } catch (const lurak::IoError& e) {
    ShowFileError(e.what(), full);
    if (!QFileInfo::exists(full)) RememberRecent(lurak::RecentSnapshots, LocalName(full), false);
    return;
  }
  RememberRecent(lurak::RecentSnapshots, LocalName(full), true);
  // Paused, the picture would otherwise wait for the next slice end.
  if (paused_) {
    lurak::RenderScreen(machine_);
    host_.PresentFrame();
  }
}

QStringList TfrmMain::RecentTapes() const {
  QStringList list;
  for (const std::string& p : recentTapes_) list << FromLocal(p);
  return list;
}

QStringList TfrmMain::RecentSnapshots() const {
  QStringList list;
  for (const std::string& p : recentSnapshots_) list << FromLocal(p);
  return list;
}

void TfrmMain::RememberRecent(const char* kind, const std::string& path, bool add) {
  std::vector<std::string>& list = std::strcmp(kind, lurak::RecentTapes) == 0 ? recentTapes_ : recentSnapshots_;
  const std::vector<std::string> before = list;
  if (add) {
    lurak::AddRecent(list, path);
  } else {
    lurak::RemoveRecent(list, path);
  }
  if (list == before) return;
  // Written at once, in the section of its own. Only into a settings file
  // that is there: one holding nothing but this section would be taken for
  // the program's settings at the next start.
  const std::string settings = lurak::SettingsPath(machine_.ProgramDir);
  if (!lurak::FileExists(settings)) return;
  try {
    lurak::IniUpdateFile(settings, [&](lurak::IniText& ini) { lurak::PutRecent(ini, kind, list); });
  } catch (const lurak::IoError&) {
    // The list holds for this run; closing reports a settings file that
    // cannot be written.
  }
}

void TfrmMain::LoadRecent() {
  try {
    const std::optional<std::string> text = lurak::IniReadFile(lurak::SettingsPath(machine_.ProgramDir));
    const lurak::IniText ini(text.value_or(std::string()));
    recentTapes_ = lurak::ReadRecent(ini, lurak::RecentTapes);
    recentSnapshots_ = lurak::ReadRecent(ini, lurak::RecentSnapshots);
    picturesFolder_ = FromLocal(ini.Get(PicturesSection, PicturesKey, ""));
  } catch (const lurak::IoError&) {
    // A settings file too large to read: start-up has said so already.
  }
}

// Screenshots

QString TfrmMain::PicturesFolder() const { return picturesFolder_; }

void TfrmMain::ChoosePicturesFolder() {
  // The dialog starts in a folder that is there: the one chosen before, the
  // pictures folder, else the home (a folder that does not exist would be
  // proposed with its button greyed).
  QString start = picturesFolder_;
  if (start.isEmpty() || !QFileInfo(start).isDir())
    start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
  const QString chosen = ActiveFolderChooser()(this, QStringLiteral("Mapa za slike"), start);
  if (chosen.isEmpty()) return;
  picturesFolder_ = QDir(chosen).absolutePath();
  const std::string settings = lurak::SettingsPath(machine_.ProgramDir);
  if (!lurak::FileExists(settings) || !lurak::IniValueFits(LocalName(picturesFolder_))) return;
  try {
    lurak::IniWriteString(settings, PicturesSection, PicturesKey, LocalName(picturesFolder_));
  } catch (const lurak::IoError&) {
    // Kept for this run.
  }
}

void TfrmMain::SavePng() {
  if (picturesFolder_.isEmpty()) ChoosePicturesFolder();
  if (picturesFolder_.isEmpty()) return;
  const QByteArray png = PicturePng(machine_.FrameBitmap, machine_.Config.x2 == 1 ? 2 : 1);
  try {
    const QString path = SaveScreenshot(picturesFolder_, png, QDate::currentDate());
    Note(QStringLiteral("Slika: ") + QFileInfo(path).fileName());
  } catch (const lurak::IoError& e) {
    ShowFileError(e.what(), picturesFolder_);
  }
}

// Sound recording

void TfrmMain::ToggleRecording() {
  if (IsRecording()) {
    FinishRecording();
    return;
  }
  if (!inRun_ || machine_.RunState != lurak::ReqNone) return;
  FileDialogSpec spec;
  spec.save = true;
  spec.confirmOverwrite = true;
  spec.title = QStringLiteral("Snimanje zvuka");
  spec.filter = QStringLiteral("Wav datoteke (*.wav)");
  spec.defaultSuffix = QStringLiteral("wav");
  QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  spec.directory = QDir(folder).filePath(
      QStringLiteral("lurak-%1.wav").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
  const QString path = ActiveFileChooser()(this, spec);
  // The machine may have been stopped while the dialog was open.
  if (path.isEmpty() || !inRun_ || machine_.RunState != lurak::ReqNone) return;
  recording_ = Recording{QFileInfo(path).absoluteFilePath()};
  host_.StartRecording();
  UpdateStatus();
}

void TfrmMain::FinishRecording() {
  const Recording done = *recording_;
  recording_.reset();
  const std::vector<uint8_t> samples = host_.TakeRecording();
  const std::vector<uint8_t> wav = lurak::EncodeWav(samples);
  try {
    lurak::ReplaceFile(LocalName(done.path), wav.data(), wav.size());
  } catch (const lurak::IoError& e) {
    ShowFileError(e.what(), done.path);
    UpdateStatus();
    return;
  }
  Note(QStringLiteral("Zvuk: %1 (%2)").arg(QFileInfo(done.path).fileName(), Duration(samples.size())));
}

// Drag and drop

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  const QMimeData* dropped = event->mimeData();
  if (!dropped->hasUrls() || dropped->urls().isEmpty()) {
    // Text is typed in.
    if (!dropped->hasText()) return;
    event->acceptProposedAction();
    PasteText(dropped->text());
    return;
  }
  const QUrl url = dropped->urls().first();
  event->acceptProposedAction();
  // Handled once the drop has ended: a snapshot dropped on a stopped
  // machine runs it, and the run returns only at Stop.
  QTimer::singleShot(0, this, [this, url] {
    if (url.isLocalFile()) {
      OpenFile(url.toLocalFile());
    } else {
      RefuseFile(url.toDisplayString());
    }
  });
}

}  // namespace lurak::ui
