// SPDX-License-Identifier: MIT
// The machine running as fast as it can on a real X display with a window
// manager (tests/ui/under-xvfb.sh): a key held and let go with xdotool
// reaches the keyboard, and a real click on Stop ends the run, while most
// slice ends skip the event loop's pass.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

#include "UiTestSupport.h"
#include "ui/EventGate.h"
#include "ui/MainForm.h"
#include "ui/QtHost.h"

using lurak::ui::TfrmMain;
using lurak::uitest::ProgramFolder;
using lurak::uitest::WhileRunning;
using lurak::uitest::WithSetting;

namespace {

bool Xdotool(const QStringList& args) { return lurak::uitest::RunTool(QStringLiteral("xdotool"), args); }

}  // namespace

class TestX11Unpaced : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display"); }

  void keysAndStopReachTheMachine() {
    ProgramFolder folder(WithSetting(lurak::uitest::DefaultSettings(), "uspori", "0"));
    TfrmMain form(folder.Path());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    lurak::Machine& m = form.machine();
    QCOMPARE(m.Config.uspori, 0);
    QVERIFY(form.host().Gate().Engaged());
    const QPoint stop = form.sbStop->mapToGlobal(form.sbStop->rect().center());

    // The steps, each taken once the one before has shown its effect; a
    // timer looks every millisecond. A tool that fails ends the run.
    struct Step {
      bool tool;
      std::function<bool()> run;
    };
    QElapsedTimer clock;
    qint64 releasedAt = 0;
    const std::vector<Step> steps = {
        {true,
         [&] {
           return Xdotool({QStringLiteral("keydown"), QStringLiteral("a")});
         }},
        {false, [&] { return m.KeyState['A'] == 1; }},
        {true,
         [&] {
           return Xdotool({QStringLiteral("keyup"), QStringLiteral("a")});
         }},
        {false, [&] { return m.KeyState['A'] == 0 && (releasedAt = clock.elapsed()) >= 0; }},
        // A tenth of a second with nothing but the display's own traffic.
        {false, [&] { return clock.elapsed() >= releasedAt + 100; }},
        {true,
         [&] {
           return Xdotool({QStringLiteral("mousemove"), QString::number(stop.x()), QString::number(stop.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
         }},
    };
    size_t step = 0;
    bool toolFailed = false;
    uint64_t slices0 = 0, passes0 = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (step >= steps.size()) return;
      if (steps[step].run()) {
        ++step;
      } else if (steps[step].tool) {
        toolFailed = true;
        lurak::Stop(m);
      }
    });
    const bool stopped = WhileRunning(
        m, [&] { form.sbRunClick(); },
        [&] {
          slices0 = m.SliceNumber;
          passes0 = form.host().Gate().Passes();
          clock.start();
          poll.start(1);
        });
    QVERIFY(!toolFailed);
    QVERIFY2(stopped, qPrintable(QStringLiteral("the run was stopped by the watchdog at step %1").arg(step)));
    QCOMPARE(step, steps.size());
    QCOMPARE(m.RunState, lurak::ReqStop);
    // Between the steps, a slice end passed through the event loop only
    // when the X server had sent something or the millisecond had changed:
    // nothing of the display stays ready for ever.
    const qint64 ms = clock.elapsed();
    const uint64_t slices = m.SliceNumber - slices0;
    const uint64_t passes = form.host().Gate().Passes() - passes0;
    QVERIFY2(passes <= static_cast<uint64_t>(ms) + 100,
             qPrintable(QStringLiteral("%1 passes in %2 slices and %3 ms").arg(passes).arg(slices).arg(ms)));
  }
};

QTEST_MAIN(TestX11Unpaced)
#include "x11_unpaced.moc"
