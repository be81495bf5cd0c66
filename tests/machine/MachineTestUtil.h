// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <initializer_list>

#include "machine/Machine.h"
#include "machine/RunControl.h"

namespace lurak::test {

// A machine brought up without files: the start-up state, the given code
// at 0x0200 and the reset vector pointing there.
inline void LoadProgram(Machine& m, std::initializer_list<uint8_t> code, uint16_t at = 0x0200) {
  InitialState(m);
  m.RunState = ReqStop;
  uint16_t a = at;
  for (uint8_t b : code) m.Memory[a++] = b;
  m.Memory[0xFFFC] = static_cast<uint8_t>(at);
  m.Memory[0xFFFD] = static_cast<uint8_t>(at >> 8);
}

}  // namespace lurak::test
