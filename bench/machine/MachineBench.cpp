// SPDX-License-Identifier: MIT
// The whole machine against the bare core, on the processor benchmark's mix:
//  - WholeMachine: Run with the real slice hook, unpaced: the bus and its
//    devices, a render of the screen at every slice end and the headless
//    host's event delivery.
//  - BareCore: the same mix on a flat 64 KB memory with a slice hook that
//    only counts.
//  - CoreOnMachineBus: the machine's bus and Memory, with that counting
//    hook: what the bus costs apart from the slice hook's work.
//  - WholeMachineBreakpoint, WholeMachineWatchpoint: the whole machine on
//    the debugging core, with one breakpoint or one watched range set.
// Beside each figure in MHz, where perf can count: host instructions and
// host processor cycles per emulated cycle (instructions are the work done,
// which no load on the machine changes).
// And PacedIdle: the share of one processor core that a paced machine
// spinning in an idle loop takes, from getrusage over a few seconds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "bench/BenchMix.h"
#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/HeadlessHost.h"
#include "machine/Machine.h"
#include "machine/RunControl.h"

namespace {

using namespace lurak::bench;

// Ends the run after a number of slices, counting the cycles.
class CountingHost : public lurak::HeadlessHost {
 public:
  void ProcessMessages() override {
    cycles += machine->Cpu.Period - machine->Cpu.Budget;
    if (++slices >= stopAfter) machine->RunState = lurak::ReqStop;
  }
  lurak::Machine* machine = nullptr;
  int slices = 0;
  int stopAfter = SlicesPerRun;
  int64_t cycles = 0;
};

// The whole machine on the mix. With the debugger at work, a breakpoint (at
// an address the mix never reaches) or a watchpoint (on a byte it never
// touches) puts the run on the debugging core, one instruction at a time.
enum class Debugging { None, Breakpoint, Watchpoint };

void WholeMachine(benchmark::State& state, Debugging debugging) {
  CountingHost host;
  lurak::Machine m("/nonexistent", host);
  host.machine = &m;
  lurak::InitialState(m);
  m.RunState = lurak::ReqStop;
  m.Config.uspori = 0;
  m.PacingOn = 0;
  PlaceMix(m.Memory);
  if (debugging == Debugging::Watchpoint) m.Debug.AddWatch({0x5F00, 0x5FFF, true, true});
  if (debugging == Debugging::Breakpoint) m.Debug.SetBreakpoint(0xFFF0, true);
  const HostCounts counts;
  for (auto _ : state) {
    host.slices = 0;
    lurak::Run(m);
  }
  state.counters["MHz"] = EmulatedMHz(host.cycles);
  counts.Report(state, host.cycles);
  if (debugging == Debugging::None) state.counters["frames"] = static_cast<double>(host.frames);
}

void BM_WholeMachine(benchmark::State& state) { WholeMachine(state, Debugging::None); }
BENCHMARK(BM_WholeMachine)->Unit(benchmark::kMillisecond);

void BM_BareCore(benchmark::State& state) {
  lurak::CpuState s{};
  s.Period = lurak::DefaultPeriod;
  lurak::FlatBus::Memory.fill(0xFF);
  PlaceMix(lurak::FlatBus::Memory);
  FlatBusCountingSlices::Cpu = &s;
  FlatBusCountingSlices::Cycles = 0;
  lurak::CpuReset<FlatBusCountingSlices>(s);
  const HostCounts counts;
  for (auto _ : state) {
    FlatBusCountingSlices::Slices = 0;
    lurak::CpuRun<FlatBusCountingSlices>(s);
  }
  state.counters["MHz"] = EmulatedMHz(FlatBusCountingSlices::Cycles);
  counts.Report(state, FlatBusCountingSlices::Cycles);
}
BENCHMARK(BM_BareCore)->Unit(benchmark::kMillisecond);

// The core and the bus, without what the slice hook does.
void BM_CoreOnMachineBus(benchmark::State& state) {
  lurak::HeadlessHost host;
  lurak::Machine m("/nonexistent", host);
  lurak::InitialState(m);
  PlaceMix(m.Memory);
  MachineBusCountingSlices::Cpu = &m.Cpu;
  MachineBusCountingSlices::Cycles = 0;
  lurak::CpuReset<MachineBusCountingSlices>(m.Cpu);
  const HostCounts counts;
  for (auto _ : state) {
    MachineBusCountingSlices::Slices = 0;
    lurak::CpuRun<MachineBusCountingSlices>(m.Cpu);
  }
  state.counters["MHz"] = EmulatedMHz(MachineBusCountingSlices::Cycles);
  counts.Report(state, MachineBusCountingSlices::Cycles);
}
BENCHMARK(BM_CoreOnMachineBus)->Unit(benchmark::kMillisecond);

void BM_WholeMachineBreakpoint(benchmark::State& state) { WholeMachine(state, Debugging::Breakpoint); }
BENCHMARK(BM_WholeMachineBreakpoint)->Unit(benchmark::kMillisecond);
void BM_WholeMachineWatchpoint(benchmark::State& state) { WholeMachine(state, Debugging::Watchpoint); }
BENCHMARK(BM_WholeMachineWatchpoint)->Unit(benchmark::kMillisecond);

double ProcessSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// A paced machine in "JMP *" for 200 slices (3 seconds): processor time
// over wall-clock time, in per cent of one core.
void BM_PacedIdle(benchmark::State& state) {
  CountingHost host;
  lurak::Machine m("/nonexistent", host);
  host.machine = &m;
  lurak::InitialState(m);
  m.RunState = lurak::ReqStop;
  m.Config.uspori = 1;
  m.PacingOn = 1;
  m.Memory[0x0400] = 0x4C;
  m.Memory[0x0401] = 0x00;
  m.Memory[0x0402] = 0x04;
  m.Memory[0xFFFC] = 0x00;
  m.Memory[0xFFFD] = 0x04;
  host.stopAfter = 200;
  double share = 0;
  for (auto _ : state) {
    host.slices = 0;
    const double cpu0 = ProcessSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    lurak::Run(m);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    share = (ProcessSeconds() - cpu0) / wall * 100.0;
  }
  state.counters["cpu_percent"] = share;
}
BENCHMARK(BM_PacedIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
