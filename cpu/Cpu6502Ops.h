// SPDX-License-Identifier: MIT
// The 6502's rules, one entry per opcode value: the operation, the
// addressing mode and the cycles charged. The core's code for each opcode,
// CycleTable and which opcodes call a hook during the instruction are all
// made from this table, so they cannot disagree; a disassembler can take
// mnemonic, mode and length from it too. Everything here is constexpr.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lurak {

// The operations of the published NMOS 6502 set, by mnemonic, and one for
// the opcode values outside it.
enum class Operation : uint8_t {
  Adc,
  And,
  Asl,
  Bcc,
  Bcs,
  Beq,
  Bit,
  Bmi,
  Bne,
  Bpl,
  Brk,
  Bvc,
  Bvs,
  Clc,
  Cld,
  Cli,
  Clv,
  Cmp,
  Cpx,
  Cpy,
  Dec,
  Dex,
  Dey,
  Eor,
  Inc,
  Inx,
  Iny,
  Jmp,
  Jsr,
  Lda,
  Ldx,
  Ldy,
  Lsr,
  Nop,
  Ora,
  Pha,
  Php,
  Pla,
  Plp,
  Rol,
  Ror,
  Rti,
  Rts,
  Sbc,
  Sec,
  Sed,
  Sei,
  Sta,
  Stx,
  Sty,
  Tax,
  Tay,
  Tsx,
  Txa,
  Txs,
  Tya,
  Undefined,  // executes as a one-byte no-operation, like NOP
};

enum class AddrMode : uint8_t {
  Imp,   // implied: no operand bytes (also every undefined opcode)
  Acc,   // accumulator: ASL A, LSR A, ROL A, ROR A
  Imm,   // immediate: #nn
  Zp,    // zero page: nn
  ZpX,   // zero page,X: nn,X
  ZpY,   // zero page,Y: nn,Y
  Abs,   // absolute: nnnn (also JSR)
  AbsX,  // absolute,X: nnnn,X
  AbsY,  // absolute,Y: nnnn,Y
  IzX,   // (zero page,X): (nn,X)
  IzY,   // (zero page),Y: (nn),Y
  Rel,   // relative: the branches' offset byte
  Ind,   // indirect: (nnnn), JMP only
};

struct OpInfo {
  Operation Op;
  AddrMode Mode;
  // Charged for every execution, including the undefined opcodes; a taken
  // branch costs one more, and a page crossing nothing extra.
  uint8_t Cycles;
};

constexpr std::string_view Mnemonic(Operation op) {
  switch (op) {
    case Operation::Adc: return "ADC";
    case Operation::And: return "AND";
    case Operation::Asl: return "ASL";
    case Operation::Bcc: return "BCC";
    case Operation::Bcs: return "BCS";
    case Operation::Beq: return "BEQ";
    case Operation::Bit: return "BIT";
    case Operation::Bmi: return "BMI";
    case Operation::Bne: return "BNE";
    case Operation::Bpl: return "BPL";
    case Operation::Brk: return "BRK";
    case Operation::Bvc: return "BVC";
    case Operation::Bvs: return "BVS";
    case Operation::Clc: return "CLC";
    case Operation::Cld: return "CLD";
    case Operation::Cli: return "CLI";
    case Operation::Clv: return "CLV";
    case Operation::Cmp: return "CMP";
    case Operation::Cpx: return "CPX";
    case Operation::Cpy: return "CPY";
    case Operation::Dec: return "DEC";
    case Operation::Dex: return "DEX";
    case Operation::Dey: return "DEY";
    case Operation::Eor: return "EOR";
    case Operation::Inc: return "INC";
    case Operation::Inx: return "INX";
    case Operation::Iny: return "INY";
    case Operation::Jmp: return "JMP";
    case Operation::Jsr: return "JSR";
    case Operation::Lda: return "LDA";
    case Operation::Ldx: return "LDX";
    case Operation::Ldy: return "LDY";
    case Operation::Lsr: return "LSR";
    case Operation::Nop: return "NOP";
    case Operation::Ora: return "ORA";
    case Operation::Pha: return "PHA";
    case Operation::Php: return "PHP";
    case Operation::Pla: return "PLA";
    case Operation::Plp: return "PLP";
    case Operation::Rol: return "ROL";
    case Operation::Ror: return "ROR";
    case Operation::Rti: return "RTI";
    case Operation::Rts: return "RTS";
    case Operation::Sbc: return "SBC";
    case Operation::Sec: return "SEC";
    case Operation::Sed: return "SED";
    case Operation::Sei: return "SEI";
    case Operation::Sta: return "STA";
    case Operation::Stx: return "STX";
    case Operation::Sty: return "STY";
    case Operation::Tax: return "TAX";
    case Operation::Tay: return "TAY";
    case Operation::Tsx: return "TSX";
    case Operation::Txa: return "TXA";
    case Operation::Txs: return "TXS";
    case Operation::Tya: return "TYA";
    case Operation::Undefined: return "???";
  }
  return "???";
}

// Bytes of the instruction, opcode included. BRK counts as one although
// it steps over the byte after it.
constexpr unsigned InstructionLength(AddrMode mode) {
  switch (mode) {
    case AddrMode::Imp:
    case AddrMode::Acc: return 1;
    case AddrMode::Abs:
    case AddrMode::AbsX:
    case AddrMode::AbsY:
    case AddrMode::Ind: return 3;
    case AddrMode::Imm:
    case AddrMode::Zp:
    case AddrMode::ZpX:
    case AddrMode::ZpY:
    case AddrMode::IzX:
    case AddrMode::IzY:
    case AddrMode::Rel: return 2;
  }
  return 1;
}

// Does the instruction call a hook after its opcode fetch (a branch: when
// taken)? Every mode with operand bytes fetches them; without operand bytes
// only the stack's instructions reach the bus.
constexpr bool CallsHooks(OpInfo info) {
  switch (info.Mode) {
    case AddrMode::Imp: break;
    case AddrMode::Acc: return false;
    default: return true;
  }
  switch (info.Op) {
    case Operation::Brk:
    case Operation::Rti:
    case Operation::Rts:
    case Operation::Pha:
    case Operation::Php:
    case Operation::Pla:
    case Operation::Plp: return true;
    default: return false;
  }
}

// Indexed by the opcode; four opcodes to a line, the first one's value in
// the comment.
// clang-format off
inline constexpr std::array<OpInfo, 256> OpTable = [] {
  using enum Operation;
  using enum AddrMode;
  return std::array<OpInfo, 256>{{
    /* 00 */ {Brk, Imp, 7},        {Ora, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 04 */ {Undefined, Imp, 3},  {Ora, Zp, 3},         {Asl, Zp, 5},         {Undefined, Imp, 5},
    /* 08 */ {Php, Imp, 3},        {Ora, Imm, 2},        {Asl, Acc, 2},        {Undefined, Imp, 2},
    /* 0C */ {Undefined, Imp, 4},  {Ora, Abs, 4},        {Asl, Abs, 6},        {Undefined, Imp, 6},
    /* 10 */ {Bpl, Rel, 2},        {Ora, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 14 */ {Undefined, Imp, 4},  {Ora, ZpX, 4},        {Asl, ZpX, 6},        {Undefined, Imp, 6},
    /* 18 */ {Clc, Imp, 2},        {Ora, AbsY, 4},       {Undefined, Imp, 2},  {Undefined, Imp, 7},
    /* 1C */ {Undefined, Imp, 5},  {Ora, AbsX, 5},       {Asl, AbsX, 7},       {Undefined, Imp, 7},
    /* 20 */ {Jsr, Abs, 6},        {And, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 24 */ {Bit, Zp, 3},         {And, Zp, 3},         {Rol, Zp, 5},         {Undefined, Imp, 5},
    /* 28 */ {Plp, Imp, 4},        {And, Imm, 2},        {Rol, Acc, 2},        {Undefined, Imp, 2},
    /* 2C */ {Bit, Abs, 4},        {And, Abs, 4},        {Rol, Abs, 6},        {Undefined, Imp, 6},
    /* 30 */ {Bmi, Rel, 2},        {And, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 34 */ {Undefined, Imp, 4},  {And, ZpX, 4},        {Rol, ZpX, 6},        {Undefined, Imp, 6},
    /* 38 */ {Sec, Imp, 2},        {And, AbsY, 4},       {Undefined, Imp, 2},  {Undefined, Imp, 7},
    /* 3C */ {Undefined, Imp, 5},  {And, AbsX, 5},       {Rol, AbsX, 7},       {Undefined, Imp, 7},
    /* 40 */ {Rti, Imp, 6},        {Eor, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 44 */ {Undefined, Imp, 3},  {Eor, Zp, 3},         {Lsr, Zp, 5},         {Undefined, Imp, 5},
    /* 48 */ {Pha, Imp, 3},        {Eor, Imm, 2},        {Lsr, Acc, 2},        {Undefined, Imp, 2},
    /* 4C */ {Jmp, Abs, 3},        {Eor, Abs, 4},        {Lsr, Abs, 6},        {Undefined, Imp, 6},
    /* 50 */ {Bvc, Rel, 2},        {Eor, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 54 */ {Undefined, Imp, 4},  {Eor, ZpX, 4},        {Lsr, ZpX, 6},        {Undefined, Imp, 6},
    /* 58 */ {Cli, Imp, 2},        {Eor, AbsY, 4},       {Undefined, Imp, 2},  {Undefined, Imp, 7},
    /* 5C */ {Undefined, Imp, 5},  {Eor, AbsX, 5},       {Lsr, AbsX, 7},       {Undefined, Imp, 7},
    /* 60 */ {Rts, Imp, 6},        {Adc, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 64 */ {Undefined, Imp, 3},  {Adc, Zp, 3},         {Ror, Zp, 5},         {Undefined, Imp, 5},
    /* 68 */ {Pla, Imp, 4},        {Adc, Imm, 2},        {Ror, Acc, 2},        {Undefined, Imp, 2},
    /* 6C */ {Jmp, Ind, 5},        {Adc, Abs, 4},        {Ror, Abs, 6},        {Undefined, Imp, 6},
    /* 70 */ {Bvs, Rel, 2},        {Adc, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* 74 */ {Undefined, Imp, 4},  {Adc, ZpX, 4},        {Ror, ZpX, 6},        {Undefined, Imp, 6},
    /* 78 */ {Sei, Imp, 2},        {Adc, AbsY, 4},       {Undefined, Imp, 2},  {Undefined, Imp, 7},
    /* 7C */ {Undefined, Imp, 5},  {Adc, AbsX, 5},       {Ror, AbsX, 7},       {Undefined, Imp, 7},
    /* 80 */ {Undefined, Imp, 2},  {Sta, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 6},
    /* 84 */ {Sty, Zp, 3},         {Sta, Zp, 3},         {Stx, Zp, 3},         {Undefined, Imp, 3},
    /* 88 */ {Dey, Imp, 2},        {Undefined, Imp, 2},  {Txa, Imp, 2},        {Undefined, Imp, 2},
    /* 8C */ {Sty, Abs, 4},        {Sta, Abs, 4},        {Stx, Abs, 4},        {Undefined, Imp, 4},
    /* 90 */ {Bcc, Rel, 2},        {Sta, IzY, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 6},
    /* 94 */ {Sty, ZpX, 4},        {Sta, ZpX, 4},        {Stx, ZpY, 4},        {Undefined, Imp, 4},
    /* 98 */ {Tya, Imp, 2},        {Sta, AbsY, 5},       {Txs, Imp, 2},        {Undefined, Imp, 5},
    /* 9C */ {Undefined, Imp, 5},  {Sta, AbsX, 5},       {Undefined, Imp, 5},  {Undefined, Imp, 5},
    /* A0 */ {Ldy, Imm, 2},        {Lda, IzX, 6},        {Ldx, Imm, 2},        {Undefined, Imp, 6},
    /* A4 */ {Ldy, Zp, 3},         {Lda, Zp, 3},         {Ldx, Zp, 3},         {Undefined, Imp, 3},
    /* A8 */ {Tay, Imp, 2},        {Lda, Imm, 2},        {Tax, Imp, 2},        {Undefined, Imp, 2},
    /* AC */ {Ldy, Abs, 4},        {Lda, Abs, 4},        {Ldx, Abs, 4},        {Undefined, Imp, 4},
    /* B0 */ {Bcs, Rel, 2},        {Lda, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 5},
    /* B4 */ {Ldy, ZpX, 4},        {Lda, ZpX, 4},        {Ldx, ZpY, 4},        {Undefined, Imp, 4},
    /* B8 */ {Clv, Imp, 2},        {Lda, AbsY, 4},       {Tsx, Imp, 2},        {Undefined, Imp, 5},
    /* BC */ {Ldy, AbsX, 4},       {Lda, AbsX, 4},       {Ldx, AbsY, 4},       {Undefined, Imp, 4},
    /* C0 */ {Cpy, Imm, 2},        {Cmp, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* C4 */ {Cpy, Zp, 3},         {Cmp, Zp, 3},         {Dec, Zp, 5},         {Undefined, Imp, 5},
    /* C8 */ {Iny, Imp, 2},        {Cmp, Imm, 2},        {Dex, Imp, 2},        {Undefined, Imp, 2},
    /* CC */ {Cpy, Abs, 4},        {Cmp, Abs, 4},        {Dec, Abs, 6},        {Undefined, Imp, 6},
    /* D0 */ {Bne, Rel, 2},        {Cmp, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* D4 */ {Undefined, Imp, 4},  {Cmp, ZpX, 4},        {Dec, ZpX, 6},        {Undefined, Imp, 6},
    /* D8 */ {Cld, Imp, 2},        {Cmp, AbsY, 4},       {Undefined, Imp, 2},  {Undefined, Imp, 7},
    /* DC */ {Undefined, Imp, 5},  {Cmp, AbsX, 5},       {Dec, AbsX, 7},       {Undefined, Imp, 7},
    /* E0 */ {Cpx, Imm, 2},        {Sbc, IzX, 6},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* E4 */ {Cpx, Zp, 3},         {Sbc, Zp, 3},         {Inc, Zp, 5},         {Undefined, Imp, 5},
    /* E8 */ {Inx, Imp, 2},        {Sbc, Imm, 2},        {Nop, Imp, 2},        {Undefined, Imp, 2},
    /* EC */ {Cpx, Abs, 4},        {Sbc, Abs, 4},        {Inc, Abs, 6},        {Undefined, Imp, 6},
    /* F0 */ {Beq, Rel, 2},        {Sbc, IzY, 5},        {Undefined, Imp, 2},  {Undefined, Imp, 8},
    /* F4 */ {Undefined, Imp, 4},  {Sbc, ZpX, 4},        {Inc, ZpX, 6},        {Undefined, Imp, 6},
    /* F8 */ {Sed, Imp, 2},        {Sbc, AbsY, 4},       {Undefined, Imp, 2},  {Undefined, Imp, 7},
    /* FC */ {Undefined, Imp, 5},  {Sbc, AbsX, 5},       {Inc, AbsX, 7},       {Undefined, Imp, 7},
  }};
}();
// clang-format on

}  // namespace lurak
