// SPDX-License-Identifier: MIT
// The instructions as the core executes them, from the core's own opcode
// table: mnemonic, mode and length per opcode, the 105 undefined opcodes as
// the one-byte no-operations they are here ("???"). Memory is read as
// stored bytes, never through the bus, so showing an instruction has no
// side effects (a tape read, a key matrix answer).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cpu/Cpu6502Ops.h"
#include "cpu/CpuState.h"

namespace lurak {

class Symbols;

struct Instruction {
  uint16_t address = 0;
  uint8_t length = 1;
  std::array<uint8_t, 3> bytes{};
  OpInfo info{};
  // "LDA $1234,X", "BNE $C012", "ASL A", "???"; names from the symbols
  // replace an operand address that has one.
  std::string text;
  // The address the instruction reads, writes or jumps to, where the
  // registers decide it (indexed and indirect modes), for the registers
  // given; also the target of JMP (indirect).
  std::optional<uint16_t> effective;
};

// The instruction at address. With regs, the effective address of indexed
// and indirect accesses is resolved for those registers.
Instruction Disassemble(const std::array<uint8_t, 0x10000>& memory, uint16_t address, const Symbols* symbols = nullptr,
                        const CpuState* regs = nullptr);

// "$1234" or the address's name.
std::string AddressText(uint16_t address, const Symbols* symbols, bool zeroPage = false);

// The text with the effective address after it: "LDA $1234,X  =$1240".
std::string InstructionText(const Instruction& in, const Symbols* symbols);

// The bytes as "BD 34 12", padded to eight characters.
std::string BytesText(const Instruction& in);

// Where an instruction ends the current subroutine level or enters a new
// one, for stepping over and out.
inline bool IsSubroutineCall(uint8_t opcode) { return OpTable[opcode].Op == Operation::Jsr; }

}  // namespace lurak
