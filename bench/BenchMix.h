// SPDX-License-Identifier: MIT
// What the benchmarks share: the instruction mix (bench/mix.s, assembled at
// build time and loaded at 0400), and a slice hook that only counts cycles
// and stops after SlicesPerRun slices, over a flat memory and over the
// machine's bus.
#pragma once

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "cpu/Cpu6502.h"
#include "cpu/FlatBus.h"
#include "machine/Bus.h"
#include "machine/Machine.h"

namespace lurak::bench {

inline constexpr uint16_t LoadAddress = 0x0400;
inline constexpr int SlicesPerRun = 500;  // 10 million cycles

inline const std::vector<uint8_t>& MixImage() {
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

// The mix at LoadAddress, with the reset vector pointing at it.
inline void PlaceMix(std::array<uint8_t, 0x10000>& memory) {
  const auto& image = MixImage();
  std::copy(image.begin(), image.end(), memory.begin() + LoadAddress);
  memory[0xFFFC] = LoadAddress & 0xFF;
  memory[0xFFFD] = LoadAddress >> 8;
}

// A slice hook that only counts: it adds up the cycles of each slice and
// stops after SlicesPerRun. Over FlatBus it measures the core alone; over
// the machine's bus the core and the bus, without what the machine's slice
// hook does.
template <class Bus>
struct CountingSlices : Bus {
  static inline const CpuState* Cpu = nullptr;
  static inline int Slices = 0;
  static inline int64_t Cycles = 0;
  static uint8_t SliceHook() {
    Cycles += Cpu->Period - Cpu->Budget;
    return ++Slices >= SlicesPerRun ? ReqStop : ReqNone;
  }
};
using FlatBusCountingSlices = CountingSlices<FlatBus>;
using MachineBusCountingSlices = CountingSlices<MachineBus>;

inline benchmark::Counter EmulatedMHz(int64_t cycles) {
  return benchmark::Counter(static_cast<double>(cycles) * 1e-6, benchmark::Counter::kIsRate);
}

// A hardware count of this thread, user and kernel, where the kernel lets a
// process count (else always 0): host instructions, which no load on the
// machine changes, or host processor cycles, which leave out the time the
// thread waits for a core.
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

// Host instructions and host cycles per emulated cycle over a benchmark's
// loop, as counters beside its MHz.
class HostCounts {
 public:
  HostCounts() : instructions_(PERF_COUNT_HW_INSTRUCTIONS), cycles_(PERF_COUNT_HW_CPU_CYCLES) {
    i0_ = instructions_.Read();
    c0_ = cycles_.Read();
  }
  void Report(benchmark::State& state, int64_t emulatedCycles) const {
    if (emulatedCycles <= 0) return;
    const double n = static_cast<double>(emulatedCycles);
    state.counters["instr_per_cycle"] = (instructions_.Read() - i0_) / n;
    state.counters["host_cycles_per_cycle"] = (cycles_.Read() - c0_) / n;
  }

 private:
  HostCounter instructions_, cycles_;
  double i0_ = 0, c0_ = 0;
};

}  // namespace lurak::bench
