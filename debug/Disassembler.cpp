// SPDX-License-Identifier: MIT
#include "debug/Disassembler.h"

#include <cstdio>

#include "debug/Symbols.h"

namespace lurak {

std::string AddressText(uint16_t address, const Symbols* symbols, bool zeroPage) {
  if (symbols)
    if (const std::string* name = symbols->NameOf(address)) return *name;
  char text[8];
  if (zeroPage)
    std::snprintf(text, sizeof text, "$%02X", address);
  else
    std::snprintf(text, sizeof text, "$%04X", address);
  return text;
}

Instruction Disassemble(const std::array<uint8_t, 0x10000>& memory, uint16_t address, const Symbols* symbols,
                        const CpuState* regs) {
  Instruction in;
  in.address = address;
  const uint8_t opcode = memory[address];
  in.info = OpTable[opcode];
  in.length = static_cast<uint8_t>(InstructionLength(in.info.Mode));
  for (unsigned i = 0; i < in.length; ++i) in.bytes[i] = memory[static_cast<uint16_t>(address + i)];
  const uint8_t b1 = in.bytes[1];
  const uint16_t word = static_cast<uint16_t>(in.bytes[1] | (in.bytes[2] << 8));
  // A pointer in page zero takes its high byte from the next address, which
  // may be 0x0100, as the core reads it.
  auto pointer = [&](uint32_t at) {
    return static_cast<uint16_t>(memory[at & 0xFFFF] | (memory[(at + 1) & 0xFFFF] << 8));
  };

  std::string text(Mnemonic(in.info.Op));
  switch (in.info.Mode) {
    case AddrMode::Imp: break;
    case AddrMode::Acc: text.append(" A"); break;
    case AddrMode::Imm: {
      char v[8];
      std::snprintf(v, sizeof v, " #$%02X", b1);
      text += v;
      break;
    }
    case AddrMode::Zp: text.append(" ").append(AddressText(b1, symbols, true)); break;
    case AddrMode::ZpX:
      text.append(" ").append(AddressText(b1, symbols, true)).append(",X");
      if (regs) in.effective = static_cast<uint16_t>((b1 + regs->X) & 0xFF);
      break;
    case AddrMode::ZpY:
      text.append(" ").append(AddressText(b1, symbols, true)).append(",Y");
      if (regs) in.effective = static_cast<uint16_t>((b1 + regs->Y) & 0xFF);
      break;
    case AddrMode::Abs: text.append(" ").append(AddressText(word, symbols)); break;
    case AddrMode::AbsX:
      text.append(" ").append(AddressText(word, symbols)).append(",X");
      if (regs) in.effective = static_cast<uint16_t>(word + regs->X);
      break;
    case AddrMode::AbsY:
      text.append(" ").append(AddressText(word, symbols)).append(",Y");
      if (regs) in.effective = static_cast<uint16_t>(word + regs->Y);
      break;
    case AddrMode::IzX:
      text.append(" (").append(AddressText(b1, symbols, true)).append(",X)");
      if (regs) in.effective = pointer((b1 + regs->X) & 0xFF);
      break;
    case AddrMode::IzY:
      text.append(" (").append(AddressText(b1, symbols, true)).append("),Y");
      if (regs) in.effective = static_cast<uint16_t>(pointer(b1) + regs->Y);
      break;
    case AddrMode::Rel:
      text.append(" ").append(AddressText(static_cast<uint16_t>(address + 2 + static_cast<int8_t>(b1)), symbols));
      break;
    case AddrMode::Ind:
      // The pointer's high byte comes from the next address, across pages.
      text.append(" (").append(AddressText(word, symbols)).append(")");
      in.effective = pointer(word);
      break;
  }
  in.text = std::move(text);
  return in;
}

std::string InstructionText(const Instruction& in, const Symbols* symbols) {
  if (!in.effective) return in.text;
  std::string text = in.text;
  // The size test matters because resize would cut a longer text. "LDA $1234,X" has 11 characters
  // and gets five spaces.
  if (text.size() < 16) text.resize(16, ' ');
  text.append(" =").append(AddressText(*in.effective, symbols));
  return text;
}

std::string BytesText(const Instruction& in) {
  std::string text;
  for (unsigned i = 0; i < 3; ++i) {
    // Each byte takes three columns, left blank when the instruction is shorter: 3 x 3 = 9, and
    // dropping the last space leaves eight.
    char b[4] = "   ";
    if (i < in.length) std::snprintf(b, sizeof b, "%02X ", in.bytes[i]);
    text += b;
  }
  text.pop_back();
  return text;
}

}  // namespace lurak
