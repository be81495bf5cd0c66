// Emulated MHz of the processor core on a mix of loops, block moves, binary
// and decimal arithmetic, subroutine calls and stack traffic (mix.s): once
// with the machine's Memory behind the real bus and the machine's own slice
// hook, once over a bare flat memory for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/Machine.h"

namespace {

constexpr uint16_t LoadAddress = 0x0400;
constexpr int SlicesPerRun = 500;  // 10 million cycles

const std::vector<uint8_t>& MixImage() {
  static const std::vector<uint8_t> image = [] {
    std::ifstream in(LURAK_BENCH_MIX, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot read %s\n", LURAK_BENCH_MIX);
      std::exit(1);
    }
    return bytes;
  }();
  return image;
}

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
  const auto& image = MixImage();
  std::copy(image.begin(), image.end(), memory.begin() + LoadAddress);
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
  m.settings.uspori = 0;
  m.PacingOn = 0;
  StartMix(m.Cpu, m.Memory);
  for (auto _ : state) {
    host.slices = 0;
    m.RunState = lurak::ReqNone;
    lurak::CpuRun<lurak::MachineBus>(m.Cpu);
  }
  state.counters["MHz"] =
      benchmark::Counter(static_cast<double>(host.cycles) * 1e-6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixMachineBus)->Unit(benchmark::kMillisecond);

// The machine's BusRead, BusWrite and BusFetch over its Memory, with a slice
// hook that only counts: the core and the bus without the slice's rendering.
struct MachineBusCountingSlices : lurak::MachineBus {
  static inline int Slices = 0;
  static inline int64_t Cycles = 0;
  static uint8_t SliceHook() {
    const lurak::CpuState& s = lurak::MachineRef->Cpu;
    Cycles += s.Period - s.Budget;
    return ++Slices >= SlicesPerRun ? lurak::ReqStop : lurak::ReqNone;
  }
};

void BM_MixMachineBusCoreOnly(benchmark::State& state) {
  BenchHost host;
  lurak::Machine m("/nonexistent", host);
  lurak::MachineRef = &m;
  MachineBusCountingSlices::Cycles = 0;
  StartMix(m.Cpu, m.Memory);
  for (auto _ : state) {
    MachineBusCountingSlices::Slices = 0;
    lurak::CpuRun<MachineBusCountingSlices>(m.Cpu);
  }
  state.counters["MHz"] = benchmark::Counter(
      static_cast<double>(MachineBusCountingSlices::Cycles) * 1e-6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixMachineBusCoreOnly)->Unit(benchmark::kMillisecond);

struct FlatBus {
  static inline std::array<uint8_t, 0x10000> Memory{};
  static inline int Slices = 0;
  static inline int64_t Cycles = 0;
  static inline lurak::CpuState* Cpu = nullptr;
  static uint8_t BusRead(uint16_t a) { return Memory[a]; }
  static void BusWrite(uint16_t a, uint8_t v) { Memory[a] = v; }
  static uint8_t BusFetch(uint16_t a) { return Memory[a]; }
  static uint8_t SliceHook() {
    Cycles += Cpu->Period - Cpu->Budget;
    return ++Slices >= SlicesPerRun ? lurak::ReqStop : lurak::ReqNone;
  }
};

void BM_MixFlatBus(benchmark::State& state) {
  lurak::CpuState s{};
  s.Period = lurak::DefaultPeriod;
  FlatBus::Memory.fill(0xFF);
  FlatBus::Cpu = &s;
  FlatBus::Cycles = 0;
  StartMix(s, FlatBus::Memory);
  for (auto _ : state) {
    FlatBus::Slices = 0;
    lurak::CpuRun<FlatBus>(s);
  }
  state.counters["MHz"] =
      benchmark::Counter(static_cast<double>(FlatBus::Cycles) * 1e-6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixFlatBus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
