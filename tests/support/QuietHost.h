// SPDX-License-Identifier: MIT
// The host of tests that need no window, clock or sound: time stands still,
// sleeping returns at once, and every other step is the Host's no-op.
#pragma once

#include <cstdint>

#include "machine/Host.h"

namespace lurak::test {

class QuietHost : public Host {
 public:
  uint32_t Ticks() override { return 0; }
  void Sleep(uint32_t) override {}
};

}  // namespace lurak::test
