// SPDX-License-Identifier: MIT
// The 6502 core's code: reset, interrupt entry, the run loop and every
// opcode, each made from its entry in OpTable. Included by Cpu6502.h;
// everything is a template over the bus type so that the four hooks compile
// into the instruction code.
//
// Inside CpuRun the registers live in locals (a Regs value the compiler keeps
// in machine registers). N and Z are kept as the last result byte and C as
// 0 or 1, which saves the flag table lookup on almost every instruction; the
// real status byte is put together whenever the record is written back
// (before the slice hook) and for PHP, BRK and the interrupt entry. A device
// behind the bus may read Budget during the instruction (the speaker, for
// the cycle of its write): Budget is stored into the record right before
// each access the bus says is timed, or, for a bus that does not say, right
// after the opcode's charge whenever the instruction goes on to call a hook.
// Everything is written back before
// the slice hook and read again after it, since handlers inside the hook may
// replace the whole record.
#pragma once

#include <cstdint>

#include "cpu/Cpu6502.h"
#include "cpu/Cpu6502Ops.h"

namespace lurak {
namespace cpu_detail {

#define LURAK_CPU_INLINE [[gnu::always_inline]] inline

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
  // The record the registers came from, for the timed accesses' Budget.
  CpuState* state;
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

LURAK_CPU_INLINE Regs Load(CpuState& s) {
  Regs r;
  r.A = s.A;
  r.X = s.X;
  r.Y = s.Y;
  r.S = s.S;
  r.PC = s.PC;
  r.Budget = s.Budget;
  UnpackP(r, s.P);
  r.state = &s;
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
  LURAK_CPU_INLINE static uint32_t Read(Regs& r, uint32_t a) {
    if constexpr (TimesAccesses<Bus>) {
      if (Bus::TimedRead(static_cast<uint16_t>(a))) r.state->Budget = r.Budget;
    }
    return Bus::BusRead(static_cast<uint16_t>(a));
  }
  LURAK_CPU_INLINE static void Write(Regs& r, uint32_t a, uint32_t v) {
    if constexpr (TimesAccesses<Bus>) {
      if (Bus::TimedWrite(static_cast<uint16_t>(a))) r.state->Budget = r.Budget;
    }
    Bus::BusWrite(static_cast<uint16_t>(a), static_cast<uint8_t>(v));
  }
  // The next byte of the instruction stream.
  LURAK_CPU_INLINE static uint32_t Next(Regs& r) {
    uint32_t v = Fetch(r.PC);
    r.PC += 1;
    return v;
  }
  LURAK_CPU_INLINE static void Push(Regs& r, uint32_t v) {
    Write(r, 0x100 | r.S, v);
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

  // ---- one opcode, from its table entry ---------------------------------
  // The effective address of a mode that has one.
  template <AddrMode M>
  LURAK_CPU_INLINE static uint32_t Address(Regs& r) {
    if constexpr (M == AddrMode::Zp) {
      return Zp(r);
    } else if constexpr (M == AddrMode::ZpX) {
      return ZpX(r);
    } else if constexpr (M == AddrMode::ZpY) {
      return ZpY(r);
    } else if constexpr (M == AddrMode::Abs) {
      return Abs(r);
    } else if constexpr (M == AddrMode::AbsX) {
      return AbsX(r);
    } else if constexpr (M == AddrMode::AbsY) {
      return AbsY(r);
    } else if constexpr (M == AddrMode::IzX) {
      return IzX(r);
    } else {
      static_assert(M == AddrMode::IzY, "a mode without an effective address");
      return IzY(r);
    }
  }

  // The operand of a reading instruction: the next byte in immediate mode,
  // otherwise one BusRead at the effective address.
  template <AddrMode M>
  LURAK_CPU_INLINE static uint32_t Operand(Regs& r) {
    if constexpr (M == AddrMode::Imm) {
      return Next(r);
    } else {
      return Read(r, Address<M>(r));
    }
  }

  // A shift, rotate, increment or decrement: of A in accumulator mode,
  // otherwise one BusRead and one BusWrite of the result at the address.
  template <AddrMode M, uint32_t (*F)(Regs&, uint32_t)>
  LURAK_CPU_INLINE static void Modify(Regs& r) {
    if constexpr (M == AddrMode::Acc) {
      r.A = F(r, r.A);
    } else {
      const uint32_t ea = Address<M>(r);
      const uint32_t v = Read(r, ea);
      Write(r, ea, F(r, v));
    }
  }

  // What the opcode does after its fetch and its charge. Code is a
  // constant: each instantiation is that one opcode's code, put together
  // from its operation and its mode.
  template <unsigned Code>
  LURAK_CPU_INLINE static void Exec(CpuState& s, Regs& r) {
    using O = Operation;
    constexpr O op = OpTable[Code].Op;
    constexpr AddrMode mode = OpTable[Code].Mode;
    if constexpr (op == O::Ora) {
      r.A |= Operand<mode>(r);
      r.NZ = r.A;
    } else if constexpr (op == O::And) {
      r.A &= Operand<mode>(r);
      r.NZ = r.A;
    } else if constexpr (op == O::Eor) {
      r.A ^= Operand<mode>(r);
      r.NZ = r.A;
    } else if constexpr (op == O::Adc) {
      Adc(r, Operand<mode>(r));
    } else if constexpr (op == O::Sbc) {
      Sbc(r, Operand<mode>(r));
    } else if constexpr (op == O::Cmp) {
      Compare(r, r.A, Operand<mode>(r));
    } else if constexpr (op == O::Cpx) {
      Compare(r, r.X, Operand<mode>(r));
    } else if constexpr (op == O::Cpy) {
      Compare(r, r.Y, Operand<mode>(r));
    } else if constexpr (op == O::Bit) {
      Bit(r, Operand<mode>(r));
    } else if constexpr (op == O::Lda) {
      r.A = Operand<mode>(r);
      r.NZ = r.A;
    } else if constexpr (op == O::Ldx) {
      r.X = Operand<mode>(r);
      r.NZ = r.X;
    } else if constexpr (op == O::Ldy) {
      r.Y = Operand<mode>(r);
      r.NZ = r.Y;
    } else if constexpr (op == O::Sta) {
      Write(r, Address<mode>(r), r.A);
    } else if constexpr (op == O::Stx) {
      Write(r, Address<mode>(r), r.X);
    } else if constexpr (op == O::Sty) {
      Write(r, Address<mode>(r), r.Y);
    } else if constexpr (op == O::Tax) {
      r.X = r.A;
      r.NZ = r.X;
    } else if constexpr (op == O::Tay) {
      r.Y = r.A;
      r.NZ = r.Y;
    } else if constexpr (op == O::Txa) {
      r.A = r.X;
      r.NZ = r.A;
    } else if constexpr (op == O::Tya) {
      r.A = r.Y;
      r.NZ = r.A;
    } else if constexpr (op == O::Tsx) {
      r.X = r.S;
      r.NZ = r.X;
    } else if constexpr (op == O::Txs) {
      r.S = r.X;
    } else if constexpr (op == O::Inx) {
      r.X = (r.X + 1) & 0xFF;
      r.NZ = r.X;
    } else if constexpr (op == O::Iny) {
      r.Y = (r.Y + 1) & 0xFF;
      r.NZ = r.Y;
    } else if constexpr (op == O::Dex) {
      r.X = (r.X - 1) & 0xFF;
      r.NZ = r.X;
    } else if constexpr (op == O::Dey) {
      r.Y = (r.Y - 1) & 0xFF;
      r.NZ = r.Y;
    } else if constexpr (op == O::Inc) {
      Modify<mode, Inc>(r);
    } else if constexpr (op == O::Dec) {
      Modify<mode, Dec>(r);
    } else if constexpr (op == O::Asl) {
      Modify<mode, Asl>(r);
    } else if constexpr (op == O::Lsr) {
      Modify<mode, Lsr>(r);
    } else if constexpr (op == O::Rol) {
      Modify<mode, Rol>(r);
    } else if constexpr (op == O::Ror) {
      Modify<mode, Ror>(r);
    } else if constexpr (op == O::Bpl) {
      Branch(r, !Negative(r));
    } else if constexpr (op == O::Bmi) {
      Branch(r, Negative(r));
    } else if constexpr (op == O::Bvc) {
      Branch(r, (r.P & FlagV) == 0);
    } else if constexpr (op == O::Bvs) {
      Branch(r, (r.P & FlagV) != 0);
    } else if constexpr (op == O::Bcc) {
      Branch(r, r.C == 0);
    } else if constexpr (op == O::Bcs) {
      Branch(r, r.C != 0);
    } else if constexpr (op == O::Bne) {
      Branch(r, !Zero(r));
    } else if constexpr (op == O::Beq) {
      Branch(r, Zero(r));
    } else if constexpr (op == O::Jmp && mode == AddrMode::Abs) {
      r.PC = Abs(r);
    } else if constexpr (op == O::Jmp) {
      static_assert(mode == AddrMode::Ind);
      const uint32_t q = Abs(r);
      const uint32_t lo = Read(r, q);
      const uint32_t hi = Read(r, q + 1);
      r.PC = lo | (hi << 8);
    } else if constexpr (op == O::Jsr) {
      // The high target byte is fetched without advancing PC, so the
      // pushed address is that of the JSR's last byte.
      const uint32_t lo = Next(r);
      const uint32_t hi = Fetch(r.PC);
      Push(r, (r.PC >> 8) & 0xFF);
      Push(r, r.PC & 0xFF);
      r.PC = lo | (hi << 8);
    } else if constexpr (op == O::Rts) {
      const uint32_t lo = Pull(r);
      const uint32_t hi = Pull(r);
      r.PC = (lo | (hi << 8)) + 1;
    } else if constexpr (op == O::Rti) {
      UnpackP(r, Pull(r) | Flag5);
      const uint32_t lo = Pull(r);
      const uint32_t hi = Pull(r);
      r.PC = lo | (hi << 8);
    } else if constexpr (op == O::Brk) {
      r.PC += 1;
      Push(r, (r.PC >> 8) & 0xFF);
      Push(r, r.PC & 0xFF);
      Push(r, PackP(r) | FlagB);
      r.P = (r.P & ~uint32_t{FlagD}) | FlagI;
      const uint32_t lo = Read(r, 0xFFFE);
      const uint32_t hi = Read(r, 0xFFFF);
      r.PC = lo | (hi << 8);
    } else if constexpr (op == O::Pha) {
      Push(r, r.A);
    } else if constexpr (op == O::Php) {
      Push(r, PackP(r));
    } else if constexpr (op == O::Pla) {
      r.A = Pull(r);
      r.NZ = r.A;
    } else if constexpr (op == O::Plp) {
      const uint32_t v = Pull(r);
      if (s.PendingInt != 0 && (r.P & FlagI) && !(v & FlagI)) ArmDelay(s, r);
      UnpackP(r, v | Flag5);
    } else if constexpr (op == O::Clc) {
      r.C = 0;
    } else if constexpr (op == O::Sec) {
      r.C = 1;
    } else if constexpr (op == O::Cld) {
      r.P &= ~uint32_t{FlagD};
    } else if constexpr (op == O::Sed) {
      r.P |= FlagD;
    } else if constexpr (op == O::Clv) {
      r.P &= ~uint32_t{FlagV};
    } else if constexpr (op == O::Sei) {
      r.P |= FlagI;
    } else if constexpr (op == O::Cli) {
      if (s.PendingInt != 0 && (r.P & FlagI)) ArmDelay(s, r);
      r.P &= ~uint32_t{FlagI};
    } else {
      // NOP and every opcode outside the published set: nothing beyond the
      // opcode fetch and the charge, no operand bytes.
      static_assert(op == O::Nop || op == O::Undefined);
      static_assert(mode == AddrMode::Imp);
    }
  }

  // The budget is used up after an instruction and the registers are
  // written back: either the one instruction after an arming CLI/PLP has
  // run and the waiting request comes due, or the slice ends and the slice
  // hook answers; the request is delivered, and true ends the run.
  [[gnu::noinline]] static bool EndOfBudget(CpuState& s) {
    if (s.CliPending != 0) {
      // The delay after CLI/PLP is over: the budget continues as if it had
      // never been set to 1. A loaded record may carry any SavedBudget, so
      // the sum is formed wide and kept in a range that later charges cannot
      // overflow. It is also held to one slice: a real delay always leaves
      // less than Period, and a hostile snapshot must not keep the machine
      // from its next slice end (where Stop is heard) for billions of cycles.
      int64_t restored = int64_t{s.Budget} + s.SavedBudget - 1;
      if (restored < INT32_MIN / 2) restored = INT32_MIN / 2;
      if (restored > INT32_MAX) restored = INT32_MAX;
      if (restored > s.Period && s.Period > 0) restored = s.Period;
      if constexpr (WatchesBudget<Bus>) Bus::BudgetJump(s.Budget, static_cast<int32_t>(restored));
      s.Budget = static_cast<int32_t>(restored);
      s.CliPending = 0;
      if (Deliver(s, s.PendingInt)) return true;
      // A delay whose restored budget is spent lets one more instruction
      // run before the slice ends. When that instruction arms the delay
      // again (an IRQ handler that starts with CLI while the request waits
      // for ever), the slice end would never come and Stop never be heard.
      // A CLI or PLP that began inside the slice saved at least 1 - 4; a
      // lower saved budget means the slice end was already due when it
      // began, so the slice ends now, after its request.
      if (s.SavedBudget >= 1 - int32_t{OpTable[0x28].Cycles}) return false;
    }
    // The end of a slice. The hook may replace the whole record; the
    // refill replaces whatever Budget holds.
    const uint8_t request = Bus::SliceHook();
    s.Budget = s.Period;
    return Deliver(s, request);
  }

  // A ReqStop ends the run (true); any other request but ReqNone goes to
  // the interrupt entry, which takes IRQ and NMI and ignores the rest.
  static bool Deliver(CpuState& s, uint8_t request) {
    if (request == ReqStop) return true;
    if (request != ReqNone) CpuInterrupt<Bus>(s, request);
    return false;
  }

  // One opcode after its fetch: the charge, then the instruction. The
  // charge goes into the record at once when the instruction calls a hook,
  // so that every hook sees it; otherwise it lands there with the next
  // store (at the latest when the record is written back).
  template <unsigned Code>
  LURAK_CPU_INLINE static void Instruction(CpuState& s, Regs& r) {
    r.Budget -= OpTable[Code].Cycles;
    if constexpr (CallsHooks(OpTable[Code]) && !TimesAccesses<Bus>) s.Budget = r.Budget;
    Exec<Code>(s, r);
  }
};

// X(n) for every opcode value n, for building the dispatch and tables. Laid
// out by hand: clang-format moves these lines again on every run.
// clang-format off
#define LURAK_OPS16(X, h) \
  X(h##0) X(h##1) X(h##2) X(h##3) X(h##4) X(h##5) X(h##6) X(h##7) \
  X(h##8) X(h##9) X(h##A) X(h##B) X(h##C) X(h##D) X(h##E) X(h##F)
#define LURAK_ALL_OPS(X) \
  LURAK_OPS16(X, 0x0) LURAK_OPS16(X, 0x1) LURAK_OPS16(X, 0x2) LURAK_OPS16(X, 0x3) \
  LURAK_OPS16(X, 0x4) LURAK_OPS16(X, 0x5) LURAK_OPS16(X, 0x6) LURAK_OPS16(X, 0x7) \
  LURAK_OPS16(X, 0x8) LURAK_OPS16(X, 0x9) LURAK_OPS16(X, 0xA) LURAK_OPS16(X, 0xB) \
  LURAK_OPS16(X, 0xC) LURAK_OPS16(X, 0xD) LURAK_OPS16(X, 0xE) LURAK_OPS16(X, 0xF)
// clang-format on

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
#define LURAK_STEP_CASE(n) \
  case n: C::template Instruction<n>(s, r); break;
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
