// The main window: the toolbar, the machine's screen and the status strip.
// It owns the machine; the four other windows get it by reference.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "machine/Machine.h"
#include "ui/QtHost.h"

class QFrame;
class QLabel;
class QToolButton;

namespace lurak::ui {

class TfrmAbout;
class TfrmSetup;
class TfrmKazeta;
class TfrmDump;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // The program's folder is the executable's.
  explicit TfrmMain(QWidget* parent = nullptr);
  // The program's folder given (tests use a temporary one).
  explicit TfrmMain(const QString& programDir, QWidget* parent = nullptr);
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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void LayoutControls();
  bool IsRunning() const;
  bool HandleKey(QObject* watched, QEvent* event);

  QtHost host_;
  lurak::Machine machine_;
  TfrmAbout* about_ = nullptr;
  TfrmSetup* setup_ = nullptr;
  TfrmKazeta* kazeta_ = nullptr;
  TfrmDump* dump_ = nullptr;
  bool closed_ = false;
  bool inRun_ = false;  // inside sbRunClick
  bool pasting_ = false;     // the status strip shows the paste's progress
  size_t pasteShown_ = 0;    // the count it shows
  size_t pasteSkipped_ = 0;  // characters of the paste that no key types
};

}  // namespace lurak::ui
