// SPDX-License-Identifier: MIT
// Whether the main thread's event loop has anything to deliver, answered
// far more cheaply than by a pass of the loop.
//
// An unpaced machine ends about a hundred thousand slices a second, and
// each slice end lets the window events through. A pass of Qt's event loop
// costs a few thousand host instructions even when nothing is waiting; this
// gate lets the slice end skip it then, and only then:
//  - everything that arrives for the loop (posted events, window-system and
//    X events, which come through a reader thread, and every cross-thread
//    wake-up) wakes the loop through GLib's g_main_context_wakeup. This
//    program defines that function itself, counts the calls and hands them
//    on to GLib's own: a slice end compares a number, with no system call;
//  - a socket or any other descriptor the loop watches besides its wake-up
//    descriptor is polled, without waiting, at every slice end (the desktop
//    program has none);
//  - timers have neither: a pass is due whenever the millisecond clock has
//    moved since the last one, so a timer fires at most a millisecond and a
//    slice after it is due. Timers count in whole milliseconds, and the
//    loop's own wait, rounded up to them, can be as late.
// Where the loop is not GLib's (Qt built without it, or QT_NO_GLIB set), or
// its wake-ups do not come through this program's function, every slice end
// makes a pass, as without the gate.
#pragma once

#include <cstdint>
#include <vector>

struct _GPollFD;
struct _GMainContext;

namespace lurak::ui {

class EventGate {
 public:
  // Needs the application object; looks at the main thread's dispatcher.
  EventGate();
  ~EventGate();
  EventGate(const EventGate&) = delete;
  EventGate& operator=(const EventGate&) = delete;

  // True when a pass of the loop may find something to deliver, and the
  // caller makes that pass now: always on the first call, after a change
  // of millisecond, when the loop is not GLib's, after a wake-up of the
  // loop since the last pass, or when a watched descriptor is ready.
  bool PassDue(uint32_t nowMs);
  // After the pass: notes the time and the descriptors the loop watches.
  void PassDone(uint32_t nowMs);

  // Whether slice ends can skip passes at all.
  bool Engaged() const { return context_ != nullptr; }
  uint64_t Passes() const { return passes_; }

 private:
  _GMainContext* context_ = nullptr;
  std::vector<_GPollFD> fds_;
  int count_ = 0;  // descriptors the loop watches, its wake-up's among them
  bool passed_ = false;
  uint32_t lastPassMs_ = 0;
  uint64_t wakeupsSeen_ = 0;
  uint64_t passes_ = 0;
};

}  // namespace lurak::ui
