// SPDX-License-Identifier: MIT
// Emulated MHz of the processor core on a mix of loops, block moves, binary
// and decimal arithmetic, subroutine calls and stack traffic (mix.s): once
// with the machine's Memory behind the real bus and the machine's own slice
// hook, once over a bare flat memory for comparison.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/BenchMix.h"
#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/Machine.h"

namespace {

using namespace lurak::bench;

// A host with no window, clock or sound: the slice hook's event delivery
// counts slices and stops the run after SlicesPerRun.
class BenchHost : public lurak::Host {
 public:
  uint32_t Ticks() override { return 0; }
  void Sleep(uint32_t) override {}
  void ProcessMessages() override {
    cycles += machine->Cpu.Period - machine->Cpu.Budget;
    if (++slices >= SlicesPerRun) machine->RunState = lurak::ReqStop;
  }
  lurak::Machine* machine = nullptr;
  int slices = 0;
  int64_t cycles = 0;
};

void StartMix(lurak::CpuState& s, std::array<uint8_t, 0x10000>& memory) {
  PlaceMix(memory);
  s.A = s.X = s.Y = 0;
  s.P = 0x22;
  s.S = 0xFF;
  s.PC = LoadAddress;
  s.Budget = s.Period;
}

void BM_MixMachineBus(benchmark::State& state) {
  BenchHost host;
  lurak::Machine m("/nonexistent", host);
  host.machine = &m;
  lurak::MachineRef = &m;
  m.Config.uspori = 0;
  m.PacingOn = 0;
  StartMix(m.Cpu, m.Memory);
  for (auto _ : state) {
    host.slices = 0;
    m.RunState = lurak::ReqNone;
    lurak::CpuRun<lurak::MachineBus>(m.Cpu);
  }
  state.counters["MHz"] = EmulatedMHz(host.cycles);
}
BENCHMARK(BM_MixMachineBus)->Unit(benchmark::kMillisecond);

// The core and the bus without the slice's rendering.
void BM_MixMachineBusCoreOnly(benchmark::State& state) {
  BenchHost host;
  lurak::Machine m("/nonexistent", host);
  lurak::MachineRef = &m;
  MachineBusCountingSlices::Cpu = &m.Cpu;
  MachineBusCountingSlices::Cycles = 0;
  StartMix(m.Cpu, m.Memory);
  for (auto _ : state) {
    MachineBusCountingSlices::Slices = 0;
    lurak::CpuRun<MachineBusCountingSlices>(m.Cpu);
  }
  state.counters["MHz"] = EmulatedMHz(MachineBusCountingSlices::Cycles);
}
BENCHMARK(BM_MixMachineBusCoreOnly)->Unit(benchmark::kMillisecond);

void BM_MixFlatBus(benchmark::State& state) {
  lurak::CpuState s{};
  s.Period = lurak::DefaultPeriod;
  lurak::FlatBus::Memory.fill(0xFF);
  FlatBusCountingSlices::Cpu = &s;
  FlatBusCountingSlices::Cycles = 0;
  StartMix(s, lurak::FlatBus::Memory);
  for (auto _ : state) {
    FlatBusCountingSlices::Slices = 0;
    lurak::CpuRun<FlatBusCountingSlices>(s);
  }
  state.counters["MHz"] = EmulatedMHz(FlatBusCountingSlices::Cycles);
}
BENCHMARK(BM_MixFlatBus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
