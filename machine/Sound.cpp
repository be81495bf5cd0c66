#include "machine/Machine.h"

namespace lurak {

void Machine::SpeakerWrite() {}

}  // namespace lurak
