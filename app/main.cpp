// Program start: the application object, the five windows in their order
// (the main window first, the other four hidden), then the message loop
// until the main window has closed. The program takes no arguments.
#include <QApplication>

#include "media/FileIo.h"
#include "ui/AboutForm.h"
#include "ui/DumpForm.h"
#include "ui/KazetaForm.h"
#include "ui/MainForm.h"
#include "ui/SetupForm.h"
#include "ui/ToolbarArt.h"

int main(int argc, char** argv) {
  // A file-size limit then reads "Disk full" instead of ending the program.
  lurak::IgnoreFileSizeSignal();
  // SDL would otherwise catch SIGINT and SIGTERM for an event queue that
  // this program never reads, and the program could then not be ended by
  // a signal (Ctrl+C, kill, the end of a session).
  qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(resources);
  QApplication::setApplicationName(QStringLiteral("Lurak emulator"));
  QApplication::setWindowIcon(lurak::ui::ProgramIcon());
  // The program ends when its main window closes, whatever else is open
  // (the memory viewer may still be shown).
  QApplication::setQuitOnLastWindowClosed(false);

  lurak::ui::TfrmMain frmMain;
  lurak::ui::TfrmAbout frmAbout(frmMain.machine(), &frmMain);
  lurak::ui::TfrmSetup frmSetup(frmMain.machine(), &frmMain);
  lurak::ui::TfrmKazeta frmKazeta(frmMain.machine(), &frmMain);
  lurak::ui::TfrmDump frmDump(frmMain.machine(), &frmMain);
  frmMain.SetForms(&frmAbout, &frmSetup, &frmKazeta, &frmDump);
  QObject::connect(&frmMain, &lurak::ui::TfrmMain::closed, &app, [] { QCoreApplication::exit(0); },
                   Qt::QueuedConnection);

  frmMain.show();
  const int result = QApplication::exec();
  // A quit that did not come through the window (the session ending, say)
  // still writes the settings.
  if (!frmMain.IsClosed()) frmMain.close();
  return result;
}
