// SPDX-License-Identifier: MIT
// Program start: the command line, the application object, the five
// windows in their order (the main window first, the other four hidden),
// then the message loop until the main window has closed.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "media/FileIo.h"
#include "media/Version.h"
#include "ui/AboutForm.h"
#include "ui/CommandLine.h"
#include "ui/DebugForm.h"
#include "ui/DumpForm.h"
#include "ui/KazetaForm.h"
#include "ui/MainForm.h"
#include "ui/SetupForm.h"
#include "ui/ToolbarArt.h"
#include "ui/Translation.h"

int main(int argc, char** argv) {
  // A file-size limit then reads "Disk full" instead of ending the program.
  lurak::IgnoreFileSizeSignal();

  // Read before the application object exists: --help and --version need
  // no display.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const lurak::ui::CommandLine line = lurak::ui::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "lurak-emulator: %s\n\n%s", line.error.c_str(), lurak::ui::UsageText().c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(lurak::ui::UsageText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("Lurak emulator - verzija %s\n", lurak::ProgramVersion);
    return 0;
  }

  // SDL would otherwise catch SIGINT and SIGTERM for an event queue that
  // this program never reads, and the program could then not be ended by
  // a signal (Ctrl+C, kill, the end of a session).
  qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(resources);
  // The window class on X is the application's name, which the desktop
  // entry names as StartupWMClass; on Wayland the window is tied to the
  // entry by its file name.
  QApplication::setApplicationName(QStringLiteral("Lurak emulator"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.lurak.Emulator"));
  QApplication::setWindowIcon(lurak::ui::ProgramIcon());
  lurak::ui::InstallCroatian(app);
  // The program ends when its main window closes, whatever else is open
  // (the memory viewer may still be shown).
  QApplication::setQuitOnLastWindowClosed(false);

  lurak::ui::TfrmMain::StartOptions options;
  options.romSet = line.romSet;
  options.fast = line.fast;
  // The executable's folder decides where the settings and ROM images live.
  lurak::ui::TfrmMain frmMain(
      lurak::FindPlaces(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()), options);
  lurak::ui::TfrmAbout frmAbout(frmMain.machine(), &frmMain);
  lurak::ui::TfrmSetup frmSetup(frmMain.machine(), &frmMain);
  lurak::ui::TfrmKazeta frmKazeta(frmMain.machine(), &frmMain);
  lurak::ui::TfrmDump frmDump(frmMain.machine(), &frmMain);
  lurak::ui::TfrmDebug frmDebug(frmMain.machine(), &frmMain);
  frmMain.SetForms(&frmAbout, &frmSetup, &frmKazeta, &frmDump);
  frmMain.SetDebugForm(&frmDebug);
  frmDump.SetDebugger(&frmDebug);
  QObject::connect(
      &frmMain, &lurak::ui::TfrmMain::closed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

  frmMain.show();
  // A file named on the command line is taken as if dropped on the window,
  // once the message loop runs.
  if (!line.file.empty()) {
    const QString file = QFile::decodeName(line.file.c_str());
    QTimer::singleShot(0, &frmMain, [&frmMain, file] { frmMain.OpenFile(file); });
  }
  const int result = QApplication::exec();
  // A quit that did not come through the window (the session ending, say)
  // still writes the settings.
  if (!frmMain.IsClosed()) frmMain.close();
  return result;
}
