#include "machine/Bus.h"

namespace lurak {

uint8_t CpuLoop(Machine& m) { return m.RunState; }

}  // namespace lurak
