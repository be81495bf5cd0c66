// SPDX-License-Identifier: MIT
// What the benchmarks share: the instruction mix (bench/mix.s, assembled at
// build time and loaded at 0400), and a slice hook that only counts cycles
// and stops after SlicesPerRun slices, over a flat memory and over the
// machine's bus.
#pragma once

#include <benchmark/benchmark.h>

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

}  // namespace lurak::bench
