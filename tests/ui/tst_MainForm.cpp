// SPDX-License-Identifier: MIT
// The main window over a real machine: toolbar states driven by clicks,
// closing, the capture key, key mapping, the picture, snapshots and a modal
// window holding the machine still.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "UiTestSupport.h"
#include "machine/Keyboard.h"
#include "machine/Video.h"
#include "media/Snapshot.h"
#include "media/Version.h"
#include "ui/AboutForm.h"
#include "ui/DumpForm.h"
#include "ui/KazetaForm.h"
#include "ui/KeyMap.h"
#include "ui/MainForm.h"
#include "ui/SetupForm.h"
#include "ui/UiHooks.h"

using lurak::ui::TfrmMain;
using lurak::uitest::ProgramFolder;
using lurak::uitest::WhileRunning;

namespace {

// Qt gives the Croatian letter Š its Unicode code as key code.
constexpr int KeyScaron = 0x0160;

struct ButtonState {
  QToolButton* button;
  bool visible;
  bool enabled;
};

// Every button's shown and enabled state, against the expected table.
void CheckToolbar(TfrmMain& f, bool running) {
  const ButtonState states[] = {
      {f.sbRun, !running, true},   {f.sbStop, running, true}, {f.sbLoad, true, running},
      {f.sbSave, true, running},   {f.sbTape, true, running}, {f.sbReset, true, running},
      {f.sbSetup, true, !running}, {f.sbAbout, true, true},   {f.sbClose, true, !running},
  };
  for (const ButtonState& s : states) {
    QCOMPARE(s.button->isVisibleTo(&f), s.visible);
    if (s.visible) QCOMPARE(s.button->isEnabled(), s.enabled);
  }
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

// A key event as the window system would deliver it, with its scan code.
void SendKey(QWidget* target, QEvent::Type type, int key, quint32 scanCode, bool autoRepeat = false,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(type, key, modifiers, scanCode, 0, 0, QString(), autoRepeat);
  QApplication::sendEvent(target, &event);
}

// A CRT image that counts in 0x0010 the presses of A it sees, keeping A's
// bit as last read in 0x0011 (0x20 released, 0x00 held).
//   E000 A9 00     LDA #$00
//   E002 85 10     STA $10
//   E004 A9 20     LDA #$20
//   E006 85 11     STA $11
//   E008 AD 7E 87  LDA $877E
//   E00B 29 20     AND #$20
//   E00D C5 11     CMP $11
//   E00F F0 F7     BEQ $E008
//   E011 85 11     STA $11
//   E013 C9 00     CMP #$00
//   E015 D0 F1     BNE $E008
//   E017 E6 10     INC $10
//   E019 4C 08 E0  JMP $E008
QByteArray TapCountingCrtImage() {
  QByteArray rom = lurak::uitest::CounterCrtImage();
  const unsigned char code[] = {0xA9, 0x00, 0x85, 0x10, 0xA9, 0x20, 0x85, 0x11, 0xAD, 0x7E, 0x87, 0x29, 0x20, 0xC5,
                                0x11, 0xF0, 0xF7, 0x85, 0x11, 0xC9, 0x00, 0xD0, 0xF1, 0xE6, 0x10, 0x4C, 0x08, 0xE0};
  for (size_t i = 0; i < sizeof code; ++i) rom[static_cast<int>(i)] = static_cast<char>(code[i]);
  return rom;
}

// Calls step at every slice end (a timer fires at most once per event
// delivery) until it returns false.
void EverySliceEnd(QTimer& timer, const std::function<bool()>& step) {
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&timer, step] {
    if (!step()) timer.stop();
  });
  timer.start();
}

// The error box's text for a ROM image that is not there: the standard
// text, the file, and the hint to the free ROM.
QString MissingRom(const ProgramFolder& folder, const QString& image) {
  return QStringLiteral("File not found\n\nDatoteka: ") + folder.File(image) +
         QStringLiteral("\nSavjet: u postavkama (Postavke) izaberite ROM \"slobodni ROM\".");
}

QString Ini(const ProgramFolder& folder) {
  return QString::fromLatin1(folder.Read(QStringLiteral("LurakEmulator.ini")));
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    Q_INIT_RESOURCE(resources);
    // No test may wait on a real dialog.
    lurak::ui::ActiveErrorReporter() = [this](QWidget*, const QString& text) { errors_ << text; };
    lurak::ui::ActiveFileChooser() = [this](QWidget*, const lurak::ui::FileDialogSpec& spec) {
      specs_ << spec;
      return chosen_;
    };
  }
  void init() {
    errors_.clear();
    specs_.clear();
    chosen_.clear();
  }

  void startsStoppedWithItsToolbar() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    QCOMPARE(f.windowTitle(), QStringLiteral("Lurak emulator - verzija ") + QLatin1String(lurak::ProgramVersion));
    QCOMPARE(f.size(), QSize(276, 337));
    QCOMPARE(f.pos(), QPoint(1, 1));  // xk, yk of the new settings file
    QCOMPARE(f.Panel1->geometry(), QRect(0, 0, 276, 33));
    QCOMPARE(f.pnlStatus->geometry(), QRect(0, 337 - 28, 276, 28));
    struct Place {
      QToolButton* button;
      int x;
      const char* hint;
    };
    const Place places[] = {
        {f.sbRun, 4, "Pokreni"},
        {f.sbStop, 4, "Zaustavi"},
        {f.sbLoad, 37, "Učitaj sadržaj memorije"},
        {f.sbSave, 60, "Spremi sadržaj memorije"},
        {f.sbTape, 83, "Rad sa kazetom"},
        {f.sbReset, 116, "Reset"},
        {f.sbSetup, 149, "Postavke"},
        {f.sbAbout, 182, "O programu"},
        {f.sbClose, 276 - 27, "Izlaz"},
    };
    for (const Place& p : places) {
      const QRect r(p.button->mapTo(&f, QPoint(0, 0)), p.button->size());
      QCOMPARE(r, QRect(p.x, 4, 23, 24));
      QCOMPARE(p.button->toolTip(), QString::fromUtf8(p.hint));
      QCOMPARE(p.button->focusPolicy(), Qt::NoFocus);
      QVERIFY(!p.button->icon().isNull());
    }
    CheckToolbar(f, false);
    QVERIFY(errors_.isEmpty());
  }

  void startsWithoutItsRomImagesAndStillCloses() {
    ProgramFolder folder;
    QFile::remove(folder.File(QStringLiteral("bas13.rom")));
    TfrmMain f(folder.Path());
    QCOMPARE(errors_, QStringList{MissingRom(folder, QStringLiteral("bas13.rom"))});
    CheckToolbar(f, false);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.move(33, 44);
    Click(f.sbClose);
    QVERIFY(f.IsClosed());
    QVERIFY(Ini(folder).contains(QStringLiteral("xk=33\r\n")));
  }

  void runAndStopSwitchTheToolbar() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    int counterWhileRunning = -1;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          CheckToolbar(f, true);
          counterWhileRunning = lurak::uitest::Counter(f.machine());
          Click(f.sbStop);
        }));
    CheckToolbar(f, false);
    QCOMPARE(f.machine().RunState, lurak::ReqStop);
    // The processor ran the ROM's loop; Stop blanked the screen.
    QVERIFY(counterWhileRunning > 0 && counterWhileRunning != 0xFFFF);
    QCOMPARE(f.machine().Memory[0x6000], 0x00);
    // A second run works like the first.
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          CheckToolbar(f, true);
          Click(f.sbStop);
        }));
    CheckToolbar(f, false);
  }

  void closeIsRefusedWhileRunningAndWritesSettingsAfterStop() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.move(123, 45);
    bool closedWhileRunning = true;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          Click(f.sbClose);  // greyed: does nothing
          closedWhileRunning = f.close();
          Click(f.sbStop);
        }));
    QVERIFY(!closedWhileRunning);
    QVERIFY(!f.IsClosed());
    QVERIFY(f.isVisible());
    QVERIFY(!Ini(folder).contains(QStringLiteral("xk=123")));

    Click(f.sbClose);
    QVERIFY(f.IsClosed());
    QVERIFY(!f.isVisible());
    const QString ini = Ini(folder);
    QVERIFY2(ini.contains(QStringLiteral("xk=123\r\n")), qPrintable(ini));
    QVERIFY2(ini.contains(QStringLiteral("yk=45\r\n")), qPrintable(ini));
    QVERIFY(errors_.isEmpty());
  }

  // As in the program, inside the application's message loop: a quit of
  // the whole program while the machine runs is refused like the close box,
  // and everything goes on (the machine, event loops, the message loop);
  // once stopped, a quit closes the window and writes the settings.
  void quitIsRefusedWhileRunning() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    bool runningAfterQuit = false;
    int nestedLoopResult = 0;
    bool watchdog = false;
    QTimer::singleShot(0, [&] {
      watchdog = !WhileRunning(
          f.machine(), [&] { Click(f.sbRun); },
          [&] {
            QCoreApplication::quit();
            QCoreApplication::processEvents();
            runningAfterQuit = f.machine().RunState == lurak::ReqNone && f.isVisible();
            QEventLoop loop;
            QTimer::singleShot(10, &loop, [&] { loop.exit(7); });
            nestedLoopResult = loop.exec();
            Click(f.sbStop);
          });
      QTimer::singleShot(20, [] { QCoreApplication::exit(5); });
    });
    QCOMPARE(QCoreApplication::exec(), 5);
    QVERIFY(!watchdog);
    QVERIFY(runningAfterQuit);
    QCOMPARE(nestedLoopResult, 7);
    QVERIFY(!f.IsClosed());

    f.move(77, 66);
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(f.IsClosed());
    QVERIFY(Ini(folder).contains(QStringLiteral("xk=77\r\n")));
  }

  // Reset stands the machine still for a second while it lets events
  // through; a Stop then ends the run, and closing stays refused.
  void stopDuringResetEndsTheRun() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    bool closedDuringReset = true;
    bool stopClicked = false;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          QTimer::singleShot(0, [&] {
            closedDuringReset = f.close();
            Click(f.sbStop);
            stopClicked = true;
          });
          Click(f.sbReset);
        }));
    QVERIFY(stopClicked);
    QVERIFY(!closedDuringReset);
    QCOMPARE(f.machine().RunState, lurak::ReqStop);
    CheckToolbar(f, false);
  }

  // F10 writes the capture and F12 shows the memory viewer, running or not.
  void functionKeysWorkRunningAndStopped() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    lurak::ui::TfrmDump dump(f.machine(), &f);
    f.SetForms(nullptr, nullptr, nullptr, &dump);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QByteArray capture;
    bool viewerShown = false;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          QTest::keyClick(&f, Qt::Key_F10);
          capture = folder.Read(QStringLiteral("capture.bmp"));
          QTest::keyClick(&f, Qt::Key_F12);
          viewerShown = dump.isVisible();
          Click(f.sbStop);
        }));
    QCOMPARE(capture.size(), 8254);
    QVERIFY(capture.startsWith("BM"));
    // Rows are stored bottom-up: the top row is the last. The ROM lit the
    // top-left pixel, the leftmost bit of the row.
    const int topRow = 62 + 255 * 32;
    QCOMPARE(static_cast<unsigned char>(capture[topRow]), 0x80);
    QCOMPARE(static_cast<unsigned char>(capture[topRow + 1]), 0x00);
    QVERIFY(viewerShown);

    // Stopped: the capture is Stop's black screen.
    dump.hide();
    QTest::keyClick(&f, Qt::Key_F12);
    QVERIFY(dump.isVisible());
    QTest::keyClick(&f, Qt::Key_F10);
    const QByteArray black = folder.Read(QStringLiteral("capture.bmp"));
    QCOMPARE(black.size(), 8254);
    QCOMPARE(black.mid(62), QByteArray(8192, '\0'));
    QVERIFY(errors_.isEmpty());
    // The status strip says where the capture went (a hidden folder, when
    // the program is installed).
    QCOMPARE(f.pnlStatus->text(), QStringLiteral("Slika spremljena u ") + folder.File(QStringLiteral("capture.bmp")));
  }

  void keysBecomeVirtualKeyCodes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("scanCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("virtualKey");
    // Letters follow the letter on the key, whatever its place.
    QTest::newRow("A") << int(Qt::Key_A) << 38u << 0 << 65;
    QTest::newRow("A on the place of US Q") << int(Qt::Key_A) << 24u << 0 << 65;
    QTest::newRow("shifted A") << int(Qt::Key_A) << 38u << int(Qt::ShiftModifier) << 65;
    // Digits and punctuation follow the place on a US keyboard.
    QTest::newRow("1 shifted to !") << int(Qt::Key_Exclam) << 10u << int(Qt::ShiftModifier) << 49;
    QTest::newRow("1 on a layout giving &") << int(Qt::Key_Ampersand) << 10u << 0 << 49;
    QTest::newRow("0") << int(Qt::Key_0) << 19u << 0 << 48;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 20u << 0 << 189;
    QTest::newRow("equal") << int(Qt::Key_Equal) << 21u << 0 << 187;
    QTest::newRow("letter left of Enter on another layout") << KeyScaron << 34u << 0 << 219;
    QTest::newRow("bracket right") << int(Qt::Key_BracketRight) << 35u << 0 << 221;
    QTest::newRow("semicolon") << int(Qt::Key_Semicolon) << 47u << 0 << 186;
    QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << 48u << 0 << 222;
    QTest::newRow("grave") << int(Qt::Key_QuoteLeft) << 49u << 0 << 192;
    QTest::newRow("backslash") << int(Qt::Key_Backslash) << 51u << 0 << 220;
    QTest::newRow("comma") << int(Qt::Key_Comma) << 59u << 0 << 188;
    QTest::newRow("period") << int(Qt::Key_Period) << 60u << 0 << 190;
    QTest::newRow("slash") << int(Qt::Key_Slash) << 61u << 0 << 191;
    QTest::newRow("Return") << int(Qt::Key_Return) << 36u << 0 << 13;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 22u << 0 << 8;
    QTest::newRow("Space") << int(Qt::Key_Space) << 65u << 0 << 32;
    QTest::newRow("left Shift") << int(Qt::Key_Shift) << 50u << 0 << 16;
    QTest::newRow("right Shift") << int(Qt::Key_Shift) << 62u << 0 << 16;
    QTest::newRow("left Control") << int(Qt::Key_Control) << 37u << 0 << 17;
    QTest::newRow("right Control") << int(Qt::Key_Control) << 105u << 0 << 17;
    QTest::newRow("F1") << int(Qt::Key_F1) << 67u << 0 << 112;
    QTest::newRow("F4") << int(Qt::Key_F4) << 70u << 0 << 115;
    QTest::newRow("F12") << int(Qt::Key_F12) << 96u << 0 << 123;
    QTest::newRow("Up") << int(Qt::Key_Up) << 111u << 0 << 38;
    QTest::newRow("Left") << int(Qt::Key_Left) << 113u << 0 << 37;
    QTest::newRow("Right") << int(Qt::Key_Right) << 114u << 0 << 39;
    QTest::newRow("Down") << int(Qt::Key_Down) << 116u << 0 << 40;
    // Without a scan code the key code decides.
    QTest::newRow("no scan code: minus") << int(Qt::Key_Minus) << 0u << 0 << 189;
    QTest::newRow("no scan code: question mark") << int(Qt::Key_Question) << 0u << 0 << 191;
    QTest::newRow("no scan code: 5") << int(Qt::Key_5) << 0u << 0 << 53;
    QTest::newRow("no scan code: Down") << int(Qt::Key_Down) << 0u << 0 << 40;
    QTest::newRow("no scan code: Return") << int(Qt::Key_Return) << 0u << 0 << 13;
    QTest::newRow("no scan code: keypad 7") << int(Qt::Key_7) << 0u << int(Qt::KeypadModifier) << 103;
  }
  void keysBecomeVirtualKeyCodes() {
    QFETCH(int, key);
    QFETCH(uint, scanCode);
    QFETCH(int, modifiers);
    QFETCH(int, virtualKey);
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    const auto mods = Qt::KeyboardModifiers(modifiers);
    SendKey(&f, QEvent::KeyPress, key, scanCode, false, mods);
    QCOMPARE(f.machine().KeyState[virtualKey], 1);
    int held = 0;
    for (uint8_t k : f.machine().KeyState) held += k;
    QCOMPARE(held, 1);
    SendKey(&f, QEvent::KeyRelease, key, scanCode, false, mods);
    QCOMPARE(f.machine().KeyState[virtualKey], 0);
  }

  // A key pressed and released between two slice ends reads as held for a
  // whole slice: of 20 quick taps, each a press and release delivered at one
  // slice end, the program sees every one.
  void everyQuickTapReachesTheMachine() {
    ProgramFolder folder;
    folder.Write(QStringLiteral("crt13.rom"), TapCountingCrtImage());
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    lurak::Machine& m = f.machine();
    QWindow* window = f.windowHandle();
    int taps = 0;
    int waited = 0;
    QTimer timer;
    QVERIFY(WhileRunning(
        m, [&] { Click(f.sbRun); },
        [&] {
          EverySliceEnd(timer, [&] {
            // The next tap once the program has seen the last one come and go;
            // a tap it never sees is given up after a while.
            const bool seen = m.Memory[0x10] == taps && m.Memory[0x11] == 0x20;
            if (taps > 0 && !seen && ++waited < 20) return true;
            if (taps == 20) {
              Click(f.sbStop);
              return false;
            }
            waited = 0;
            ++taps;
            QTest::keyPress(window, Qt::Key_A);
            QTest::keyRelease(window, Qt::Key_A);
            return true;
          });
        }));
    QCOMPARE(taps, 20);
    QCOMPARE(int(m.Memory[0x10]), 20);
    QCOMPARE(m.KeyState['A'], 0);
  }

  void keysAreLetGoWhenTheWindowLosesTheFocus_data() {
    QTest::addColumn<bool>("running");
    QTest::newRow("stopped") << false;
    QTest::newRow("running") << true;
  }
  // F12 in the middle of a keystroke: the viewer takes the focus, and the
  // key-up goes to it. The main window lets go of every key it held.
  void keysAreLetGoWhenTheWindowLosesTheFocus() {
    QFETCH(bool, running);
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    lurak::ui::TfrmDump dump(f.machine(), &f);
    f.SetForms(nullptr, nullptr, nullptr, &dump);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    lurak::Machine& m = f.machine();
    const auto heldKeys = [&] {
      int held = 0;
      for (uint8_t k : m.KeyState) held += k;
      return held;
    };
    int heldBefore = -1;
    int heldAfter = -1;
    const auto pressThenF12 = [&] {
      QTest::keyPress(f.windowHandle(), Qt::Key_A);
      QTest::keyPress(f.windowHandle(), Qt::Key_Shift);
      heldBefore = heldKeys();
      QTest::keyPress(f.windowHandle(), Qt::Key_F12);
    };
    const auto releaseInTheViewer = [&] {
      heldAfter = heldKeys();
      QTest::keyRelease(dump.windowHandle(), Qt::Key_A);
      QTest::keyRelease(dump.windowHandle(), Qt::Key_Shift);
      QTest::keyRelease(dump.windowHandle(), Qt::Key_F12);
    };
    if (running) {
      QTimer timer;
      int activeFor = 0;
      QVERIFY(WhileRunning(
          m, [&] { Click(f.sbRun); },
          [&] {
            pressThenF12();
            EverySliceEnd(timer, [&] {
              // One more slice end once the viewer is active.
              if (!dump.isActiveWindow() || f.isActiveWindow() || activeFor++ < 1) return true;
              releaseInTheViewer();
              Click(f.sbStop);
              return false;
            });
          }));
    } else {
      pressThenF12();
      QTRY_VERIFY(dump.isActiveWindow() && !f.isActiveWindow());
      releaseInTheViewer();
    }
    QCOMPARE(heldBefore, 2);
    QCOMPARE(heldAfter, 0);
    QCOMPARE(heldKeys(), 0);
    // Back in the main window, keys work as before.
    // (The viewer is the main window's own, so the main window's QWindow
    // counts as active all along: wait for the widgets' activation.)
    f.activateWindow();
    QTRY_VERIFY(f.isActiveWindow());
    QTest::keyPress(f.windowHandle(), Qt::Key_A);
    QCOMPARE(m.KeyState['A'], 1);
    QTest::keyRelease(f.windowHandle(), Qt::Key_A);
    QCOMPARE(m.KeyState['A'], 0);
  }

  void unmappedKeysAreNotRecorded() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    SendKey(&f, QEvent::KeyPress, KeyScaron, 0);
    for (uint8_t k : f.machine().KeyState) QCOMPARE(k, 0);
  }

  void autoRepeatKeepsTheKeyHeld() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    SendKey(&f, QEvent::KeyPress, Qt::Key_A, 38);
    SendKey(&f, QEvent::KeyRelease, Qt::Key_A, 38, true);
    QCOMPARE(f.machine().KeyState['A'], 1);
    SendKey(&f, QEvent::KeyPress, Qt::Key_A, 38, true);
    QCOMPARE(f.machine().KeyState['A'], 1);
    SendKey(&f, QEvent::KeyRelease, Qt::Key_A, 38);
    QCOMPARE(f.machine().KeyState['A'], 0);
    // Each auto-repeated F10 writes the capture again.
    SendKey(&f, QEvent::KeyPress, Qt::Key_F10, 76);
    QFile::remove(folder.File(QStringLiteral("capture.bmp")));
    SendKey(&f, QEvent::KeyRelease, Qt::Key_F10, 76, true);
    SendKey(&f, QEvent::KeyPress, Qt::Key_F10, 76, true);
    QCOMPARE(folder.Read(QStringLiteral("capture.bmp")).size(), 8254);
  }

  void pictureIsDrawnAtNormalAndDoubleSize_data() {
    QTest::addColumn<int>("x2");
    QTest::newRow("normal") << 0;
    QTest::newRow("double") << 1;
  }
  void pictureIsDrawnAtNormalAndDoubleSize() {
    QFETCH(int, x2);
    ProgramFolder folder(lurak::uitest::WithSetting(lurak::uitest::DefaultSettings(), "x2", QByteArray::number(x2)));
    TfrmMain f(folder.Path());
    QCOMPARE(f.size(), x2 == 1 ? QSize(532, 593) : QSize(276, 337));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QImage running;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          running = f.grab().toImage();
          Click(f.sbStop);
        }));
    const QImage stopped = f.grab().toImage();
    const int scale = x2 == 1 ? 2 : 1;
    // The lit top-left pixel covers scale x scale window pixels at (10, 40).
    QCOMPARE(running.pixelColor(10, 40), QColor(Qt::white));
    QCOMPARE(running.pixelColor(10 + scale - 1, 40 + scale - 1), QColor(Qt::white));
    QCOMPARE(running.pixelColor(10 + scale, 40), QColor(Qt::black));
    QCOMPARE(running.pixelColor(10, 40 + scale), QColor(Qt::black));
    QCOMPARE(running.pixelColor(9, 40), QColor(Qt::black));
    // Stop clears the screen, and the window shows it at once.
    QCOMPARE(stopped.pixelColor(10, 40), QColor(Qt::black));
  }

  void snapshotDialogsAndErrors() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QString path = folder.File(QStringLiteral("state.dmp"));
    int pcAfterFailedLoad = -1;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          chosen_ = path;
          Click(f.sbSave);
          chosen_ = folder.File(QStringLiteral("missing.dmp"));
          Click(f.sbLoad);
          pcAfterFailedLoad = f.machine().Cpu.PC;
          chosen_.clear();  // cancelled
          Click(f.sbLoad);
          Click(f.sbStop);
        }));
    QCOMPARE(specs_.size(), 3);
    QVERIFY(specs_[0].save);
    QCOMPARE(specs_[0].title, QStringLiteral("Snimanje sadržaja memorije (Snapshot)"));
    QCOMPARE(specs_[0].filter, QStringLiteral(".dmp (*.dmp)"));
    QVERIFY(!specs_[1].save);
    QCOMPARE(specs_[1].title, QStringLiteral("Učitavanje sadržaja memorije (Snapshot)"));
    QCOMPARE(specs_[1].filter, QStringLiteral("Dmp datoteke (*.dmp)"));
    for (const auto& spec : specs_) {
      QCOMPARE(spec.defaultSuffix, QStringLiteral("dmp"));
      QCOMPARE(QDir(spec.directory), QDir(folder.Path()));
    }
    QCOMPARE(folder.Read(QStringLiteral("state.dmp")).size(), int(lurak::SnapshotSize));
    // The standard text, and below it the file that failed.
    QCOMPARE(errors_,
             QStringList{QStringLiteral("File not found\n\nDatoteka: ") + folder.File(QStringLiteral("missing.dmp"))});
    // The failed load left the machine in the ROM's loop.
    QVERIFY(pcAfterFailedLoad >= lurak::uitest::LoopStart && pcAfterFailedLoad <= lurak::uitest::LoopEnd);
  }

  // Installed: the settings in the config folder, the ROM images from the
  // data folder, and the snapshot dialogs open in the home, then where the
  // last file was chosen.
  void installedProgramDialogsStartInTheHome() {
    ProgramFolder data;
    QTemporaryDir config, home, chosen;
    QFile ini(QDir(config.path()).filePath(QStringLiteral("LurakEmulator.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[rom]\r\naktivni=2\r\nbas2=bas13.rom\r\ncrt2=crt13.rom\r\n");
    ini.close();
    lurak::Places places;
    places.SettingsDir = config.path().toStdString() + "/";
    places.DataDir = data.Path().toStdString() + "/";
    places.DialogDir = home.path().toStdString() + "/";
    TfrmMain f(places, TfrmMain::StartOptions{});
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(errors_.isEmpty());
    QCOMPARE(f.machine().Memory[0xC000], uint8_t{0x60});
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          chosen_ = QDir(chosen.path()).filePath(QStringLiteral("state.dmp"));
          Click(f.sbSave);
          chosen_.clear();
          Click(f.sbLoad);
          Click(f.sbStop);
        }));
    QCOMPARE(specs_.size(), 2);
    QCOMPARE(QDir(specs_[0].directory), QDir(home.path()));
    QCOMPARE(QDir(specs_[1].directory), QDir(chosen.path()));
    QVERIFY(QFile::exists(QDir(chosen.path()).filePath(QStringLiteral("state.dmp"))));
  }

  void setupDialogReloadsOnlyAnotherSetAndResizesOnlyWhenAccepted_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("chosenSet");
    QTest::addColumn<bool>("noCrtAtStart");  // set 2's CRT image appears only after start-up
    QTest::addColumn<bool>("noSet1Crt");
    QTest::addColumn<bool>("memoryKept");
    QTest::addColumn<int>("crtFirstByte");
    QTest::addColumn<QStringList>("errors");  // the ROM images reported missing
    const QStringList none;
    QTest::newRow("accepted, same set: memory kept") << true << 2 << false << false << true << 0xA9 << none;
    QTest::newRow("accepted, other set: loaded afresh") << true << 1 << false << false << false << 0x58 << none;
    QTest::newRow("accepted, other set without its CRT image")
        << true << 1 << false << true << false << 0xFF << QStringList{QStringLiteral("crt12.rom")};
    QTest::newRow("accepted, same set that start-up could not load")
        << true << 2 << true << false << false << 0xA9 << QStringList{QStringLiteral("crt13.rom")};
    QTest::newRow("cancelled, other set chosen") << false << 1 << false << false << true << 0xA9 << none;
  }
  // Loading a ROM set fills memory with 0xFF: accepting the dialog loads
  // only a set other than the one in memory, and always resizes.
  void setupDialogReloadsOnlyAnotherSetAndResizesOnlyWhenAccepted() {
    QFETCH(bool, accept);
    QFETCH(int, chosenSet);
    QFETCH(bool, noCrtAtStart);
    QFETCH(bool, noSet1Crt);
    QFETCH(bool, memoryKept);
    QFETCH(int, crtFirstByte);
    QFETCH(QStringList, errors);
    ProgramFolder folder;
    // Set 1: a BASIC image and a CRT image that starts with CLI (0x58).
    folder.Write(QStringLiteral("bas12.rom"), QByteArray(8192, char(0x60)));
    QByteArray crt12 = lurak::uitest::CounterCrtImage();
    crt12[0] = char(0x58);
    if (!noSet1Crt) folder.Write(QStringLiteral("crt12.rom"), crt12);
    const QByteArray crt13 = folder.Read(QStringLiteral("crt13.rom"));
    if (noCrtAtStart) QFile::remove(folder.File(QStringLiteral("crt13.rom")));
    TfrmMain f(folder.Path());
    if (noCrtAtStart) folder.Write(QStringLiteral("crt13.rom"), crt13);
    lurak::ui::TfrmSetup setup(f.machine(), &f);
    f.SetForms(nullptr, &setup, nullptr, nullptr);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.move(200, 150);
    f.machine().Memory[0x0400] = 0x12;  // a program typed in
    QTimer::singleShot(0, [&] {
      setup.ComboBox2->setCurrentIndex(1);  // "dvostruko"
      setup.ComboBox1->setCurrentIndex(chosenSet - 1);
      Click(accept ? setup.BitBtn1 : setup.BitBtn2);
    });
    Click(f.sbSetup);  // returns when the dialog has closed
    QCOMPARE(f.size(), accept ? QSize(532, 593) : QSize(276, 337));
    QCOMPARE(f.pos(), accept ? QPoint(1, 1) : QPoint(200, 150));  // accepted: back at xk, yk
    QCOMPARE(f.machine().Config.aktivni, accept ? chosenSet : 2);
    QCOMPARE(f.machine().Memory[0x0400], memoryKept ? 0x12 : 0xFF);
    QCOMPARE(int(f.machine().Memory[0xE000]), crtFirstByte);
    QStringList expected;
    for (const QString& image : errors) expected << MissingRom(folder, image);
    QCOMPARE(errors_, expected);
  }

  void savedPositionKeepsTheTitleBarOnAScreen_data() {
    QTest::addColumn<int>("xk");
    QTest::addColumn<int>("yk");
    QTest::addColumn<int>("x2");
    QTest::addColumn<bool>("kept");
    QTest::newRow("on the screen") << 123 << 45 << 0 << true;
    QTest::newRow("double size, on the screen") << 30 << 70 << 1 << true;
    QTest::newRow("at the far corner") << 800 - 276 << 800 - 24 << 0 << true;
    QTest::newRow("beyond the bottom right") << 3000 << 2500 << 0 << false;
    QTest::newRow("double size, beyond the bottom right") << 3000 << 2500 << 1 << false;
    QTest::newRow("beyond the top left") << -5000 << -5000 << 0 << false;
    QTest::newRow("title bar cut by the right edge") << 700 << 100 << 0 << false;
    QTest::newRow("title bar cut by the bottom edge") << 100 << 790 << 0 << false;
    QTest::newRow("title bar cut by the left edge") << -1 << 100 << 0 << false;
    QTest::newRow("title bar cut by the top edge") << 100 << -1 << 0 << false;
    QTest::newRow("-2147483648") << int(INT32_MIN) << int(INT32_MIN) << 0 << false;
    QTest::newRow("2147483647") << int(INT32_MAX) << int(INT32_MAX) << 1 << false;
  }
  // The window opens where it was last closed, unless that leaves part of
  // its title bar off every screen: then it moves as little as needed.
  void savedPositionKeepsTheTitleBarOnAScreen() {
    QFETCH(int, xk);
    QFETCH(int, yk);
    QFETCH(int, x2);
    QFETCH(bool, kept);
    using lurak::uitest::WithSetting;
    QByteArray ini = lurak::uitest::DefaultSettings();
    ini = WithSetting(WithSetting(WithSetting(ini, "xk", QByteArray::number(xk)), "yk", QByteArray::number(yk)), "x2",
                      QByteArray::number(x2));
    ProgramFolder folder(ini);
    TfrmMain f(folder.Path());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen, QRect(0, 0, 800, 800));  // the offscreen platform's one screen
    // Unframed here: the title bar is the window's width and the style's
    // title bar height.
    const int barWidth = f.frameGeometry().width();
    const int barHeight = f.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QCOMPARE(barWidth, x2 == 1 ? 532 : 276);
    const QPoint expected = kept ? QPoint(xk, yk)
                                 : QPoint(int(std::clamp<int64_t>(xk, screen.left(), screen.right() + 1 - barWidth)),
                                          int(std::clamp<int64_t>(yk, screen.top(), screen.bottom() + 1 - barHeight)));
    QCOMPARE(f.pos(), expected);
    QVERIFY(screen.contains(QRect(f.pos(), QSize(barWidth, barHeight))));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.pos(), expected);
  }

  void windowsOpenInTheirPlaces_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("place");  // null: centred on the screen
    QTest::newRow("tape dialog") << "kazeta" << QPoint(360, 188);
    QTest::newRow("memory viewer") << "dump" << QPoint(162, 131);
    QTest::newRow("setup dialog") << "setup" << QPoint();
    QTest::newRow("about box") << "about" << QPoint();
  }
  // The secondary windows, made as the program makes them, on their first
  // and second showing.
  void windowsOpenInTheirPlaces() {
    QFETCH(QString, window);
    QFETCH(QPoint, place);
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    lurak::ui::TfrmAbout about(f.machine(), &f);
    lurak::ui::TfrmSetup setup(f.machine(), &f);
    lurak::ui::TfrmKazeta kazeta(f.machine(), &f);
    lurak::ui::TfrmDump dump(f.machine(), &f);
    f.SetForms(&about, &setup, &kazeta, &dump);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.move(300, 300);  // the secondary windows do not follow the main one
    QWidget* w = window == "kazeta"  ? static_cast<QWidget*>(&kazeta)
                 : window == "dump"  ? static_cast<QWidget*>(&dump)
                 : window == "setup" ? static_cast<QWidget*>(&setup)
                                     : static_cast<QWidget*>(&about);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int showing = 1; showing <= 2; ++showing) {
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w));
      if (place.isNull()) {
        // Centred by its frame's corner: the frame's margins may shift it.
        const QPoint off = w->frameGeometry().center() - screen.center();
        QVERIFY2(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
      } else {
        QCOMPARE(w->pos(), place);
      }
      w->hide();
    }
  }

  void doubleClickOnRunOrStop_data() {
    QTest::addColumn<bool>("onRun");
    QTest::newRow("on Run: the machine runs") << true;
    QTest::newRow("on Stop: the machine stays stopped") << false;
  }
  // Run and Stop share one place: the second click of a double click lands
  // on the button that has just taken the other's place, and is ignored.
  // The clicks go through the window, so that the platform pairs them into
  // a double click as it would the user's.
  void doubleClickOnRunOrStop() {
    QFETCH(bool, onRun);
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QWindow* window = f.windowHandle();
    const QPoint at = f.sbRun->mapTo(&f, f.sbRun->rect().center());
    // QTest keeps separate clicks apart by moving its event clock on by its
    // double-click interval at each release; a second click 100 ms after
    // the first is what a user's double click is.
    const auto click = [&](int pressAt) {
      QTest::lastMouseTimestamp = pressAt - 1;
      QTest::mouseClick(window, Qt::LeftButton, {}, at);
    };
    const int first = QTest::lastMouseTimestamp + 10 * QTest::mouseDoubleClickInterval;
    bool runningAfterSecondClick = false;
    if (onRun) {
      QVERIFY(WhileRunning(
          f.machine(), [&] { click(first); },
          [&] {
            click(first + 100);
            runningAfterSecondClick = f.machine().RunState == lurak::ReqNone;
            CheckToolbar(f, true);
            Click(f.sbStop);
          }));
      QVERIFY(runningAfterSecondClick);
    } else {
      int stopAt = 0;
      QVERIFY(WhileRunning(
          f.machine(), [&] { Click(f.sbRun); },
          [&] {
            stopAt = first;
            click(stopAt);
          }));
      CheckToolbar(f, false);
      // Were the second click taken for Run, the machine would run inside
      // it: look from there, and stop it.
      QTimer::singleShot(0, [&] {
        runningAfterSecondClick = f.machine().RunState == lurak::ReqNone;
        if (runningAfterSecondClick) Click(f.sbStop);
      });
      click(stopAt + 100);
      QCoreApplication::processEvents();
      QVERIFY(!runningAfterSecondClick);
      CheckToolbar(f, false);
    }
    // A click well after the interval is a click of its own.
    QVERIFY(WhileRunning(
        f.machine(), [&] { click(first + 10 * QTest::mouseDoubleClickInterval); },
        [&] { click(first + 20 * QTest::mouseDoubleClickInterval); }));
    CheckToolbar(f, false);
  }

  // A picture held back by the present limit reaches the window once the
  // interval is over even when no further slice comes, as when a modal
  // window pauses the machine right after it was rendered.
  void heldBackPictureIsPresentedWithoutAnotherSlice() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    lurak::Machine& m = f.machine();
    m.RunState = lurak::ReqNone;  // as between two slices of a run
    m.FrameBitmap.fill(0x00);
    m.FrameBitmap[0] = 0x80;
    f.host().PresentFrame();
    QTRY_COMPARE(f.host().Picture().pixelColor(0, 0), QColor(Qt::white));
    m.FrameBitmap[0] = 0x00;
    f.host().PresentFrame();  // within the interval: held back
    QTRY_COMPARE(f.host().Picture().pixelColor(0, 0), QColor(Qt::black));
    m.RunState = lurak::ReqStop;
  }

  void modalWindowHoldsTheMachineStill() {
    ProgramFolder folder;
    TfrmMain f(folder.Path());
    lurak::ui::TfrmAbout about(f.machine(), &f);
    f.SetForms(&about, nullptr, nullptr, nullptr);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    int opened = -1;
    int beforeClose = -2;
    int afterClose = -2;
    bool aboutWasShown = false;
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          QTimer::singleShot(20, [&] {
            aboutWasShown = about.isVisible();
            opened = lurak::uitest::Counter(f.machine());
            QTimer::singleShot(60, [&] {
              beforeClose = lurak::uitest::Counter(f.machine());
              about.reject();
            });
          });
          Click(f.sbAbout);  // returns when the box has closed
          QTimer::singleShot(60, [&] {
            afterClose = lurak::uitest::Counter(f.machine());
            Click(f.sbStop);
          });
        }));
    QVERIFY(aboutWasShown);
    QCOMPARE(beforeClose, opened);
    QVERIFY(afterClose != beforeClose);
  }

  // A snapshot can hold a stop request in PendingInt, which the processor
  // delivers after CLI or PLP without a slice end. The run then ends as if
  // Stop had been clicked: stopped toolbar, blank screen, and the window
  // may close.
  void aRunThatTheProgramEndsLeavesTheWindowStopped_data() {
    QTest::addColumn<int>("pc");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("cliPending");
    QTest::newRow("loaded during the delay") << 0x0200 << 0x20 << 1;
    QTest::newRow("CLI with I set") << 0x0210 << 0x24 << 0;
  }

  void aRunThatTheProgramEndsLeavesTheWindowStopped() {
    QFETCH(int, pc);
    QFETCH(int, p);
    QFETCH(int, cliPending);
    lurak::CpuState record{};
    record.PC = static_cast<uint16_t>(pc);
    record.P = static_cast<uint8_t>(p);
    record.S = 0xFF;
    record.Period = 20000;
    record.PendingInt = lurak::ReqStop;
    record.CliPending = static_cast<uint8_t>(cliPending);
    record.SavedBudget = 5000;
    QByteArray file(int(lurak::SnapshotSize), '\0');
    std::memcpy(file.data(), &record, sizeof record);
    const unsigned char code[] = {0x4C, 0x00, 0x02};       // 0200 JMP $0200
    const unsigned char cli[] = {0x58, 0x4C, 0x11, 0x02};  // 0210 CLI / JMP $0211
    std::memcpy(file.data() + 32 + 0x0200, code, sizeof code);
    std::memcpy(file.data() + 32 + 0x0210, cli, sizeof cli);
    file[32 + 0x6000] = char(0xFF);  // a lit screen byte
    ProgramFolder folder;
    folder.Write(QStringLiteral("stop.dmp"), file);
    TfrmMain f(folder.Path());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(WhileRunning(
        f.machine(), [&] { Click(f.sbRun); },
        [&] {
          chosen_ = folder.File(QStringLiteral("stop.dmp"));
          Click(f.sbLoad);  // the run ends on its own after this
        }));
    QVERIFY(errors_.isEmpty());
    CheckToolbar(f, false);
    QCOMPARE(f.machine().RunState, lurak::ReqStop);
    QCOMPARE(f.machine().Memory[0x6000], 0x00);
    QVERIFY(f.close());
    QVERIFY(f.IsClosed());
  }

 private:
  QStringList errors_;
  QList<lurak::ui::FileDialogSpec> specs_;
  QString chosen_;
};

QTEST_MAIN(MainFormTest)
#include "tst_MainForm.moc"
