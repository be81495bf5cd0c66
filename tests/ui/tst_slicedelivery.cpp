// SPDX-License-Identifier: MIT
// The main window's event delivery while the machine runs unpaced: a slice
// end that skips the event loop must never hold back what is waiting.
// Posted events, from the window's own thread or from another, and data on
// a watched descriptor reach the slice end that follows them; timers fire with nothing else going on; a
// Stop ends the run. The same program runs a second time with Qt's own
// dispatcher in place of GLib's (QT_NO_GLIB), where every slice end makes
// a pass.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "machine/RunControl.h"
#include "ui/EventGate.h"
#include "ui/MainForm.h"
#include "ui/QtHost.h"

using lurak::ui::TfrmMain;
using lurak::uitest::ProgramFolder;
using lurak::uitest::WhileRunning;
using lurak::uitest::WithSetting;

namespace {

const QEvent::Type Ping = static_cast<QEvent::Type>(QEvent::User + 7);

// How the next ping comes: posted by the window's thread, posted by another
// thread, or a byte another thread writes into a pipe that a socket
// notifier watches.
enum class Source { SameThread, OtherThread, Descriptor };

// Notes the slice number at each ping and has the next one sent, until it
// has `wanted` of them. Another thread sends while this one waits in the
// middle of the loop's pass: its wake-up comes after the pass has looked.
class Relay : public QObject {
 public:
  Relay(lurak::Machine& m, Source source, size_t wanted) : m_(m), source_(source), wanted_(wanted) {
    if (source_ == Source::Descriptor) {
      if (pipe(pipe_) != 0) qFatal("no pipe");
      notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
      QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        if (read(pipe_[0], &byte, 1) == 1) Pinged();
      });
    }
    if (source_ != Source::SameThread) sender_ = std::thread([this] { SendOnRequest(); });
  }
  ~Relay() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (sender_.joinable()) sender_.join();
    notifier_.reset();
    if (source_ == Source::Descriptor) {
      close(pipe_[0]);
      close(pipe_[1]);
    }
  }
  void Start() { QCoreApplication::postEvent(this, new QEvent(Ping)); }
  const std::vector<uint64_t>& Slices() const { return slices_; }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != Ping) return QObject::event(e);
    Pinged();
    return true;
  }

 private:
  void Pinged() {
    slices_.push_back(m_.SliceNumber);
    if (slices_.size() == wanted_) {
      lurak::Stop(m_);
    } else if (source_ == Source::SameThread) {
      QCoreApplication::postEvent(this, new QEvent(Ping));
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      requested_ = true;
      wake_.notify_all();
      wake_.wait(lock, [this] { return !requested_; });
    }
  }
  void SendOnRequest() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return requested_ || quit_; });
      if (quit_) return;
      if (source_ == Source::Descriptor) {
        if (write(pipe_[1], "p", 1) != 1) qFatal("pipe write");
      } else {
        QCoreApplication::postEvent(this, new QEvent(Ping));
      }
      requested_ = false;
      wake_.notify_all();
    }
  }

  lurak::Machine& m_;
  const Source source_;
  const size_t wanted_;
  std::vector<uint64_t> slices_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::thread sender_;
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
    // With GLib's loop, its wake-ups are counted: slice ends can skip passes.
    QCOMPARE(f.host().Gate().Engaged(), qEnvironmentVariableIsEmpty("QT_NO_GLIB"));
  }

  void PostedEventsReachTheNextSliceEnd_data() {
    QTest::addColumn<Source>("source");
    QTest::newRow("posted by the window's thread") << Source::SameThread;
    QTest::newRow("posted by another thread") << Source::OtherThread;
    QTest::newRow("a socket notifier's descriptor") << Source::Descriptor;
  }
  void PostedEventsReachTheNextSliceEnd() {
    QFETCH(Source, source);
    ProgramFolder folder(WithSetting(lurak::uitest::DefaultSettings(), "uspori", "0"));
    TfrmMain f(folder.Path());
    f.show();
    lurak::Machine& m = f.machine();
    QCOMPARE(m.Config.uspori, 0);
    // Two thousand pings, each posted during the delivery of the one
    // before: two seconds of slice ends if each waited for the clock.
    constexpr size_t Wanted = 2000;
    Relay relay(m, source, Wanted);
    const bool stopped = WhileRunning(
        m, [&] { f.sbRunClick(); }, [&] { relay.Start(); }, 20);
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
      QMetaObject::invokeMethod(
          &f,
          [&] {
            watchdog = true;
            if (m.RunState == lurak::ReqNone) lurak::Stop(m);
          },
          Qt::QueuedConnection);
    });
    const uint64_t passes0 = f.host().Gate().Passes();
    const uint64_t slices0 = m.SliceNumber;
    QElapsedTimer clock;
    clock.start();
    timer.start();
    f.sbRunClick();
    const qint64 ms = clock.elapsed();
    const uint64_t passes = f.host().Gate().Passes() - passes0;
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
    if (f.host().Gate().Engaged()) {
      QVERIFY2(passes <= static_cast<uint64_t>(ms) + 20,
               qPrintable(QStringLiteral("%1 passes in %2 ms").arg(passes).arg(ms)));
    } else {
      QCOMPARE(passes, m.SliceNumber - slices0);
    }
  }
};

QTEST_MAIN(SliceDeliveryTest)
#include "tst_slicedelivery.moc"
