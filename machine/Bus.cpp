// SPDX-License-Identifier: MIT
#include "machine/Bus.h"

namespace lurak {

Machine* MachineRef = nullptr;

uint8_t DeviceRead(Machine& m, uint16_t address) {
  if (address == TapeAddress) return m.TapeInput();
  for (uint16_t k : KeyboardAddresses)
    if (k == address) return m.ReadKeyMatrix(address);
  return m.Memory[address];
}

}  // namespace lurak
