// SPDX-License-Identifier: MIT
// The 6502's register record. Its 32-byte image is also the first 32 bytes
// of a snapshot file, so the layout below is a file format: little-endian,
// fixed offsets, zero fillers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace lurak {

// Request codes, as returned by the slice hook or held in PendingInt.
inline constexpr uint8_t ReqNone = 0;
inline constexpr uint8_t ReqIrq = 1;
inline constexpr uint8_t ReqNmi = 2;
inline constexpr uint8_t ReqStop = 3;

// Status register bits.
inline constexpr uint8_t FlagC = 0x01;
inline constexpr uint8_t FlagZ = 0x02;
inline constexpr uint8_t FlagI = 0x04;
inline constexpr uint8_t FlagD = 0x08;
inline constexpr uint8_t FlagB = 0x10;
inline constexpr uint8_t Flag5 = 0x20;
inline constexpr uint8_t FlagV = 0x40;
inline constexpr uint8_t FlagN = 0x80;

struct CpuState {
  uint8_t A = 0;
  uint8_t P = 0;
  uint8_t X = 0;
  uint8_t Y = 0;
  uint8_t S = 0;
  uint8_t Filler5 = 0;
  uint16_t PC = 0;
  int32_t Period = 0;      // cycles per slice; the core only reads it
  int32_t Budget = 0;      // cycles left in the current slice
  uint8_t PendingInt = 0;  // request delivered once CLI/PLP clears I
  uint8_t CliPending = 0;  // 1 during the one-instruction delay
  uint8_t Filler18[2] = {0, 0};
  int32_t SavedBudget = 0;  // Budget when the delay was armed
  uint8_t Reserved1 = 0;
  uint8_t Filler25 = 0;
  uint16_t Reserved2 = 0;
  uint8_t Reserved3 = 0;
  uint8_t Filler29[3] = {0, 0, 0};
  bool operator==(const CpuState&) const = default;
};

static_assert(std::endian::native == std::endian::little, "the CpuState image is stored as the host lays it out");
static_assert(sizeof(CpuState) == 32);
static_assert(offsetof(CpuState, A) == 0);
static_assert(offsetof(CpuState, P) == 1);
static_assert(offsetof(CpuState, X) == 2);
static_assert(offsetof(CpuState, Y) == 3);
static_assert(offsetof(CpuState, S) == 4);
static_assert(offsetof(CpuState, Filler5) == 5);
static_assert(offsetof(CpuState, PC) == 6);
static_assert(offsetof(CpuState, Period) == 8);
static_assert(offsetof(CpuState, Budget) == 12);
static_assert(offsetof(CpuState, PendingInt) == 16);
static_assert(offsetof(CpuState, CliPending) == 17);
static_assert(offsetof(CpuState, Filler18) == 18);
static_assert(offsetof(CpuState, SavedBudget) == 20);
static_assert(offsetof(CpuState, Reserved1) == 24);
static_assert(offsetof(CpuState, Filler25) == 25);
static_assert(offsetof(CpuState, Reserved2) == 26);
static_assert(offsetof(CpuState, Reserved3) == 28);
static_assert(offsetof(CpuState, Filler29) == 29);

}  // namespace lurak
