// The main window's event delivery while the machine runs unpaced: a slice
// end that skips the event loop must never hold back what is waiting.
// Posted events, from the window's own thread or from another, reach the
// slice end that follows them; timers fire with nothing else going on; a
// Stop ends the run. The same program runs a second time with Qt's own
// dispatcher in place of GLib's (QT_NO_GLIB), where every slice end makes
// a pass.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "machine/RunControl.h"
#include "ui/MainForm.h"
#include "ui/QtHost.h"

using lurak::ui::TfrmMain;
using lurak::uitest::ProgramFolder;
using lurak::uitest::WhileRunning;
using lurak::uitest::WithSetting;

namespace {

const QEvent::Type Ping = static_cast<QEvent::Type>(QEvent::User + 7);

// Notes the slice number at each delivery and has the next ping posted,
// by itself or by a thread of its own, until it has `wanted` of them.
class Relay : public QObject {
 public:
  Relay(lurak::Machine& m, bool otherThread, size_t wanted) : m_(m), otherThread_(otherThread), wanted_(wanted) {
    if (otherThread_) poster_ = std::thread([this] { PostOnRequest(); });
  }
  ~Relay() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (poster_.joinable()) poster_.join();
  }
  void Start() { QCoreApplication::postEvent(this, new QEvent(Ping)); }
  const std::vector<uint64_t>& Slices() const { return slices_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != Ping) return QObject::event(e);
    slices_.push_back(m_.SliceNumber);
    if (slices_.size() == wanted_) {
      lurak::Stop(m_);
    } else if (!otherThread_) {
      QCoreApplication::postEvent(this, new QEvent(Ping));
    } else {
      // The other thread posts while this one waits in the middle of the
      // loop's pass: its wake-up comes after the pass has looked.
      std::unique_lock<std::mutex> lock(mutex_);
      requested_ = true;
      wake_.notify_all();
      wake_.wait(lock, [this] { return !requested_; });
    }
    return true;
  }

 private:
  void PostOnRequest() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return requested_ || quit_; });
      if (quit_) return;
      QCoreApplication::postEvent(this, new QEvent(Ping));
      requested_ = false;
      wake_.notify_all();
    }
  }

  lurak::Machine& m_;
  const bool otherThread_;
  const size_t wanted_;
  std::vector<uint64_t> slices_;
  std::thread poster_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool quit_ = false;
};

}  // namespace

class SliceDeliveryTest : public QObject {
  Q_OBJECT

 private slots:
  void TheGateIsUsedWhereTheLoopIsGLibs() {
    ProgramFolder folder(WithSetting(lurak::uitest::DefaultSettings(), "uspori", "0"));
    TfrmMain f(folder.Path());
    QCOMPARE(f.host().SkipsIdlePasses(), qEnvironmentVariableIsEmpty("QT_NO_GLIB"));
  }

  void PostedEventsReachTheNextSliceEnd_data() {
    QTest::addColumn<bool>("otherThread");
    QTest::newRow("posted by the window's thread") << false;
    QTest::newRow("posted by another thread") << true;
  }
  void PostedEventsReachTheNextSliceEnd() {
    QFETCH(bool, otherThread);
    ProgramFolder folder(WithSetting(lurak::uitest::DefaultSettings(), "uspori", "0"));
    TfrmMain f(folder.Path());
    f.show();
    lurak::Machine& m = f.machine();
    QCOMPARE(m.Config.uspori, 0);
    // Two thousand pings, each posted during the delivery of the one
    // before: two seconds of slice ends if each waited for the clock.
    constexpr size_t Wanted = 2000;
    Relay relay(m, otherThread, Wanted);
    const bool stopped = WhileRunning(m, [&] { f.sbRunClick(); }, [&] { relay.Start(); }, 20);
    QVERIFY(stopped);
    const std::vector<uint64_t>& at = relay.Slices();
    QCOMPARE(at.size(), Wanted);
    for (size_t i = 1; i < at.size(); ++i) {
      if (at[i] - at[i - 1] > 1) {
        QFAIL(qPrintable(QStringLiteral("ping %1 came at slice %2, %3 slices after the one before")
                             .arg(i)
                             .arg(at[i])
                             .arg(at[i] - at[i - 1])));
      }
    }
  }

  // Nothing but a timer is pending: it still fires, again and again, and
  // its Stop ends the run. The window stays hidden, so that no repaint
  // wakes the loop; a thread of its own is the watchdog, since a timer
  // would wait like the others.
  void TimersFireWhileNothingElseHappens() {
    ProgramFolder folder(WithSetting(lurak::uitest::DefaultSettings(), "uspori", "0"));
    TfrmMain f(folder.Path());
    lurak::Machine& m = f.machine();
    int ticks = 0;
    uint64_t firstSlice = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(3);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++ticks == 1) firstSlice = m.SliceNumber;
      if (ticks == 10) f.sbStopClick();
    });
    bool watchdog = false;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread guard([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; })) return;
      QMetaObject::invokeMethod(&f, [&] {
        watchdog = true;
        if (m.RunState == lurak::ReqNone) lurak::Stop(m);
      }, Qt::QueuedConnection);
    });
    const uint64_t passes0 = f.host().EventPasses();
    const uint64_t slices0 = m.SliceNumber;
    QElapsedTimer clock;
    clock.start();
    timer.start();
    f.sbRunClick();
    const qint64 ms = clock.elapsed();
    const uint64_t passes = f.host().EventPasses() - passes0;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    done.notify_all();
    guard.join();
    QVERIFY2(!watchdog, qPrintable(QStringLiteral("%1 ticks in 10 seconds").arg(ticks)));
    QCOMPARE(ticks, 10);
    QCOMPARE(m.RunState, lurak::ReqStop);
    // The machine ran between the ticks: the slice ends went on without them.
    QVERIFY2(m.SliceNumber > firstSlice + 9, qPrintable(QString::number(m.SliceNumber - firstSlice)));
    // With nothing else waiting, a slice end passes through the loop only
    // when the millisecond has changed; without the gate, at every one.
    if (f.host().SkipsIdlePasses()) {
      QVERIFY2(passes <= static_cast<uint64_t>(ms) + 20,
               qPrintable(QStringLiteral("%1 passes in %2 ms").arg(passes).arg(ms)));
    } else {
      QCOMPARE(passes, m.SliceNumber - slices0);
    }
  }
};

QTEST_MAIN(SliceDeliveryTest)
#include "tst_slicedelivery.moc"
