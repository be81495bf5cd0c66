// SPDX-License-Identifier: MIT
// The main window: the toolbar, the machine's screen and the status strip.
// It owns the machine; the four other windows get it by reference.
#pragma once

#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "ui/QtHost.h"
#include "ui/UiHooks.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace lurak::ui {

class TfrmAbout;
class TfrmSetup;
class TfrmKazeta;
class TfrmDump;
class TfrmDebug;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // The places the executable's folder decides (media/Places.h).
  explicit TfrmMain(QWidget* parent = nullptr);
  // Everything in the program's folder given (tests use a temporary one).
  explicit TfrmMain(const QString& programDir, QWidget* parent = nullptr);
  // What the command line asks of this run: a ROM set and fast mode that
  // the settings file does not keep.
  struct StartOptions {
    std::optional<int> romSet;
    bool fast = false;
  };
  TfrmMain(const QString& programDir, const StartOptions& options, QWidget* parent = nullptr);
  // The places given (media/Places.h).
  TfrmMain(const lurak::Places& places, const StartOptions& options, QWidget* parent = nullptr);
  ~TfrmMain() override;

  lurak::Machine& machine() { return machine_; }
  QtHost& host() { return host_; }

  // The other windows, created after this one.
  void SetForms(TfrmAbout* about, TfrmSetup* setup, TfrmKazeta* kazeta, TfrmDump* dump);

  // Client sizes: the picture at (10, 40), the toolbar above it and the
  // status strip below it.
  static constexpr int NormalWidth = 276;
  static constexpr int NormalHeight = 337;
  static constexpr int DoubleWidth = 532;
  static constexpr int DoubleHeight = 593;

  // Position from xk and yk (moved as little as needed to keep the whole
  // title bar on a screen), size from x2.
  void SizeWindow();
  // The title bar: the frame's width, and its height as the window system
  // draws it (the style's title bar height while the window is unframed).
  QSize TitleBarSize() const;
  void SetToolbarRunning(bool running);
  void ShowMemoryViewer();
  // F10 wrote the capture: the status strip says where, for a few seconds.
  void CaptureWritten(const QString& path);
  // The debugger window (F7, the context menu, the memory viewer's button).
  void SetDebugForm(TfrmDebug* debug) { debug_ = debug; }
  void ShowDebugger();
  // The debugger has paused the machine: its window shows why.
  void DebuggerStopped();
  // Where the picture goes at the current scale.
  QRect PictureRect() const;
  // True once FormClose has run.
  bool IsClosed() const { return closed_; }

  // Types text into the machine through its typing queue, behind what is
  // still being typed; the status strip shows how much is left. Characters
  // no key types are skipped, and the status strip says how many.
  void PasteText(const QString& text);
  // Pastes the clipboard's text (Insert).
  void PasteClipboard();
  // Drops what is not yet typed (Escape).
  void CancelPaste();
  // The slice hook's event delivery: the paste's status follows the queue.
  void PasteProgress();
  bool IsPasting() const { return pasting_; }

  // Handlers, public so that tests and the program start can drive them.
  void sbRunClick();
  void sbStopClick();
  void sbResetClick();
  void sbLoadClick();
  void sbSaveClick();
  void sbTapeClick();
  void sbSetupClick();
  void sbAboutClick();
  void sbCloseClick();
  void FormKeyDown(int key);
  void FormKeyUp(int key);
  bool FormCloseQuery() const;
  void FormClose();

  // Beyond the toolbar (ui/MainFormDesktop.cpp): the context menu on the
  // picture and the keys no matrix bit reads.
  //   Insert  paste text          Pause  pause / go on
  //   F9      fast mode on / off  F11    PNG screenshot
  //   F8      sound recording on / off  F7     the debugger window
  // Pause holds a running machine between two slices; Stop still stops.
  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused);
  // Fast mode: every slice unpaced, whatever the settings say; for this
  // run of the program only.
  bool IsFast() const { return fast_; }
  void SetFast(bool fast);
  // A PNG of the picture at its current size into the pictures folder,
  // under a new name of the date and a number. The folder is asked for
  // once and kept in the settings file.
  void SavePng();
  void ChoosePicturesFolder();
  QString PicturesFolder() const;
  // F8: asks for a WAV file and records what the sound device is given
  // until F8 again or Stop.
  void ToggleRecording();
  bool IsRecording() const { return recording_.has_value(); }
  // A .tap file is put in as the tape dialog's OK with its first line; a
  // .dmp file is loaded as a snapshot, the machine started first when it is
  // stopped; anything else is refused with a message.
  void OpenFile(const QString& path);
  void OpenTapeFile();  // asks for a .tap file, then as OpenFile
  // A file error in the error box: the standard text, then the file's name
  // where the text does not hold it, and for the ROM set a hint to the free
  // ROM that comes with the program.
  void ShowFileError(const std::string& text, const QString& file);
  QStringList RecentTapes() const;
  QStringList RecentSnapshots() const;
  // The settings have been read: a ROM set of the command line replaces
  // the file's for this run (the host's SettingsRead).
  void SettingsRead();
  // The context menu, built once; shown by a right click on the picture.
  QMenu* ContextMenu() const { return menu_; }
  // The status strip's text while the machine runs: emulated speed, the
  // tape's place while it plays, and the state words.
  void UpdateStatus();
  // Called by the host at every slice end, before it delivers the window's
  // events.
  void SliceEnded();

  // Controls, named as the window's designer named them.
  QFrame* Panel1 = nullptr;
  QLabel* pnlStatus = nullptr;
  QToolButton* sbRun = nullptr;
  QToolButton* sbStop = nullptr;
  QToolButton* sbLoad = nullptr;
  QToolButton* sbSave = nullptr;
  QToolButton* sbReset = nullptr;
  QToolButton* sbAbout = nullptr;
  QToolButton* sbSetup = nullptr;
  QToolButton* sbClose = nullptr;
  QToolButton* sbTape = nullptr;
  QWidget* Panel3 = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  QFrame* Bevel3 = nullptr;
  QFrame* Bevel4 = nullptr;
  QFrame* Bevel5 = nullptr;

 signals:
  // The window has closed: the program ends.
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void LayoutControls();
  bool IsRunning() const;
  bool HandleKey(QObject* watched, QEvent* event);
  // A shortcut's key: its command runs on the press and neither press nor
  // release reaches KeyState. False for every other key.
  bool Shortcut(int vk, bool press, bool autoRepeat);
  void BuildContextMenu();
  void UpdateContextMenu();
  void RunEnded();
  void InsertTape(const QString& path);
  void LoadSnapshotFile(const QString& path);
  void FinishRecording();
  void RefuseFile(const QString& name);
  void RememberRecent(const char* kind, const std::string& path, bool add);
  void LoadRecent();
  // A short note in the status strip for a few seconds.
  void Note(const QString& text);

  QtHost host_;
  lurak::Machine machine_;
  DialogFolder snapshotFolder_{machine_};  // both snapshot dialogs
  DialogFolder tapeFolder_{machine_};      // the context menu's tape dialog
  TfrmAbout* about_ = nullptr;
  TfrmSetup* setup_ = nullptr;
  TfrmKazeta* kazeta_ = nullptr;
  TfrmDump* dump_ = nullptr;
  TfrmDebug* debug_ = nullptr;
  bool closed_ = false;
  bool inRun_ = false;       // inside sbRunClick
  bool pasting_ = false;     // the status strip shows the paste's progress
  size_t pasteShown_ = 0;    // the count it shows
  size_t pasteSkipped_ = 0;  // characters of the paste that no key types
  QString pasteText_;        // the paste's part of the status strip

  bool paused_ = false;
  bool fast_ = false;
  QMenu* menu_ = nullptr;
  QMenu* recentTapesMenu_ = nullptr;
  QMenu* recentSnapshotsMenu_ = nullptr;
  QAction* actPaste_ = nullptr;
  QAction* actPause_ = nullptr;
  QAction* actFast_ = nullptr;
  QAction* actRecord_ = nullptr;
  std::vector<std::string> recentTapes_;
  std::vector<std::string> recentSnapshots_;
  QString pendingSnapshot_;  // a snapshot to load at the first slice end
  QString picturesFolder_;
  StartOptions options_;
  int fileRomSet_ = 0;  // the settings file's set while the command line's holds
  struct Recording {
    QString path;
  };
  std::optional<Recording> recording_;
  // The speed figure: cycles and time since the last status update.
  QElapsedTimer statusClock_;
  int64_t statusCycles_ = 0;
  int speedPercent_ = -1;
  int32_t lastTapePos_ = 0;
  bool tapeMoving_ = false;
  QString note_;
  QElapsedTimer noteClock_;
};

}  // namespace lurak::ui
