// SPDX-License-Identifier: MIT
#include "debug/Debugger.h"

#include <algorithm>
#include <cstdio>

namespace lurak {

std::array<uint8_t, 0x10000> DebugFlags{};
Debugger* ActiveDebugger = nullptr;

Debugger::Debugger() {
  ActiveDebugger = this;
  DebugFlags.fill(0);
}

Debugger::~Debugger() {
  // Only the debugger still registered clears the shared table, so destroying an older one leaves
  // a newer one's flags alone.
  if (ActiveDebugger == this) {
    ActiveDebugger = nullptr;
    DebugFlags.fill(0);
  }
}

void Debugger::Rebuild() {
  DebugFlags.fill(0);
  for (uint16_t a : breakpoints_) DebugFlags[a] |= FlagBreak;
  // The counter is 32 bits wide because a range may end at FFFF: a uint16_t would wrap to 0 and
  // never pass last. Overlapping ranges OR their bits together, so removing one takes a full
  // rebuild, not just clearing its bits.
  for (const Watchpoint& w : watches_)
    for (uint32_t a = w.first; a <= w.last; ++a)
      DebugFlags[a] |= static_cast<uint8_t>((w.read ? FlagWatchRead : 0) | (w.write ? FlagWatchWrite : 0));
  armed_ = !breakpoints_.empty() || !watches_.empty();
}

void Debugger::SetBreakpoint(uint16_t address, bool on) {
  if (on)
    breakpoints_.insert(address);
  else
    breakpoints_.erase(address);
  Rebuild();
}

void Debugger::AddWatch(Watchpoint w) {
  // Swapped before the duplicate test, so 9000-8000 and 8000-9000 count as the same watch.
  if (w.first > w.last) std::swap(w.first, w.last);
  // Such a watch would flag no address but still set armed_ and keep Engaged() true.
  if (!w.read && !w.write) return;
  if (std::find(watches_.begin(), watches_.end(), w) != watches_.end()) return;
  watches_.push_back(w);
  Rebuild();
}

void Debugger::RemoveWatch(size_t index) {
  if (index >= watches_.size()) return;
  watches_.erase(watches_.begin() + static_cast<std::ptrdiff_t>(index));
  Rebuild();
}

void Debugger::ClearAll() {
  breakpoints_.clear();
  watches_.clear();
  Rebuild();
}

void Debugger::Command(StepMode mode, uint16_t target) {
  mode_ = mode;
  target_ = target;
}

bool Debugger::HasWatch(uint16_t address, uint8_t kind) const { return (DebugFlags[address] & kind) != 0; }

std::string StopText(const StopInfo& stop, const Symbols* symbols) {
  auto at = [&](uint16_t a) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", a);
    std::string text = hex;
    if (symbols)
      if (const std::string* name = symbols->NameOf(a)) text += " (" + *name + ")";
    return text;
  };
  char value[4];
  std::snprintf(value, sizeof value, "%02X", stop.value);
  switch (stop.reason) {
    case StopReason::Breakpoint: return "breakpoint at " + at(stop.pc);
    case StopReason::WatchRead:
      return std::string("read of ") + value + " at " + at(stop.address) + " by the instruction at " + at(stop.pc);
    case StopReason::WatchWrite:
      return std::string("write of ") + value + " at " + at(stop.address) + " by the instruction at " + at(stop.pc);
    case StopReason::Step: return "step ended at " + at(stop.pc);
    case StopReason::Pause: return "paused at " + at(stop.pc);
    case StopReason::Limit: return "instruction limit at " + at(stop.pc);
    case StopReason::Stopped: return "stopped at " + at(stop.pc);
    case StopReason::None: break;
  }
  return "running";
}

}  // namespace lurak
