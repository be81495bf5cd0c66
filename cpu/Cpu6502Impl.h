// The 6502 core's code: reset, interrupt entry, the run loop and every
// opcode. Included by Cpu6502.h; everything is a template over the bus type
// so that the four hooks compile into the instruction code.
//
// Inside CpuRun the registers live in locals (a Regs value the compiler keeps
// in machine registers). N and Z are kept as the last result byte and C as
// 0 or 1, which saves the flag table lookup on almost every instruction; the
// real status byte is put together whenever the record is written back
// (before the slice hook) and for PHP, BRK and the interrupt entry. Budget is
// stored into the record right after the opcode's charge whenever the
// instruction goes on to call a hook, because a device behind BusWrite (the
// speaker) reads it during the instruction. Everything is written back before
// the slice hook and read again after it, since handlers inside the hook may
// replace the whole record.
#pragma once

#include <cstdint>

#include "cpu/Cpu6502.h"

namespace lurak {
namespace cpu_detail {

#define LURAK_CPU_INLINE [[gnu::always_inline]] inline

// Cycles per opcode, row = high digit, column = low digit; CycleTable is
// this table. Every execution of an opcode costs its entry, including the
// opcodes that do nothing; a taken branch costs one more, and nothing costs
// extra for a page crossing. Known at compile time here so that each
// opcode's code charges a constant.
inline constexpr uint8_t Cycles[256] = {
    // 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 1
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 3
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 5
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8
    2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // A
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4,  // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // C
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // D
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // E
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // F
};

// The processor's registers while the core runs. A, X, Y and S hold the
// register's value zero-extended (below 0x100). PC and effective addresses
// are only correct modulo 0x10000: every bus access takes the low 16 bits,
// so the wrap-around costs nothing on the path from one byte to the next.
struct Regs {
  uint32_t A;
  uint32_t X;
  uint32_t Y;
  uint32_t S;
  uint32_t PC;
  int32_t Budget;
  // V, B, bit 5, D and I of P; bits 7, 1 and 0 are kept apart.
  uint32_t P;
  // Z is set when the low byte is zero; N is set when bit 7 or bit 8 is set.
  // A result v is stored as v; BIT stores N in bit 8 so that N and Z can come
  // from different bytes.
  uint32_t NZ;
  uint32_t C;  // 0 or 1
};

LURAK_CPU_INLINE uint8_t PackP(const Regs& r) {
  uint32_t p = (r.P & 0x7C) | ((r.NZ | (r.NZ >> 1)) & FlagN) | ((r.NZ & 0xFF) == 0 ? FlagZ : 0) | r.C;
  return static_cast<uint8_t>(p);
}

LURAK_CPU_INLINE void UnpackP(Regs& r, uint32_t p) {
  r.P = p & 0x7C;
  r.NZ = ((p & FlagN) << 1) | ((p & FlagZ) ? 0u : 1u);
  r.C = p & FlagC;
}

LURAK_CPU_INLINE Regs Load(const CpuState& s) {
  Regs r;
  r.A = s.A;
  r.X = s.X;
  r.Y = s.Y;
  r.S = s.S;
  r.PC = s.PC;
  r.Budget = s.Budget;
  UnpackP(r, s.P);
  return r;
}

LURAK_CPU_INLINE void Store(CpuState& s, const Regs& r) {
  s.A = static_cast<uint8_t>(r.A);
  s.X = static_cast<uint8_t>(r.X);
  s.Y = static_cast<uint8_t>(r.Y);
  s.S = static_cast<uint8_t>(r.S);
  s.PC = static_cast<uint16_t>(r.PC);
  s.Budget = r.Budget;
  s.P = PackP(r);
}

template <CpuBus Bus>
struct Core {
  // ---- bus accesses -------------------------------------------------------
  LURAK_CPU_INLINE static uint32_t Fetch(uint32_t a) { return Bus::BusFetch(static_cast<uint16_t>(a)); }
  LURAK_CPU_INLINE static uint32_t Read(uint32_t a) { return Bus::BusRead(static_cast<uint16_t>(a)); }
  LURAK_CPU_INLINE static void Write(uint32_t a, uint32_t v) {
    Bus::BusWrite(static_cast<uint16_t>(a), static_cast<uint8_t>(v));
  }
  // The next byte of the instruction stream.
  LURAK_CPU_INLINE static uint32_t Next(Regs& r) {
    uint32_t v = Fetch(r.PC);
    r.PC += 1;
    return v;
  }
  LURAK_CPU_INLINE static void Push(Regs& r, uint32_t v) {
    Write(0x100 | r.S, v);
    r.S = (r.S - 1) & 0xFF;
  }
  LURAK_CPU_INLINE static uint32_t Pull(Regs& r) {
    r.S = (r.S + 1) & 0xFF;
    return Fetch(0x100 | r.S);
  }

  // ---- effective addresses ------------------------------------------------
  LURAK_CPU_INLINE static uint32_t Zp(Regs& r) { return Next(r); }
  LURAK_CPU_INLINE static uint32_t ZpX(Regs& r) { return (Next(r) + r.X) & 0xFF; }
  LURAK_CPU_INLINE static uint32_t ZpY(Regs& r) { return (Next(r) + r.Y) & 0xFF; }
  LURAK_CPU_INLINE static uint32_t Abs(Regs& r) {
    uint32_t lo = Next(r);
    uint32_t hi = Next(r);
    return lo | (hi << 8);
  }
  LURAK_CPU_INLINE static uint32_t AbsX(Regs& r) { return Abs(r) + r.X; }
  LURAK_CPU_INLINE static uint32_t AbsY(Regs& r) { return Abs(r) + r.Y; }
  // The high pointer byte comes from the address after the low one, without
  // wrapping inside page zero (a pointer at 0x00FF ends at 0x0100).
  LURAK_CPU_INLINE static uint32_t IzX(Regs& r) {
    uint32_t q = (Next(r) + r.X) & 0xFF;
    uint32_t lo = Fetch(q);
    uint32_t hi = Fetch(q + 1);
    return lo | (hi << 8);
  }
  LURAK_CPU_INLINE static uint32_t IzY(Regs& r) {
    uint32_t z = Next(r);
    uint32_t lo = Fetch(z);
    uint32_t hi = Fetch(z + 1);
    return (lo | (hi << 8)) + r.Y;
  }

  // ---- operations ---------------------------------------------------------
  LURAK_CPU_INLINE static void Adc(Regs& r, uint32_t m) {
    if (r.P & FlagD) [[unlikely]] {
      // Digit by digit; only C changes among the flags.
      uint32_t lo = (r.A & 0x0F) + (m & 0x0F) + r.C;
      uint32_t hi = (r.A >> 4) + (m >> 4);
      if (lo > 9) {
        lo += 6;
        hi += 1;
      }
      if (hi > 9) hi += 6;
      r.A = ((hi << 4) | (lo & 0x0F)) & 0xFF;
      r.C = hi > 15 ? 1 : 0;
      return;
    }
    uint32_t sum = r.A + m + r.C;
    r.P = (r.P & ~uint32_t{FlagV}) | ((~(r.A ^ m) & (r.A ^ sum) & 0x80) >> 1);
    r.C = sum >> 8;
    r.A = sum & 0xFF;
    r.NZ = r.A;
  }

  LURAK_CPU_INLINE static void Sbc(Regs& r, uint32_t m) {
    if (r.P & FlagD) [[unlikely]] {
      // Digit by digit on bytes; only C changes among the flags.
      uint32_t lo = ((r.A & 0x0F) - (m & 0x0F) - (1 - r.C)) & 0xFF;
      if (lo & 0x10) lo = (lo - 6) & 0xFF;
      uint32_t hi = ((r.A >> 4) - (m >> 4) - ((lo & 0x10) ? 1 : 0)) & 0xFF;
      if (hi & 0x10) hi = (hi - 6) & 0xFF;
      r.A = ((hi << 4) | (lo & 0x0F)) & 0xFF;
      r.C = hi > 15 ? 0 : 1;
      return;
    }
    uint32_t d = (r.A - m - (1 - r.C)) & 0xFFFF;
    r.P = (r.P & ~uint32_t{FlagV}) | (((r.A ^ m) & (r.A ^ d) & 0x80) >> 1);
    r.C = (d >> 8) == 0 ? 1 : 0;
    r.A = d & 0xFF;
    r.NZ = r.A;
  }

  LURAK_CPU_INLINE static void Compare(Regs& r, uint32_t reg, uint32_t m) {
    r.NZ = (reg - m) & 0xFF;
    r.C = reg >= m ? 1 : 0;
  }

  LURAK_CPU_INLINE static void Bit(Regs& r, uint32_t m) {
    r.P = (r.P & ~uint32_t{FlagV}) | (m & FlagV);
    r.NZ = (r.A & m) | ((m & 0x80) << 1);
  }

  LURAK_CPU_INLINE static uint32_t Asl(Regs& r, uint32_t v) {
    r.C = v >> 7;
    r.NZ = (v << 1) & 0xFF;
    return r.NZ;
  }
  LURAK_CPU_INLINE static uint32_t Lsr(Regs& r, uint32_t v) {
    r.C = v & 1;
    r.NZ = v >> 1;
    return r.NZ;
  }
  LURAK_CPU_INLINE static uint32_t Rol(Regs& r, uint32_t v) {
    r.NZ = ((v << 1) & 0xFF) | r.C;
    r.C = v >> 7;
    return r.NZ;
  }
  LURAK_CPU_INLINE static uint32_t Ror(Regs& r, uint32_t v) {
    r.NZ = (v >> 1) | (r.C << 7);
    r.C = v & 1;
    return r.NZ;
  }
  LURAK_CPU_INLINE static uint32_t Inc(Regs& r, uint32_t v) {
    r.NZ = (v + 1) & 0xFF;
    return r.NZ;
  }
  LURAK_CPU_INLINE static uint32_t Dec(Regs& r, uint32_t v) {
    r.NZ = (v - 1) & 0xFF;
    return r.NZ;
  }

  // A taken branch fetches its offset and costs one more cycle; an untaken
  // one skips the offset without fetching it.
  LURAK_CPU_INLINE static void Branch(Regs& r, bool taken) {
    if (taken) {
      const int32_t off = static_cast<int8_t>(Bus::BusFetch(static_cast<uint16_t>(r.PC)));
      r.PC = r.PC + 1 + static_cast<uint32_t>(off);
      r.Budget -= 1;
    } else {
      r.PC += 1;
    }
  }

  // CLI or PLP clearing I while a request waits: one more instruction runs
  // with a budget of 1, then the run loop restores the budget and delivers.
  LURAK_CPU_INLINE static void ArmDelay(CpuState& s, Regs& r) {
    if constexpr (WatchesBudget<Bus>) Bus::BudgetJump(r.Budget, 1);
    s.CliPending = 1;
    s.SavedBudget = r.Budget;
    r.Budget = 1;
  }

  LURAK_CPU_INLINE static bool Negative(const Regs& r) { return (r.NZ & 0x180) != 0; }
  LURAK_CPU_INLINE static bool Zero(const Regs& r) { return static_cast<uint8_t>(r.NZ) == 0; }

  // Step 3 of the run loop for one opcode: what it does after the opcode
  // fetch and the charge of its cycles. Op is a constant: each
  // instantiation is that one opcode's code.
  template <unsigned Op>
  LURAK_CPU_INLINE static void Exec(CpuState& s, Regs& r) {
#define LURAK_RD(EA) const uint32_t m = Read(EA(r))
#define LURAK_RMW(EA, OPN)              \
  {                                     \
    const uint32_t ea = EA(r);          \
    const uint32_t v = Read(ea);        \
    Write(ea, OPN(r, v));               \
  }
    if constexpr (Op == 0x09) {  // ORA
      const uint32_t m = Next(r); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x05) {
      LURAK_RD(Zp); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x15) {
      LURAK_RD(ZpX); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x0D) {
      LURAK_RD(Abs); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x1D) {
      LURAK_RD(AbsX); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x19) {
      LURAK_RD(AbsY); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x01) {
      LURAK_RD(IzX); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x11) {
      LURAK_RD(IzY); r.A |= m; r.NZ = r.A;
    } else if constexpr (Op == 0x29) {  // AND
      const uint32_t m = Next(r); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x25) {
      LURAK_RD(Zp); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x35) {
      LURAK_RD(ZpX); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x2D) {
      LURAK_RD(Abs); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x3D) {
      LURAK_RD(AbsX); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x39) {
      LURAK_RD(AbsY); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x21) {
      LURAK_RD(IzX); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x31) {
      LURAK_RD(IzY); r.A &= m; r.NZ = r.A;
    } else if constexpr (Op == 0x49) {  // EOR
      const uint32_t m = Next(r); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x45) {
      LURAK_RD(Zp); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x55) {
      LURAK_RD(ZpX); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x4D) {
      LURAK_RD(Abs); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x5D) {
      LURAK_RD(AbsX); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x59) {
      LURAK_RD(AbsY); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x41) {
      LURAK_RD(IzX); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x51) {
      LURAK_RD(IzY); r.A ^= m; r.NZ = r.A;
    } else if constexpr (Op == 0x69) {  // ADC
      const uint32_t m = Next(r); Adc(r, m);
    } else if constexpr (Op == 0x65) {
      LURAK_RD(Zp); Adc(r, m);
    } else if constexpr (Op == 0x75) {
      LURAK_RD(ZpX); Adc(r, m);
    } else if constexpr (Op == 0x6D) {
      LURAK_RD(Abs); Adc(r, m);
    } else if constexpr (Op == 0x7D) {
      LURAK_RD(AbsX); Adc(r, m);
    } else if constexpr (Op == 0x79) {
      LURAK_RD(AbsY); Adc(r, m);
    } else if constexpr (Op == 0x61) {
      LURAK_RD(IzX); Adc(r, m);
    } else if constexpr (Op == 0x71) {
      LURAK_RD(IzY); Adc(r, m);
    } else if constexpr (Op == 0xE9) {  // SBC
      const uint32_t m = Next(r); Sbc(r, m);
    } else if constexpr (Op == 0xE5) {
      LURAK_RD(Zp); Sbc(r, m);
    } else if constexpr (Op == 0xF5) {
      LURAK_RD(ZpX); Sbc(r, m);
    } else if constexpr (Op == 0xED) {
      LURAK_RD(Abs); Sbc(r, m);
    } else if constexpr (Op == 0xFD) {
      LURAK_RD(AbsX); Sbc(r, m);
    } else if constexpr (Op == 0xF9) {
      LURAK_RD(AbsY); Sbc(r, m);
    } else if constexpr (Op == 0xE1) {
      LURAK_RD(IzX); Sbc(r, m);
    } else if constexpr (Op == 0xF1) {
      LURAK_RD(IzY); Sbc(r, m);
    } else if constexpr (Op == 0xC9) {  // CMP
      const uint32_t m = Next(r); Compare(r, r.A, m);
    } else if constexpr (Op == 0xC5) {
      LURAK_RD(Zp); Compare(r, r.A, m);
    } else if constexpr (Op == 0xD5) {
      LURAK_RD(ZpX); Compare(r, r.A, m);
    } else if constexpr (Op == 0xCD) {
      LURAK_RD(Abs); Compare(r, r.A, m);
    } else if constexpr (Op == 0xDD) {
      LURAK_RD(AbsX); Compare(r, r.A, m);
    } else if constexpr (Op == 0xD9) {
      LURAK_RD(AbsY); Compare(r, r.A, m);
    } else if constexpr (Op == 0xC1) {
      LURAK_RD(IzX); Compare(r, r.A, m);
    } else if constexpr (Op == 0xD1) {
      LURAK_RD(IzY); Compare(r, r.A, m);
    } else if constexpr (Op == 0xE0) {  // CPX, CPY
      const uint32_t m = Next(r); Compare(r, r.X, m);
    } else if constexpr (Op == 0xE4) {
      LURAK_RD(Zp); Compare(r, r.X, m);
    } else if constexpr (Op == 0xEC) {
      LURAK_RD(Abs); Compare(r, r.X, m);
    } else if constexpr (Op == 0xC0) {
      const uint32_t m = Next(r); Compare(r, r.Y, m);
    } else if constexpr (Op == 0xC4) {
      LURAK_RD(Zp); Compare(r, r.Y, m);
    } else if constexpr (Op == 0xCC) {
      LURAK_RD(Abs); Compare(r, r.Y, m);
    } else if constexpr (Op == 0x24) {  // BIT
      LURAK_RD(Zp); Bit(r, m);
    } else if constexpr (Op == 0x2C) {
      LURAK_RD(Abs); Bit(r, m);
    } else if constexpr (Op == 0xA9) {  // LDA
      r.A = Next(r); r.NZ = r.A;
    } else if constexpr (Op == 0xA5) {
      r.A = Read(Zp(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xB5) {
      r.A = Read(ZpX(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xAD) {
      r.A = Read(Abs(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xBD) {
      r.A = Read(AbsX(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xB9) {
      r.A = Read(AbsY(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xA1) {
      r.A = Read(IzX(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xB1) {
      r.A = Read(IzY(r)); r.NZ = r.A;
    } else if constexpr (Op == 0xA2) {  // LDX
      r.X = Next(r); r.NZ = r.X;
    } else if constexpr (Op == 0xA6) {
      r.X = Read(Zp(r)); r.NZ = r.X;
    } else if constexpr (Op == 0xB6) {
      r.X = Read(ZpY(r)); r.NZ = r.X;
    } else if constexpr (Op == 0xAE) {
      r.X = Read(Abs(r)); r.NZ = r.X;
    } else if constexpr (Op == 0xBE) {
      r.X = Read(AbsY(r)); r.NZ = r.X;
    } else if constexpr (Op == 0xA0) {  // LDY
      r.Y = Next(r); r.NZ = r.Y;
    } else if constexpr (Op == 0xA4) {
      r.Y = Read(Zp(r)); r.NZ = r.Y;
    } else if constexpr (Op == 0xB4) {
      r.Y = Read(ZpX(r)); r.NZ = r.Y;
    } else if constexpr (Op == 0xAC) {
      r.Y = Read(Abs(r)); r.NZ = r.Y;
    } else if constexpr (Op == 0xBC) {
      r.Y = Read(AbsX(r)); r.NZ = r.Y;
    } else if constexpr (Op == 0x85) {  // STA, STX, STY
      Write(Zp(r), r.A);
    } else if constexpr (Op == 0x95) {
      Write(ZpX(r), r.A);
    } else if constexpr (Op == 0x8D) {
      Write(Abs(r), r.A);
    } else if constexpr (Op == 0x9D) {
      Write(AbsX(r), r.A);
    } else if constexpr (Op == 0x99) {
      Write(AbsY(r), r.A);
    } else if constexpr (Op == 0x81) {
      Write(IzX(r), r.A);
    } else if constexpr (Op == 0x91) {
      Write(IzY(r), r.A);
    } else if constexpr (Op == 0x86) {
      Write(Zp(r), r.X);
    } else if constexpr (Op == 0x96) {
      Write(ZpY(r), r.X);
    } else if constexpr (Op == 0x8E) {
      Write(Abs(r), r.X);
    } else if constexpr (Op == 0x84) {
      Write(Zp(r), r.Y);
    } else if constexpr (Op == 0x94) {
      Write(ZpX(r), r.Y);
    } else if constexpr (Op == 0x8C) {
      Write(Abs(r), r.Y);
    } else if constexpr (Op == 0xAA) {  // Transfers
      r.X = r.A; r.NZ = r.X;
    } else if constexpr (Op == 0xA8) {
      r.Y = r.A; r.NZ = r.Y;
    } else if constexpr (Op == 0x8A) {
      r.A = r.X; r.NZ = r.A;
    } else if constexpr (Op == 0x98) {
      r.A = r.Y; r.NZ = r.A;
    } else if constexpr (Op == 0xBA) {
      r.X = r.S; r.NZ = r.X;
    } else if constexpr (Op == 0x9A) {
      r.S = r.X;
    } else if constexpr (Op == 0xE8) {  // Increments and decrements
      r.X = (r.X + 1) & 0xFF; r.NZ = r.X;
    } else if constexpr (Op == 0xC8) {
      r.Y = (r.Y + 1) & 0xFF; r.NZ = r.Y;
    } else if constexpr (Op == 0xCA) {
      r.X = (r.X - 1) & 0xFF; r.NZ = r.X;
    } else if constexpr (Op == 0x88) {
      r.Y = (r.Y - 1) & 0xFF; r.NZ = r.Y;
    } else if constexpr (Op == 0xE6) {
      LURAK_RMW(Zp, Inc)
    } else if constexpr (Op == 0xF6) {
      LURAK_RMW(ZpX, Inc)
    } else if constexpr (Op == 0xEE) {
      LURAK_RMW(Abs, Inc)
    } else if constexpr (Op == 0xFE) {
      LURAK_RMW(AbsX, Inc)
    } else if constexpr (Op == 0xC6) {
      LURAK_RMW(Zp, Dec)
    } else if constexpr (Op == 0xD6) {
      LURAK_RMW(ZpX, Dec)
    } else if constexpr (Op == 0xCE) {
      LURAK_RMW(Abs, Dec)
    } else if constexpr (Op == 0xDE) {
      LURAK_RMW(AbsX, Dec)
    } else if constexpr (Op == 0x0A) {  // Shifts and rotates
      r.A = Asl(r, r.A);
    } else if constexpr (Op == 0x06) {
      LURAK_RMW(Zp, Asl)
    } else if constexpr (Op == 0x16) {
      LURAK_RMW(ZpX, Asl)
    } else if constexpr (Op == 0x0E) {
      LURAK_RMW(Abs, Asl)
    } else if constexpr (Op == 0x1E) {
      LURAK_RMW(AbsX, Asl)
    } else if constexpr (Op == 0x4A) {
      r.A = Lsr(r, r.A);
    } else if constexpr (Op == 0x46) {
      LURAK_RMW(Zp, Lsr)
    } else if constexpr (Op == 0x56) {
      LURAK_RMW(ZpX, Lsr)
    } else if constexpr (Op == 0x4E) {
      LURAK_RMW(Abs, Lsr)
    } else if constexpr (Op == 0x5E) {
      LURAK_RMW(AbsX, Lsr)
    } else if constexpr (Op == 0x2A) {
      r.A = Rol(r, r.A);
    } else if constexpr (Op == 0x26) {
      LURAK_RMW(Zp, Rol)
    } else if constexpr (Op == 0x36) {
      LURAK_RMW(ZpX, Rol)
    } else if constexpr (Op == 0x2E) {
      LURAK_RMW(Abs, Rol)
    } else if constexpr (Op == 0x3E) {
      LURAK_RMW(AbsX, Rol)
    } else if constexpr (Op == 0x6A) {
      r.A = Ror(r, r.A);
    } else if constexpr (Op == 0x66) {
      LURAK_RMW(Zp, Ror)
    } else if constexpr (Op == 0x76) {
      LURAK_RMW(ZpX, Ror)
    } else if constexpr (Op == 0x6E) {
      LURAK_RMW(Abs, Ror)
    } else if constexpr (Op == 0x7E) {
      LURAK_RMW(AbsX, Ror)
    } else if constexpr (Op == 0x10) {  // Branches
      Branch(r, !Negative(r));
    } else if constexpr (Op == 0x30) {
      Branch(r, Negative(r));
    } else if constexpr (Op == 0x50) {
      Branch(r, (r.P & FlagV) == 0);
    } else if constexpr (Op == 0x70) {
      Branch(r, (r.P & FlagV) != 0);
    } else if constexpr (Op == 0x90) {
      Branch(r, r.C == 0);
    } else if constexpr (Op == 0xB0) {
      Branch(r, r.C != 0);
    } else if constexpr (Op == 0xD0) {
      Branch(r, !Zero(r));
    } else if constexpr (Op == 0xF0) {
      Branch(r, Zero(r));
    } else if constexpr (Op == 0x4C) {  // Jumps, subroutines, returns
      r.PC = Abs(r);
    } else if constexpr (Op == 0x6C) {
      const uint32_t q = Abs(r);
      const uint32_t lo = Read(q);
      const uint32_t hi = Read(q + 1);
      r.PC = lo | (hi << 8);
    } else if constexpr (Op == 0x20) {
      // The high target byte is fetched without advancing PC, so the
      // pushed address is that of the JSR's last byte.
      const uint32_t lo = Next(r);
      const uint32_t hi = Fetch(r.PC);
      Push(r, (r.PC >> 8) & 0xFF);
      Push(r, r.PC & 0xFF);
      r.PC = lo | (hi << 8);
    } else if constexpr (Op == 0x60) {
      const uint32_t lo = Pull(r);
      const uint32_t hi = Pull(r);
      r.PC = (lo | (hi << 8)) + 1;
    } else if constexpr (Op == 0x40) {
      UnpackP(r, Pull(r) | Flag5);
      const uint32_t lo = Pull(r);
      const uint32_t hi = Pull(r);
      r.PC = lo | (hi << 8);
    } else if constexpr (Op == 0x00) {
      r.PC += 1;
      Push(r, (r.PC >> 8) & 0xFF);
      Push(r, r.PC & 0xFF);
      Push(r, PackP(r) | FlagB);
      r.P = (r.P & ~uint32_t{FlagD}) | FlagI;
      const uint32_t lo = Read(0xFFFE);
      const uint32_t hi = Read(0xFFFF);
      r.PC = lo | (hi << 8);
    } else if constexpr (Op == 0x48) {  // Stack
      Push(r, r.A);
    } else if constexpr (Op == 0x08) {
      Push(r, PackP(r));
    } else if constexpr (Op == 0x68) {
      r.A = Pull(r); r.NZ = r.A;
    } else if constexpr (Op == 0x28) {
      const uint32_t v = Pull(r);
      if (s.PendingInt != 0 && (r.P & FlagI) && !(v & FlagI)) ArmDelay(s, r);
      UnpackP(r, v | Flag5);
    } else if constexpr (Op == 0x18) {  // Flags
      r.C = 0;
    } else if constexpr (Op == 0x38) {
      r.C = 1;
    } else if constexpr (Op == 0xD8) {
      r.P &= ~uint32_t{FlagD};
    } else if constexpr (Op == 0xF8) {
      r.P |= FlagD;
    } else if constexpr (Op == 0xB8) {
      r.P &= ~uint32_t{FlagV};
    } else if constexpr (Op == 0x78) {
      r.P |= FlagI;
    } else if constexpr (Op == 0x58) {
        if (s.PendingInt != 0 && (r.P & FlagI)) ArmDelay(s, r);
        r.P &= ~uint32_t{FlagI};
    } else {
      // NOP (0xEA) and every opcode outside the published set: nothing
      // beyond the opcode fetch and the charge, no operand bytes.
    }
#undef LURAK_RD
#undef LURAK_RMW
  }

  // Steps 5 to 8 of the run loop, on the record (the registers have been
  // written back). Returns true when the run ends with ReqStop.
  [[gnu::noinline]] static bool EndOfBudget(CpuState& s) {
    uint8_t request;
    if (s.CliPending != 0) {
      // The delay after CLI/PLP is over: the budget continues as if it had
      // never been set to 1. A loaded record may carry any SavedBudget, so
      // the sum is formed wide and kept in a range that later charges cannot
      // overflow. It is also held to one slice: a real delay always leaves
      // less than Period, and a hostile snapshot must not keep the machine
      // from its next slice end (where Stop is heard) for billions of cycles.
      request = s.PendingInt;
      int64_t restored = int64_t{s.Budget} + s.SavedBudget - 1;
      if (restored < INT32_MIN / 2) restored = INT32_MIN / 2;
      if (restored > INT32_MAX) restored = INT32_MAX;
      if (restored > s.Period && s.Period > 0) restored = s.Period;
      if constexpr (WatchesBudget<Bus>) Bus::BudgetJump(s.Budget, static_cast<int32_t>(restored));
      s.Budget = static_cast<int32_t>(restored);
      s.CliPending = 0;
    } else {
      // The end of a slice. The hook may replace the whole record; the
      // refill replaces whatever Budget holds.
      request = Bus::SliceHook();
      s.Budget = s.Period;
    }
    if (request == ReqStop) return true;
    if (request != ReqNone) CpuInterrupt<Bus>(s, request);
    return false;
  }

  // Does the opcode call any hook after its own fetch? Only those that do
  // need the charge in the record right away; for the others it lands there
  // with the next store (at the latest when the record is written back).
  static constexpr bool CallsHooks(unsigned op) {
    const unsigned low = op & 0x0F;
    if (op == 0x08 || op == 0x28 || op == 0x48 || op == 0x68) return true;  // stack
    if (low == 0x8 || low == 0xA) return false;  // implied and accumulator
    if (low == 0x2) return op == 0xA2;
    if (low == 0x3 || low == 0x7 || low == 0xB || low == 0xF) return false;
    switch (op) {
      case 0x04: case 0x14: case 0x34: case 0x44: case 0x54: case 0x64: case 0x74:
      case 0xD4: case 0xF4: case 0x0C: case 0x1C: case 0x3C: case 0x5C: case 0x7C:
      case 0x9C: case 0xDC: case 0xFC: case 0x80: case 0x89: case 0x9E:
        return false;  // no-operations
      default:
        return true;
    }
  }

  // Steps 2 and 3 for one opcode, after its fetch: the charge, visible in
  // the record to every hook the instruction calls, then the instruction.
  template <unsigned Op>
  LURAK_CPU_INLINE static void Instruction(CpuState& s, Regs& r) {
    r.Budget -= Cycles[Op];
    if constexpr (CallsHooks(Op)) s.Budget = r.Budget;
    Exec<Op>(s, r);
  }
};

// X(n) for every opcode value n, for building the dispatch and tables.
#define LURAK_OPS16(X, h)                                                                  \
  X(h##0) X(h##1) X(h##2) X(h##3) X(h##4) X(h##5) X(h##6) X(h##7) X(h##8) X(h##9) X(h##A) \
      X(h##B) X(h##C) X(h##D) X(h##E) X(h##F)
#define LURAK_ALL_OPS(X)                                                                  \
  LURAK_OPS16(X, 0x0) LURAK_OPS16(X, 0x1) LURAK_OPS16(X, 0x2) LURAK_OPS16(X, 0x3)         \
  LURAK_OPS16(X, 0x4) LURAK_OPS16(X, 0x5) LURAK_OPS16(X, 0x6) LURAK_OPS16(X, 0x7)         \
  LURAK_OPS16(X, 0x8) LURAK_OPS16(X, 0x9) LURAK_OPS16(X, 0xA) LURAK_OPS16(X, 0xB)         \
  LURAK_OPS16(X, 0xC) LURAK_OPS16(X, 0xD) LURAK_OPS16(X, 0xE) LURAK_OPS16(X, 0xF)

}  // namespace cpu_detail

template <CpuBus Bus>
void CpuReset(CpuState& s) {
  s.Y = 0;
  s.X = 0;
  s.A = 0;
  s.P = Flag5 | FlagZ;
  s.S = 0xFF;
  const uint8_t lo = Bus::BusRead(0xFFFC);
  const uint8_t hi = Bus::BusRead(0xFFFD);
  s.PC = static_cast<uint16_t>(lo | (hi << 8));
  s.Budget = s.Period;
  s.PendingInt = ReqNone;
  s.CliPending = 0;
}

template <CpuBus Bus>
void CpuInterrupt(CpuState& s, uint8_t request) {
  if (request != ReqNmi && !(request == ReqIrq && !(s.P & FlagI))) return;
  s.Budget -= 7;
  auto push = [&s](uint32_t v) {
    Bus::BusWrite(static_cast<uint16_t>(0x100 | s.S), static_cast<uint8_t>(v));
    s.S = static_cast<uint8_t>(s.S - 1);
  };
  push(s.PC >> 8);
  push(s.PC & 0xFF);
  push(s.P & ~FlagB & 0xFF);
  s.P = static_cast<uint8_t>(s.P & ~FlagD);
  uint16_t vector = 0xFFFA;
  if (request == ReqIrq) {
    s.P = static_cast<uint8_t>(s.P | FlagI);
    vector = 0xFFFE;
  }
  const uint8_t lo = Bus::BusRead(vector);
  const uint8_t hi = Bus::BusRead(static_cast<uint16_t>(vector + 1));
  s.PC = static_cast<uint16_t>(lo | (hi << 8));
}

template <CpuBus Bus>
bool CpuStep(CpuState& s) {
  using C = cpu_detail::Core<Bus>;
  cpu_detail::Regs r = cpu_detail::Load(s);
  switch (C::Next(r)) {
#define LURAK_STEP_CASE(n)           \
  case n:                            \
    C::template Instruction<n>(s, r); \
    break;
    LURAK_ALL_OPS(LURAK_STEP_CASE)
#undef LURAK_STEP_CASE
  }
  cpu_detail::Store(s, r);
  if (s.Budget > 0) return false;
  return C::EndOfBudget(s);
}

template <CpuBus Bus>
uint16_t CpuRun(CpuState& s) {
  using C = cpu_detail::Core<Bus>;
  // Threaded dispatch: every opcode's code ends in its own budget test,
  // fetch and indirect jump, which the host's branch predictor learns per
  // opcode.
#define LURAK_RUN_LABEL(n) &&op_##n,
  static const void* const dispatch[256] = {LURAK_ALL_OPS(LURAK_RUN_LABEL)};
#undef LURAK_RUN_LABEL
  cpu_detail::Regs r = cpu_detail::Load(s);
  uint32_t op;

fetch:
  op = C::Next(r);
  goto* dispatch[op];

#define LURAK_RUN_OP(n)                      \
  op_##n : C::template Instruction<n>(s, r); \
  if (r.Budget <= 0) goto end_of_budget;     \
  op = C::Next(r);                           \
  goto* dispatch[op];
  LURAK_ALL_OPS(LURAK_RUN_OP)
#undef LURAK_RUN_OP

end_of_budget:
  cpu_detail::Store(s, r);
  if (C::EndOfBudget(s)) return s.PC;
  // The hook may have replaced the record (a reset, a loaded snapshot).
  r = cpu_detail::Load(s);
  goto fetch;
}

#undef LURAK_CPU_INLINE

}  // namespace lurak
