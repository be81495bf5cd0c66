#include "machine/Machine.h"

namespace lurak {

uint8_t Machine::ReadKeyMatrix(uint16_t) const { return 0xF0; }

}  // namespace lurak
