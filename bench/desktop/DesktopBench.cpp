// SPDX-License-Identifier: MIT
// The desktop program's window host against the headless host, unpaced, on
// a 32-bit counter loop in screen memory:
//  - DesktopVsHeadless: every iteration runs the same number of slices on
//    the headless host (machine/HeadlessHost) and on the main window's host
//    (QtHost inside a shown TfrmMain, with its real event delivery at every
//    slice end), one after the other, and reports both in emulated MHz and
//    their ratio, per second of this thread's processor time. The window is
//    stopped by a 10 ms timer, as a click on Stop would, once it has run
//    its slices. Beside the time: the share of the window's slice ends that
//    made a pass of the event loop (the others found nothing waiting), and
//    the host instructions per emulated cycle of each host, a count the
//    machine's load does not change, and the ratio of host processor cycles
//    per emulated cycle (host_cycle_ratio), which leaves out the time the
//    thread waits for a core. QT_NO_GLIB=1 measures Qt's own event
//    dispatcher in place of GLib's (every slice end then makes a pass).
//  - DesktopPacedIdle: the share of one processor core that the paced
//    desktop host takes in an idle loop, from getrusage over 3 seconds.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "machine/Bus.h"
#include "machine/HeadlessHost.h"
#include "machine/Machine.h"
#include "machine/RunControl.h"
#include "media/Settings.h"
#include "ui/EventGate.h"
#include "ui/MainForm.h"

namespace {

constexpr int SlicesPerHost = 50000;  // a billion cycles

// The CRT image (0xE000): a 32-bit counter at 0x6000..0x6003, 45 cycles
// a count, for ever.
//   E000 18        CLC
//   E001 AD 00 60  LDA $6000      E004 69 01  ADC #1   E006 8D 00 60  STA $6000
//   E009 ..        the same for $6001, $6002 and $6003 with ADC #0
//   E021 4C 00 E0  JMP $E000
QByteArray CounterRom() {
  QByteArray rom(8192, char(0xEA));
  int at = 0;
  rom[at++] = char(0x18);
  for (int byte = 0; byte < 4; ++byte) {
    const char code[] = {char(0xAD), char(byte), 0x60, 0x69, char(byte == 0 ? 1 : 0), char(0x8D), char(byte), 0x60};
    for (char c : code) rom[at++] = c;
  }
  const char jump[] = {0x4C, 0x00, char(0xE0)};
  for (char c : jump) rom[at++] = c;
  for (int v = 0x1FFA; v < 0x2000; v += 2) {
    rom[v] = 0x00;
    rom[v + 1] = char(0xE0);
  }
  return rom;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

// A program folder with the counter in the default ROM set's CRT image and
// the settings at the given pacing.
class ProgramFolder {
 public:
  explicit ProgramFolder(int uspori) {
    QByteArray settings(lurak::DefaultSettingsText);
    settings.replace("uspori=1", "uspori=" + QByteArray::number(uspori));
    WriteFile(File("LurakEmulator.ini"), settings);
    WriteFile(File("bas13.rom"), QByteArray(8192, char(0x60)));
    WriteFile(File("crt13.rom"), CounterRom());
  }
  QString Path() const { return dir_.path(); }
  QString File(const char* name) const { return QDir(dir_.path()).filePath(QString::fromLatin1(name)); }

 private:
  QTemporaryDir dir_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time of this thread: on a loaded machine the time others
// take from it stays out of the figure.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A hardware count of this thread, user and kernel, where the kernel lets
// a process count (else always 0): host instructions, which the machine's
// load does not change, or host processor cycles, which leave out the time
// the thread waits for a core (but not a slower clock or a colder cache).
class HostCounter {
 public:
  explicit HostCounter(uint64_t config) {
    perf_event_attr a{};
    a.type = PERF_TYPE_HARDWARE;
    a.size = sizeof a;
    a.config = config;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
  }
  ~HostCounter() {
    if (fd_ >= 0) close(fd_);
  }
  HostCounter(const HostCounter&) = delete;
  HostCounter& operator=(const HostCounter&) = delete;
  double Read() const {
    uint64_t n = 0;
    if (fd_ < 0 || read(fd_, &n, sizeof n) != sizeof n) return 0;
    return static_cast<double>(n);
  }

 private:
  int fd_ = -1;
};

// Ends the run after a number of slices.
class CountingHost : public lurak::HeadlessHost {
 public:
  void ProcessMessages() override {
    if (++slices >= stopAfter) machine->RunState = lurak::ReqStop;
  }
  lurak::Machine* machine = nullptr;
  int slices = 0;
  int stopAfter = SlicesPerHost;
};

// Runs the window's machine until it has done `slices` slice ends, stopped
// by a timer that looks every 10 ms; returns the slices done.
uint64_t RunWindow(lurak::ui::TfrmMain& f, uint64_t slices) {
  const uint64_t start = f.machine().SliceNumber;
  QTimer stopper;
  stopper.setInterval(10);
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (f.machine().SliceNumber - start >= slices) f.sbStopClick();
  });
  stopper.start();
  f.sbRunClick();
  return f.machine().SliceNumber - start;
}

void BM_DesktopVsHeadless(benchmark::State& state) {
  ProgramFolder folder(0);
  lurak::ui::TfrmMain f(folder.Path());
  f.show();
  QApplication::processEvents();
  const QByteArray rom = CounterRom();

  CountingHost host;
  lurak::Machine m("/nonexistent", host);
  host.machine = &m;

  const HostCounter instructions(PERF_COUNT_HW_INSTRUCTIONS);
  const HostCounter hostCycles(PERF_COUNT_HW_CPU_CYCLES);
  double windowInstr = 0, headlessInstr = 0;
  double windowHostCycles = 0, headlessHostCycles = 0;
  double windowSec = 0, headlessSec = 0;
  double windowCycles = 0, headlessCycles = 0;
  double windowPasses = 0;
  for (auto _ : state) {
    // One memory serves both machines: the headless one starts from the
    // same image.
    lurak::InitialState(m);
    std::copy(rom.begin(), rom.end(), m.Memory.begin() + 0xE000);
    m.RunState = lurak::ReqStop;
    m.Config.uspori = 0;
    m.PacingOn = 0;
    host.slices = 0;
    double t0 = ThreadSeconds();
    double i0 = instructions.Read();
    double c0 = hostCycles.Read();
    lurak::Run(m);
    headlessHostCycles += hostCycles.Read() - c0;
    headlessInstr += instructions.Read() - i0;
    headlessSec += ThreadSeconds() - t0;
    headlessCycles += static_cast<double>(host.slices) * m.Cpu.Period;

    t0 = ThreadSeconds();
    i0 = instructions.Read();
    c0 = hostCycles.Read();
    const uint64_t passes0 = f.host().Gate().Passes();
    const uint64_t done = RunWindow(f, SlicesPerHost);
    windowPasses += static_cast<double>(f.host().Gate().Passes() - passes0);
    windowHostCycles += hostCycles.Read() - c0;
    windowInstr += instructions.Read() - i0;
    windowSec += ThreadSeconds() - t0;
    windowCycles += static_cast<double>(done) * f.machine().Cpu.Period;
  }
  const double windowMHz = windowCycles / windowSec * 1e-6;
  const double headlessMHz = headlessCycles / headlessSec * 1e-6;
  state.counters["desktop_MHz"] = windowMHz;
  state.counters["headless_MHz"] = headlessMHz;
  state.counters["ratio"] = windowMHz / headlessMHz;
  state.counters["desktop_slices"] = windowCycles / f.machine().Cpu.Period;
  // The share of slice ends that made a pass of the event loop.
  state.counters["desktop_passes_per_slice"] = windowPasses / (windowCycles / f.machine().Cpu.Period);
  // Host instructions per emulated cycle, and the headless host's share of
  // the desktop host's count.
  state.counters["desktop_instr_per_cycle"] = windowInstr / windowCycles;
  state.counters["headless_instr_per_cycle"] = headlessInstr / headlessCycles;
  state.counters["instr_ratio"] = windowInstr > 0 ? (headlessInstr / headlessCycles) / (windowInstr / windowCycles) : 0;
  // The same for host processor cycles.
  state.counters["host_cycle_ratio"] =
      windowHostCycles > 0 ? (headlessHostCycles / headlessCycles) / (windowHostCycles / windowCycles) : 0;
}
BENCHMARK(BM_DesktopVsHeadless)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

double ProcessSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// The paced window in the counter loop for 200 slices (3 seconds): processor
// time over wall-clock time, in per cent of one core.
void BM_DesktopPacedIdle(benchmark::State& state) {
  ProgramFolder folder(1);
  lurak::ui::TfrmMain f(folder.Path());
  f.show();
  QApplication::processEvents();
  double share = 0;
  for (auto _ : state) {
    const double cpu0 = ProcessSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    RunWindow(f, 200);
    share = (ProcessSeconds() - cpu0) / Seconds(t0) * 100.0;
  }
  state.counters["cpu_percent"] = share;
}
BENCHMARK(BM_DesktopPacedIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
