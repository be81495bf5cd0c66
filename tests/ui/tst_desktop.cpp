// SPDX-License-Identifier: MIT
// The main window beyond its toolbar, driven as a user drives it: the keys
// no matrix bit reads, the context menu on the picture, pause, fast mode,
// the status strip, PNG screenshots, sound recording, recent files, files
// dropped on the window and the command line.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "UiTestSupport.h"
#include "machine/HeadlessHost.h"
#include "machine/MachineFiles.h"
#include "machine/VirtualKeys.h"
#include "media/IoError.h"
#include "media/Snapshot.h"
#include "media/Tape.h"
#include "media/Wav.h"
#include "ui/CommandLine.h"
#include "ui/KazetaForm.h"
#include "ui/MainForm.h"
#include "ui/Screenshot.h"
#include "ui/Translation.h"
#include "ui/UiHooks.h"

using lurak::ui::TfrmMain;
using lurak::uitest::ProgramFolder;

namespace {

// Runs the machine from a click on Run and calls the steps one after the
// other, each at a timer tick about ms after the one before, between two
// slices or while paused. The last step should stop the machine; a watchdog
// stops it otherwise. False when the watchdog had to.
bool RunSteps(TfrmMain& f, const std::vector<std::function<void()>>& steps, int ms = 40,
              const std::function<void()>& start = {}) {
  // A click on Run returns only after the machine has stopped, so both timers have to be running
  // before it and the steps are called from inside that click. When start is given it is called in
  // place of the click and has to block in the same way.
  size_t next = 0;
  QTimer ticks;
  ticks.setInterval(ms);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    // next moves on before the step is called, so a step that opens a nested event loop cannot be
    // entered twice. Ticks after the last step do nothing. A failing QVERIFY inside a step returns
    // from that step alone: if this skips the click on Stop, the run goes on until the watchdog
    // ends it.
    if (next < steps.size()) steps[next++]();
  });
  ticks.start();
  bool watchdog = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    // With any other RunState a stop is already under way, and the watchdog does not count it as a
    // hang.
    if (f.machine().RunState == lurak::ReqNone) {
      watchdog = true;
      // A step that failed while paused would leave the machine held, so the pause is lifted
      // before the stop is asked for.
      f.SetPaused(false);
      lurak::Stop(f.machine());
    }
  });
  // 20 s is far more than a run here needs: 31 steps at 40 ms take about 1.3 s.
  guard.start(20000);
  if (start) {
    start();
  } else {
    QTest::mouseClick(f.sbRun, Qt::LeftButton);
  }
  ticks.stop();
  // A machine that stops by itself before the last step leaves next short of the end, and that
  // counts as a failure too.
  return !watchdog && next == steps.size();
}

// A whole stroke, so that no key is still held when the next step looks at KeyState.
void Tap(QWidget* w, Qt::Key key) {
  QTest::keyPress(w, key);
  QTest::keyRelease(w, key);
}

// A CRT image that flips the speaker every 256 or so cycles for ever.
//   E000 8D 00 88  STA $8800
//   E003 A2 30     LDX #$30
//   E005 CA        DEX
//   E006 D0 FD     BNE $E005
//   E008 4C 00 E0  JMP $E000
QByteArray SpeakerCrtImage() {
  // Only the first 11 bytes of the counter image are replaced; its size and the rest stay. The
  // loop count 0x30 gives 48 passes of 5 cycles, less 1 for the branch not taken at the end, which
  // is 239; with STA (4), LDX (2) and JMP (3) one flip takes 248 cycles.
  QByteArray rom = lurak::uitest::CounterCrtImage();
  const unsigned char code[] = {0x8D, 0x00, 0x88, 0xA2, 0x30, 0xCA, 0xD0, 0xFD, 0x4C, 0x00, 0xE0};
  std::memcpy(rom.data(), code, sizeof code);
  return rom;
}

// A CRT image that reads the cassette input for ever.
//   E000 AD FF 87  LDA $87FF
//   E003 4C 00 E0  JMP $E000
QByteArray TapeReadingCrtImage() {
  // The loop takes 7 cycles (LDA 4, JMP 3), so the cassette input is read without a break and the
  // tape position has a reason to move while the machine runs.
  QByteArray rom = lurak::uitest::CounterCrtImage();
  const unsigned char code[] = {0xAD, 0xFF, 0x87, 0x4C, 0x00, 0xE0};
  std::memcpy(rom.data(), code, sizeof code);
  return rom;
}

// A tape whose first entry is empty and whose first recording, entry 1,
// starts at firstOffset; entry 2 after it.
QByteArray TapeFile(int firstOffset) {
  // Filling the directory with spaces is what leaves entry 0 empty, as well as each entry after 2.
  // A test that finds the tape at firstOffset therefore proves that the empty entry was passed
  // over.
  QByteArray tape(lurak::TapeDirectorySize, ' ');
  auto entry = [&](int i, int offset, const char* name) {
    char* e = tape.data() + lurak::TapeEntrySize * i;
    // The offset is three bytes, low byte first: 400 is 0x190 and is stored as 90 01 00, 420 is
    // 0x1A4 and is stored as A4 01 00.
    e[0] = static_cast<char>(offset & 0xFF);
    e[1] = static_cast<char>((offset >> 8) & 0xFF);
    e[2] = static_cast<char>(offset >> 16);
    // Exactly 10 characters are copied and no terminator, so the names passed in must be padded
    // with spaces to that length.
    std::memcpy(e + lurak::TapeEntryName, name, 10);
    e[lurak::TapeEntryKind] = 'B';
    e[lurak::TapeEntryWords] = 1;
    e[lurak::TapeEntryWords + 1] = 0;
  };
  entry(1, firstOffset, "PRVI      ");
  entry(2, firstOffset + 100, "DRUGI     ");
  // Recorded data with one recognisable value: the drop test looks for 0x55 at the first recording
  // to see that the image itself was read in, not just the directory.
  tape.append(QByteArray(4000, char(0x55)));
  return tape;
}

// Has to give the same date form as ScreenshotName, since the screenshot test builds the expected
// file names from it.
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A drop of the given local files on the window, as the window system
// delivers it.
void DropFiles(QWidget* target, const QStringList& paths) {
  // The events hold a pointer to data and do not own it. That works because sendEvent delivers
  // them before this function returns.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  data.setUrls(urls);
  const QPointF at(100, 100);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // The window has to accept the enter before a drop makes sense. A failure here returns from this
  // helper and not from the test that called it, which then fails at its own checks.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QVERIFY(drop.isAccepted());
}

// Matching by prefix lets callers leave out the shortcut that follows a tab in the text, as in
// "Pauza\tPause". The first match wins and the result is null when there is none, so the prefix
// must be long enough to tell entries apart: "Nedavn" alone would fit both recent lists.
QAction* MenuAction(QMenu* menu, const QString& startsWith) {
  for (QAction* a : menu->actions())
    if (a->text().startsWith(startsWith)) return a;
  return nullptr;
}

// A right click on the window at pos, as the user makes it.
// Through the window system's window, as the platform delivers it.
void RightClick(QWidget* w, QPoint pos) { QTest::mouseClick(w->windowHandle(), Qt::RightButton, Qt::NoModifier, pos); }

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once, before the first test. Q_INIT_RESOURCE cannot be used inside a
  // namespace, so the class has to stay outside the unnamed one above.
  void initTestCase() {
    Q_INIT_RESOURCE(resources);
    // Errors are collected instead of shown, as a modal message box would hold up the test with
    // nobody to close it.
    lurak::ui::ActiveErrorReporter() = [this](QWidget*, const QString& text) { errors_ << text; };
    // The dialog's answer is whatever chosen_ holds at that moment. Left cleared, it stands for a
    // cancelled dialog.
    lurak::ui::ActiveFileChooser() = [this](QWidget*, const lurak::ui::FileDialogSpec& spec) {
      specs_ << spec;
      return chosen_;
    };
    lurak::ui::ActiveFolderChooser() = [this](QWidget*, const QString&, const QString& start) {
      folderStarts_ << start;
      return chosenFolder_;
    };
  }
  // Qt Test calls this before each test function and again before each data row, so answers and
  // counts start afresh. A test with several parts has to clear errors_ between them itself, as
  // the ROM error test does.
  void init() {
    errors_.clear();
    specs_.clear();
    chosen_.clear();
    folderStarts_.clear();
    chosenFolder_.clear();
  }

  void pauseHoldsTheMachineAndGoesOnWhereItStood() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    lurak::Machine& m = f.machine();
    lurak::CpuState held{};
    int counter = -1;
    QVERIFY(RunSteps(f, {
                            [&] { Tap(&f, Qt::Key_Pause); },
                            [&] {
                              // Paused: this tick comes from the pause, not from a slice end.
                              QVERIFY(f.IsPaused());
                              QCOMPARE(f.pnlStatus->text(), QStringLiteral("Pauza"));
                              QCOMPARE(m.KeyState[lurak::VkPause], uint8_t{0});
                              held = m.Cpu;
                              counter = lurak::uitest::Counter(m);
                            },
                            [&] {
                              QVERIFY(std::memcmp(&held, &m.Cpu, sizeof held) == 0);
                              QCOMPARE(lurak::uitest::Counter(m), counter);
                              // Closing is refused while paused, as while running.
                              f.close();
                              QVERIFY(!f.IsClosed());
                              Tap(&f, Qt::Key_Pause);
                              QVERIFY(!f.IsPaused());
                            },
                            [&] {
                              QVERIFY(lurak::uitest::Counter(m) != counter);
                              QVERIFY(!f.pnlStatus->text().contains(QStringLiteral("Pauza")));
                              Tap(&f, Qt::Key_Pause);
                            },
                            [&] {
                              QVERIFY(f.IsPaused());
                              QTest::mouseClick(f.sbStop, Qt::LeftButton);  // Stop while paused stops
                            },
                        }));
    QCOMPARE(m.RunState, uint8_t{lurak::ReqStop});
    QVERIFY(!f.IsPaused());
    QVERIFY(f.pnlStatus->text().isEmpty());
    QVERIFY(f.sbRun->isVisibleTo(&f));
    // Stopped, Pause does nothing.
    Tap(&f, Qt::Key_Pause);
    QVERIFY(!f.IsPaused());
  }

  void fastModeKeyUnpacesEverySlice() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    lurak::Machine& m = f.machine();
    QCOMPARE(m.Config.uspori, 1);
    QVERIFY(RunSteps(f, {
                            [&] { Tap(&f, Qt::Key_F9); },
                            [&] {
                              QVERIFY(f.IsFast());
                              QCOMPARE(m.PacingOn, 0);
                              QCOMPARE(m.KeyState[lurak::VkF9], uint8_t{0});
                            },
                            [&] {
                              QCOMPARE(m.PacingOn, 0);  // every slice, not only the first
                              QVERIFY(f.pnlStatus->text().contains(QStringLiteral("Brzo")));
                              Tap(&f, Qt::Key_F9);
                            },
                            [&] {
                              QVERIFY(!f.IsFast());
                              QCOMPARE(m.PacingOn, 1);
                              QVERIFY(!f.pnlStatus->text().contains(QStringLiteral("Brzo")));
                              QTest::mouseClick(f.sbStop, Qt::LeftButton);
                            },
                        }));
    // Fast mode is this run's: the settings keep their pace.
    QCOMPARE(m.Config.uspori, 1);
    f.close();
    QVERIFY(folder.Read(QStringLiteral("LurakEmulator.ini")).contains("uspori=1\r\n"));
  }

  void statusStripShowsSpeedAndTapeUntilStop() {
    ProgramFolder folder;
    folder.Write(QStringLiteral("crt13.rom"), TapeReadingCrtImage());
    folder.Write(QStringLiteral("t.tap"), TapeFile(400));
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.OpenFile(folder.File(QStringLiteral("t.tap")));
    QVERIFY(errors_.isEmpty());
    QString seen;
    std::vector<std::function<void()>> steps(30, [] {});
    steps.push_back([&] {
      seen = f.pnlStatus->text();
      QTest::mouseClick(f.sbStop, Qt::LeftButton);
    });
    QVERIFY(RunSteps(f, steps));
    // The speed in percent of the machine's own pace, and the tape moving.
    QVERIFY2(QRegularExpression(QStringLiteral("^Brzina \\d+ %  Kazeta \\d+(  Umetnuta kazeta t.tap)?$"))
                 .match(seen)
                 .hasMatch(),
             qPrintable(seen));
    QVERIFY(f.pnlStatus->text().isEmpty());
  }

  void contextMenuOpensOnAPictureRightClick() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QMenu* menu = f.ContextMenu();
    // Not on the toolbar or the status strip.
    RightClick(&f, QPoint(100, f.height() - 10));
    QVERIFY(!menu->isVisible());
    RightClick(&f, f.PictureRect().center());
    QTRY_VERIFY(menu->isVisible());
    QStringList texts;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("Zalijepi tekst\tInsert"), QStringLiteral("Pauza\tPause"),
                                 QStringLiteral("Brzi način rada\tF9"), QStringLiteral("Otvori kazetu..."),
                                 QStringLiteral("Nedavne kazete"), QStringLiteral("Nedavni sadržaji memorije"),
                                 QStringLiteral("Spremi sliku (PNG)\tF11"), QStringLiteral("Mapa za slike..."),
                                 QStringLiteral("Snimanje zvuka\tF8"), QStringLiteral("Praćenje programa\tF7")}));
    // Stopped: nothing to pause or record.
    QVERIFY(!MenuAction(menu, QStringLiteral("Pauza"))->isEnabled());
    QVERIFY(!MenuAction(menu, QStringLiteral("Snimanje"))->isEnabled());
    QAction* fast = MenuAction(menu, QStringLiteral("Brzi"));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(fast).center());
    QTRY_VERIFY(f.IsFast());
    QVERIFY(!menu->isVisible());

    // Open a tape from the menu: the file dialog, then as a dropped tape.
    folder.Write(QStringLiteral("m.tap"), TapeFile(420));
    chosen_ = folder.File(QStringLiteral("m.tap"));
    RightClick(&f, f.PictureRect().center());
    QTRY_VERIFY(menu->isVisible());
    QAction* open = MenuAction(menu, QStringLiteral("Otvori kazetu"));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(open).center());
    QTRY_COMPARE(f.machine().TapePos, 420);
    QCOMPARE(specs_.size(), 1);
    QCOMPARE(specs_[0].filter, QStringLiteral("Tap datoteke (*.tap)"));

    // Running: pause from the menu.
    QVERIFY(RunSteps(f, {
                            [&] { RightClick(&f, f.PictureRect().center()); },
                            [&] {
                              QVERIFY(menu->isVisible());
                              QAction* pause = MenuAction(menu, QStringLiteral("Pauza"));
                              QVERIFY(pause->isEnabled());
                              QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                                menu->actionGeometry(pause).center());
                            },
                            [&] {
                              QVERIFY(f.IsPaused());
                              QTest::mouseClick(f.sbStop, Qt::LeftButton);
                            },
                        }));
  }

  void pngScreenshotsNeverReplaceAFile_data() {
    QTest::addColumn<int>("x2");
    QTest::newRow("normal size") << 0;
    QTest::newRow("double size") << 1;
  }
  void pngScreenshotsNeverReplaceAFile() {
    QFETCH(int, x2);
    ProgramFolder folder(lurak::uitest::WithSetting(lurak::uitest::DefaultSettings(), "x2", QByteArray::number(x2)));
    const QByteArray settingsBefore = folder.Read(QStringLiteral("LurakEmulator.ini"));
    QTemporaryDir pictures;
    const QString taken = QDir(pictures.path()).filePath(QStringLiteral("lurak-%1-007.png").arg(Today()));
    {
      QFile f(taken);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("not mine");
    }
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    chosenFolder_ = pictures.path();
    QVERIFY(RunSteps(f, {
                            [&] { Tap(&f, Qt::Key_F11); },
                            [&] { Tap(&f, Qt::Key_F11); },
                            [&] {
                              QCOMPARE(f.machine().KeyState[lurak::VkF11], uint8_t{0});
                              QTest::mouseClick(f.sbStop, Qt::LeftButton);
                            },
                        }));
    // The folder was asked for once, starting in the pictures folder.
    QCOMPARE(folderStarts_.size(), 1);
    const int scale = x2 == 1 ? 2 : 1;
    for (const char* n : {"008", "009"}) {
      const QString path = QDir(pictures.path()).filePath(QStringLiteral("lurak-%1-%2.png").arg(Today(), n));
      QImage shot;
      QVERIFY2(shot.load(path, "PNG"), qPrintable(path));
      QCOMPARE(shot.size(), QSize(256 * scale, 256 * scale));
      // The test ROM lights the top-left pixel and nothing else near it.
      QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::white));
      QCOMPARE(shot.pixelColor(scale - 1, scale - 1), QColor(Qt::white));
      QCOMPARE(shot.pixelColor(scale, 0), QColor(Qt::black));
      QCOMPARE(shot.pixelColor(0, scale), QColor(Qt::black));
    }
    QFile mine(taken);
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("not mine"));
    // The folder is kept in a section of its own; every other line as it was.
    QCOMPARE(folder.Read(QStringLiteral("LurakEmulator.ini")),
             settingsBefore + "[slike]\r\nmapa=" + QFile::encodeName(pictures.path()) + "\r\n");
    TfrmMain again(folder.Path());
    QCOMPARE(again.PicturesFolder(), pictures.path());
  }

  // The folder dialog proposes the pictures folder only while it is there
  // (else its button would be greyed), the home otherwise; a chosen folder
  // that has gone the same way.
  void picturesFolderDialogStartsInAFolderThatIsThere() {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    const QString pictures = home.path() + QStringLiteral("/Pictures");
    const QString chosen = home.path() + QStringLiteral("/slike");
    ProgramFolder folder(lurak::uitest::DefaultSettings());
    TfrmMain f(folder.Path());
    f.show();
    const bool active = QTest::qWaitForWindowActive(&f);
    Tap(&f, Qt::Key_F11);  // cancelled: no folder, no picture
    QDir(home.path()).mkdir(QStringLiteral("Pictures"));
    Tap(&f, Qt::Key_F11);
    QDir(home.path()).mkdir(QStringLiteral("slike"));
    chosenFolder_ = chosen;
    QMenu* menu = f.findChild<QMenu*>(QStringLiteral("mnuPicture"));
    QAction* choose = menu != nullptr ? MenuAction(menu, QStringLiteral("Mapa za slike")) : nullptr;
    // The menu's commands run once the menu has closed: queued.
    if (choose != nullptr) choose->trigger();
    QCoreApplication::processEvents();
    QDir(chosen).removeRecursively();
    if (choose != nullptr) choose->trigger();
    QCoreApplication::processEvents();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QVERIFY(active);
    QVERIFY(choose != nullptr);
    QCOMPARE(folderStarts_, QStringList({home.path(), pictures, pictures, pictures}));
  }

  void screenshotNamesAreTakenInOrder() {
    QTemporaryDir pictures;
    const QDate day(2026, 12, 21);
    QCOMPARE(lurak::ui::ScreenshotName(day, 1), QStringLiteral("lurak-2026-12-21-001.png"));
    QCOMPARE(lurak::ui::ScreenshotName(day, 1234), QStringLiteral("lurak-2026-12-21-1234.png"));
    const QByteArray png = lurak::ui::PicturePng(std::array<uint8_t, 8192>{}, 1);
    QCOMPARE(QFileInfo(lurak::ui::SaveScreenshot(pictures.path(), png, day)).fileName(),
             QStringLiteral("lurak-2026-12-21-001.png"));
    // A folder under the next name is not replaced either; another date
    // starts at 1.
    QVERIFY(QDir(pictures.path()).mkdir(QStringLiteral("lurak-2026-12-21-002.png")));
    QCOMPARE(QFileInfo(lurak::ui::SaveScreenshot(pictures.path(), png, day)).fileName(),
             QStringLiteral("lurak-2026-12-21-003.png"));
    QCOMPARE(QFileInfo(lurak::ui::SaveScreenshot(pictures.path(), png, day.addDays(1))).fileName(),
             QStringLiteral("lurak-2026-12-22-001.png"));
    // Past the ninth digit the numbers go on; past the longest number a name
    // holds, the lowest free one.
    QFile(QDir(pictures.path()).filePath(QStringLiteral("lurak-2026-12-23-999999999.png"))).open(QIODevice::WriteOnly);
    QCOMPARE(QFileInfo(lurak::ui::SaveScreenshot(pictures.path(), png, day.addDays(2))).fileName(),
             QStringLiteral("lurak-2026-12-23-1000000000.png"));
    for (const char* n : {"999999999999999999", "001", "2", "0004"})
      QFile(QDir(pictures.path()).filePath(QStringLiteral("lurak-2026-12-24-%1.png").arg(QLatin1String(n))))
          .open(QIODevice::WriteOnly);
    QCOMPARE(QFileInfo(lurak::ui::SaveScreenshot(pictures.path(), png, day.addDays(3))).fileName(),
             QStringLiteral("lurak-2026-12-24-003.png"));
    QCOMPARE(QFileInfo(lurak::ui::SaveScreenshot(pictures.path(), png, day.addDays(3))).fileName(),
             QStringLiteral("lurak-2026-12-24-005.png"));
    // A folder that is not there is an error with the standard text.
    try {
      lurak::ui::SaveScreenshot(pictures.path() + QStringLiteral("/gone"), png, day);
      QFAIL("no error");
    } catch (const lurak::IoError& e) {
      QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Invalid filename"));
    }
  }

  void soundRecordingKeepsExactlyWhatTheDeviceIsGiven() {
    ProgramFolder folder;
    folder.Write(QStringLiteral("crt13.rom"), SpeakerCrtImage());
    TfrmMain f(folder.Path());
    auto device = std::make_unique<lurak::RecordingAudioOut>();
    lurak::RecordingAudioOut& given = *device;
    f.host().SetAudioDevice(std::move(device));
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTemporaryDir out;
    chosen_ = QDir(out.path()).filePath(QStringLiteral("zvuk.wav"));
    size_t from = 0, to = 0;
    QString during;
    QVERIFY(RunSteps(f, {
                            [&] {
                              Tap(&f, Qt::Key_F8);
                              from = given.samples.size();
                              QVERIFY(f.IsRecording());
                            },
                            [] {},
                            [] {},
                            [] {},
                            [] {},
                            [] {},
                            [&] {
                              during = f.pnlStatus->text();
                              QCOMPARE(f.machine().KeyState[lurak::VkF8], uint8_t{0});
                              Tap(&f, Qt::Key_F8);
                              to = given.samples.size();
                              QVERIFY(!f.IsRecording());
                            },
                            [&] { QTest::mouseClick(f.sbStop, Qt::LeftButton); },
                        }));
    QCOMPARE(specs_.size(), 1);
    QVERIFY(specs_[0].save);
    QVERIFY(specs_[0].confirmOverwrite);
    QCOMPARE(specs_[0].defaultSuffix, QStringLiteral("wav"));
    QVERIFY2(during.contains(QStringLiteral("Snimanje 0:0")), qPrintable(during));
    QFile wav(chosen_);
    QVERIFY(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    const auto sound = lurak::DecodeWav(
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    QVERIFY(sound.has_value());
    QCOMPARE(sound->channels, uint16_t{1});
    QCOMPARE(sound->rate, uint32_t{22050});
    QCOMPARE(sound->bits, uint16_t{8});
    QVERIFY(to > from + 1000);
    const std::vector<uint8_t> expected(given.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                        given.samples.begin() + static_cast<std::ptrdiff_t>(to));
    QVERIFY(sound->samples == expected);
    QVERIFY(std::count(expected.begin(), expected.end(), 0xFF) > 100);
    QVERIFY(std::count(expected.begin(), expected.end(), 0x00) > 100);
  }

  void stopEndsARecordingAndWritesIt() {
    ProgramFolder folder;
    folder.Write(QStringLiteral("crt13.rom"), SpeakerCrtImage());
    TfrmMain f(folder.Path());
    f.host().SetAudioDevice(std::make_unique<lurak::RecordingAudioOut>());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTemporaryDir out;
    chosen_ = QDir(out.path()).filePath(QStringLiteral("zvuk.wav"));
    QVERIFY(RunSteps(f, {
                            [&] { Tap(&f, Qt::Key_F8); },
                            [] {},
                            [] {},
                            [&] { QTest::mouseClick(f.sbStop, Qt::LeftButton); },
                        }));
    QVERIFY(!f.IsRecording());
    QVERIFY(QFileInfo(chosen_).size() > 44);
    // Cancelling the dialog records nothing.
    chosen_.clear();
    QVERIFY(RunSteps(f, {
                            [&] {
                              Tap(&f, Qt::Key_F8);
                              QVERIFY(!f.IsRecording());
                              QTest::mouseClick(f.sbStop, Qt::LeftButton);
                            },
                        }));
  }

  void droppedFilesOpenByKind() {
    ProgramFolder folder;
    folder.Write(QStringLiteral("t.tap"), TapeFile(400));
    folder.Write(QStringLiteral("note.txt"), "text");
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    lurak::Machine& m = f.machine();

    // A tape: in, at its first recording, as the tape dialog's OK would.
    DropFiles(&f, {folder.File(QStringLiteral("t.tap"))});
    // Polled, which allows the window to open the file after the drop event itself has returned.
    QTRY_COMPARE(m.TapePos, 400);
    QCOMPARE(QString::fromStdString(m.Config.datoteka), folder.File(QStringLiteral("t.tap")));
    QCOMPARE(m.TapeImage[400], uint8_t{0x55});

    // Anything else: refused with a message naming it.
    DropFiles(&f, {folder.File(QStringLiteral("note.txt"))});
    QTRY_COMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].startsWith(QStringLiteral("Otvaraju se samo kazete (.tap) i sadržaji memorije (.dmp).")));
    QVERIFY(errors_[0].endsWith(folder.File(QStringLiteral("note.txt"))));

    // A snapshot on a stopped machine: it is started, then the snapshot
    // loaded.
    lurak::CpuState cpu{};
    // The saved state points into the test ROM's loop, so the machine has somewhere sensible to go
    // on once the snapshot is loaded.
    cpu.PC = lurak::uitest::LoopStart;
    cpu.S = 0xFD;
    lurak::MemoryArray memory;
    memory.fill(0);
    // One marked byte in otherwise zero memory tells the loaded snapshot from the memory of a
    // machine that has merely been started.
    memory[0x0100] = 0x5A;
    lurak::SaveSnapshot(cpu, memory, folder.File(QStringLiteral("s.dmp")).toStdString());
    bool loaded = false;
    // The drop starts the machine by itself, so RunSteps with its click on Run does not fit. The
    // timer has to be ticking before the drop, because it must stop the machine even if the drop
    // does not return until then.
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, [&] {
      // Both conditions count: the machine must be running and the marked byte must be there, so a
      // snapshot loaded without a start would not pass.
      if (m.RunState == lurak::ReqNone && m.Memory[0x0100] == 0x5A) {
        loaded = true;
        QTest::mouseClick(f.sbStop, Qt::LeftButton);
      }
    });
    check.start();
    DropFiles(&f, {folder.File(QStringLiteral("s.dmp"))});
    QTRY_VERIFY_WITH_TIMEOUT(loaded, 20000);
    QTRY_COMPARE(m.RunState, uint8_t{lurak::ReqStop});
    // Still the one error from the text file: the snapshot added none. The refused file must not
    // turn up in either recent list below.
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(f.RecentTapes(), QStringList{folder.File(QStringLiteral("t.tap"))});
    QCOMPARE(f.RecentSnapshots(), QStringList{folder.File(QStringLiteral("s.dmp"))});
  }

  void recentFilesKeepTheLastEightInTheirOwnSection() {
    ProgramFolder folder(lurak::uitest::DefaultSettings());
    const QByteArray before = folder.Read(QStringLiteral("LurakEmulator.ini"));
    for (int i = 0; i < 10; ++i) folder.Write(QStringLiteral("k%1.tap").arg(i), TapeFile(360));
    {
      TfrmMain f(folder.Path());
      for (int i = 0; i < 10; ++i) f.OpenFile(folder.File(QStringLiteral("k%1.tap").arg(i)));
      f.OpenFile(folder.File(QStringLiteral("k5.tap")));  // again: to the front
      QStringList expected{folder.File(QStringLiteral("k5.tap"))};
      for (int i = 9; expected.size() < 8; --i)
        if (i != 5) expected << folder.File(QStringLiteral("k%1.tap").arg(i));
      QCOMPARE(f.RecentTapes(), expected);
      // The menu lists them, newest first.
      f.show();
      QVERIFY(QTest::qWaitForWindowExposed(&f));
      RightClick(&f, f.PictureRect().center());
      QMenu* tapes = MenuAction(f.ContextMenu(), QStringLiteral("Nedavne kazete"))->menu();
      QCOMPARE(tapes->actions().size(), 8);
      QCOMPARE(tapes->actions()[0]->text(), QStringLiteral("&1 k5.tap"));
      f.ContextMenu()->hide();
    }
    const QByteArray after = folder.Read(QStringLiteral("LurakEmulator.ini"));
    QVERIFY(after.startsWith(before));
    QVERIFY2(after.mid(before.size())
                 .startsWith("[nedavno]\r\nkazeta1=" + QFile::encodeName(folder.File(QStringLiteral("k5.tap")))),
             after.constData());
    TfrmMain again(folder.Path());
    QCOMPARE(again.RecentTapes().size(), 8);
    QCOMPARE(again.RecentTapes().first(), folder.File(QStringLiteral("k5.tap")));
    // A recent file that has gone is dropped from the list when picked.
    QVERIFY(QFile::remove(folder.File(QStringLiteral("k9.tap"))));
    again.OpenFile(folder.File(QStringLiteral("k9.tap")));
    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].startsWith(QStringLiteral("File not found\n\nDatoteka: ")));
    QVERIFY(!again.RecentTapes().contains(folder.File(QStringLiteral("k9.tap"))));
  }

  void aTapeOpenedInTheTapeDialogIsARecentTape() {
    ProgramFolder folder(lurak::uitest::DefaultSettings());
    folder.Write(QStringLiteral("d.tap"), TapeFile(360));
    TfrmMain f(folder.Path());
    lurak::ui::TfrmKazeta kazeta(f.machine(), &f);
    f.SetForms(nullptr, nullptr, &kazeta, nullptr);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    chosen_ = folder.File(QStringLiteral("d.tap"));
    QVERIFY(RunSteps(f, {
                            [&] {
                              QTimer::singleShot(0, [&] {
                                QTest::mouseClick(kazeta.btnOtvori, Qt::LeftButton);
                                QTest::mouseClick(kazeta.btnOK, Qt::LeftButton);
                              });
                              QTest::mouseClick(f.sbTape, Qt::LeftButton);  // returns when the dialog has closed
                            },
                            [&] { QTest::mouseClick(f.sbStop, Qt::LeftButton); },
                        }));
    QCOMPARE(f.RecentTapes(), QStringList{folder.File(QStringLiteral("d.tap"))});
    QVERIFY(folder.Read(QStringLiteral("LurakEmulator.ini")).contains("[nedavno]\r\nkazeta1="));
  }

  // Values in a row follow the order of the columns. A romSet of 0 stands for no set given, since
  // the test turns the missing value into 0 and valid sets start at 1.
  void commandLineOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<int>("romSet");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << false << false << 0 << false << QString() << QString();
    QTest::newRow("help") << QStringList{"--help"} << true << false << 0 << false << QString() << QString();
    QTest::newRow("version") << QStringList{"--version"} << false << true << 0 << false << QString() << QString();
    QTest::newRow("all") << QStringList{"--rom-set", "3", "--fast", "a.tap"} << false << false << 3 << true
                         << QStringLiteral("a.tap") << QString();
    QTest::newRow("rom-set=") << QStringList{"--rom-set=5", "b.dmp"} << false << false << 5 << false
                              << QStringLiteral("b.dmp") << QString();
    QTest::newRow("a file after --") << QStringList{"--", "--fast"} << false << false << 0 << false
                                     << QStringLiteral("--fast") << QString();
    QTest::newRow("rom-set 0") << QStringList{"--rom-set", "0"} << false << false << 0 << false << QString()
                               << QStringLiteral("--rom-set needs a number from 1 to 5, not 0");
    QTest::newRow("rom-set x") << QStringList{"--rom-set", "2x"} << false << false << 0 << false << QString()
                               << QStringLiteral("--rom-set needs a number from 1 to 5, not 2x");
    QTest::newRow("rom-set missing") << QStringList{"--rom-set"} << false << false << 0 << false << QString()
                                     << QStringLiteral("--rom-set needs a number from 1 to 5");
    QTest::newRow("unknown") << QStringList{"--slow"} << false << false << 0 << false << QString()
                             << QStringLiteral("unknown option --slow");
    // The first file is kept even though the second makes the line an error, so a caller has to
    // look at error before using file.
    QTest::newRow("two files") << QStringList{"a.tap", "b.tap"} << false << false << 0 << false
                               << QStringLiteral("a.tap") << QStringLiteral("only one file can be given");
  }
  void commandLineOptions() {
    QFETCH(QStringList, args);
    std::vector<std::string> argv;
    // The arguments are passed without a program name in front; the parser takes the first element
    // as an argument.
    for (const QString& a : args) argv.push_back(a.toStdString());
    const lurak::ui::CommandLine line = lurak::ui::ParseCommandLine(argv);
    QTEST(line.help, "help");
    QTEST(line.version, "version");
    QTEST(line.romSet.value_or(0), "romSet");
    QTEST(line.fast, "fast");
    QTEST(QString::fromStdString(line.file), "file");
    QTEST(QString::fromStdString(line.error), "error");
  }

  void commandLineRomSetAndFastAreForThisRunOnly() {
    ProgramFolder folder;
    // Images for set 1 are needed because the option loads that set at once; without them the
    // start would end in a ROM error and errors_ would not be empty.
    folder.Write(QStringLiteral("bas12.rom"), QByteArray(8192, char(0x60)));
    folder.Write(QStringLiteral("crt12.rom"), lurak::uitest::CounterCrtImage());
    folder.Write(QStringLiteral("LurakEmulator.ini"), lurak::uitest::DefaultSettings());
    {
      TfrmMain::StartOptions options;
      // The ini file says set 2 with pacing on. Both options differ from it, so either of them
      // leaking into the settings written on close would show below.
      options.romSet = 1;
      options.fast = true;
      TfrmMain f(folder.Path(), options);
      QCOMPARE(f.machine().Config.aktivni, 1);
      QCOMPARE(f.machine().LoadedRomSet, 1);
      QVERIFY(f.IsFast());
      QCOMPARE(f.machine().PacingOn, 0);
      f.close();
    }
    QVERIFY(errors_.isEmpty());
    const QByteArray ini = folder.Read(QStringLiteral("LurakEmulator.ini"));
    QVERIFY(ini.contains("aktivni=2\r\n"));
    QVERIFY(ini.contains("uspori=1\r\n"));
  }

  void romErrorsNameTheFileAndHintAtTheFreeRom() {
    const QString hint = QStringLiteral("Savjet: u postavkama (Postavke) izaberite ROM \"slobodni ROM\".");
    {
      // A set with no images named: the folder itself is what fails.
      ProgramFolder folder(lurak::uitest::DefaultSettings());
      TfrmMain::StartOptions options;
      options.romSet = 4;
      TfrmMain f(folder.Path(), options);
      QCOMPARE(errors_.size(), 1);
      QVERIFY2(errors_[0].startsWith(QStringLiteral("File access denied\n\nDatoteka: ")), qPrintable(errors_[0]));
      QVERIFY(errors_[0].endsWith(hint));
      f.close();
      QVERIFY(folder.Read(QStringLiteral("LurakEmulator.ini")).contains("aktivni=2\r\n"));
    }
    errors_.clear();
    {
      ProgramFolder folder(lurak::uitest::WithSetting(lurak::uitest::DefaultSettings(), "aktivni", "9"));
      TfrmMain f(folder.Path());
      QCOMPARE(errors_, QStringList{QStringLiteral("ROM set 9 is not defined\n\n") + hint});
    }
    errors_.clear();
    {
      // A snapshot's error names the file, with no hint.
      ProgramFolder folder;
      folder.Write(QStringLiteral("short.dmp"), QByteArray(100, 0));
      TfrmMain f(folder.Path());
      QVERIFY(RunSteps(f, {
                              [&] { f.OpenFile(folder.File(QStringLiteral("short.dmp"))); },
                              [&] { QTest::mouseClick(f.sbStop, Qt::LeftButton); },
                          }));
      QCOMPARE(errors_, QStringList{QStringLiteral("Read beyond end of file\n\nDatoteka: ") +
                                    folder.File(QStringLiteral("short.dmp"))});
    }
  }

  void windowSystemTextsAreCroatian() {
    // This changes the application's translations and the default locale, and nothing here puts
    // them back. It is the last test in the class, and Qt Test runs tests in the order of
    // declaration.
    QVERIFY(lurak::ui::InstallCroatian(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Odustani"));
    QCOMPARE(QLocale().language(), QLocale::Croatian);
  }

 private:
  // Texts of reported errors, oldest first.
  QStringList errors_;
  // One entry for each file dialog asked for, so its size tells how often the user would have seen
  // one.
  QList<lurak::ui::FileDialogSpec> specs_;
  // The next answer of the file dialog, kept until a test changes it or init() clears it.
  QString chosen_;
  // The folder each folder dialog was told to start in; the size again tells how often it was
  // asked for.
  QStringList folderStarts_;
  QString chosenFolder_;
};

// With Qt Widgets in use this creates a QApplication, which the windows and qApp above need. The
// .moc include below has to stay because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
