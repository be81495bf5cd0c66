// SPDX-License-Identifier: MIT
// One real key press, one character, however fast the machine runs: on a
// real X display with a window manager (tests/ui/under-xvfb.sh), xdotool
// holds a key for 60 ms at BASIC's prompt while the machine runs in fast
// mode, and exactly one character arrives, also when the machine then runs
// on for longer than the ROM's delay before a held key repeats.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "PasteTestSupport.h"
#include "UiTestSupport.h"
#include "tests/rom/ScreenText.h"
#include "ui/MainForm.h"

using lurak::ui::TfrmMain;
using lurak::uitest::FreeRomFolder;

namespace {

// The screen's 32 text rows through the free ROM's font.
std::vector<std::string> ScreenRows(const lurak::Machine& m) {
  QFile crt(QStringLiteral(LURAK_OUT "/lurak-crt.rom"));
  if (!crt.open(QIODevice::ReadOnly)) return {};
  const QByteArray image = crt.readAll();
  const std::vector<uint8_t> font(image.begin() + 0x100, image.begin() + 0x100 + 96 * 8);
  const std::vector<uint8_t> screen(m.Memory.begin() + lurak::ScreenStart,
                                    m.Memory.begin() + lurak::ScreenStart + 8192);
  return lurak::romtest::ScreenText(screen, font);
}

int LastRowWith(const std::vector<std::string>& rows, const std::string& text) {
  for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
    if (rows[static_cast<size_t>(r)].find(text) != std::string::npos) return r;
  return -1;
}

}  // namespace

class TestX11KeyPress : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display"); }

  void aSixtyMillisecondPressInFastModeTypesOneCharacter() {
    FreeRomFolder dir;
    TfrmMain form(dir.Path());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    lurak::Machine& m = form.machine();
    form.SetFast(true);

    // The steps, each taken once the one before has shown its effect; a
    // timer looks every millisecond. The key goes down and up in one run
    // of xdotool, which the test does not wait for: the machine runs on
    // through the press.
    QProcess press;
    QElapsedTimer clock;
    int prompt = -1;
    int step = 0;
    bool started = true;
    uint64_t releasedAt = 0;
    std::vector<std::string> rows;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      switch (step) {
        case 0:  // BASIC is ready
          prompt = LastRowWith(ScreenRows(m), "READY");
          if (prompt >= 0 && prompt < 30) ++step;
          break;
        case 1:
          press.start(QStringLiteral("xdotool"),
                      {QStringLiteral("keydown"), QStringLiteral("a"), QStringLiteral("sleep"), QStringLiteral("0.06"),
                       QStringLiteral("keyup"), QStringLiteral("a")});
          started = press.waitForStarted();
          clock.start();
          ++step;
          if (!started) lurak::Stop(m);
          break;
        case 2:
          if (press.state() == QProcess::NotRunning && m.KeyState['A'] == 0) {
            releasedAt = m.SliceNumber;
            ++step;
          }
          break;
        case 3:
          // Two seconds of machine time after the release, well beyond the
          // ROM's delay before a held key repeats: a key the machine saw
          // for too long shows as more than one character by then.
          if (m.SliceNumber - releasedAt >= 100) {
            rows = ScreenRows(m);
            ++step;
            poll.stop();
            form.sbStopClick();
          }
          break;
        default: break;
      }
    });
    const bool stopped = lurak::uitest::WhileRunning(
        m, [&] { form.sbRunClick(); }, [&] { poll.start(1); });
    QVERIFY(started);
    QVERIFY2(stopped, qPrintable(QStringLiteral("the run was stopped by the watchdog at step %1").arg(step)));
    QCOMPARE(press.exitStatus(), QProcess::NormalExit);
    QCOMPARE(press.exitCode(), 0);
    QCOMPARE(step, 4);
    // The press took about its 60 ms (xdotool's own start beside it).
    QVERIFY2(clock.elapsed() >= 60, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(prompt >= 0 && static_cast<size_t>(prompt + 1) < rows.size());
    // Below the prompt: one "a" (the ROM shows the unshifted letter) and
    // nothing else, however many rows a repeating key would have filled.
    std::string typed;
    for (size_t r = static_cast<size_t>(prompt + 1); r < rows.size(); ++r) typed += rows[r];
    QVERIFY2(typed == "a", qPrintable(QStringLiteral("%1 characters typed: %2")
                                          .arg(typed.size())
                                          .arg(QString::fromStdString(typed.substr(0, 64)))));
  }
};

QTEST_MAIN(TestX11KeyPress)
#include "x11_keypress.moc"
