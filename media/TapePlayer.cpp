#include "machine/Machine.h"

namespace lurak {

uint8_t Machine::TapeInput() { return 0x00; }

}  // namespace lurak
