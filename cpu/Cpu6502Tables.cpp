#include "cpu/Cpu6502.h"
