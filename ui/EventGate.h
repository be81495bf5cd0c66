// Whether the main thread's event loop has anything to deliver, answered
// far more cheaply than by a pass of the loop.
//
// An unpaced machine ends about a hundred thousand slices a second, and
// each slice end lets the window events through. A pass of Qt's event loop
// costs a few thousand host instructions even when nothing is waiting; this
// gate lets the slice end skip it then, and only then:
//  - everything that arrives for the loop (posted events, window-system and
//    X events, which come through a reader thread, and every cross-thread
//    wake-up) signals the loop's wake-up descriptor, and every socket or
//    other source watched by the loop has a descriptor: after each pass the
//    gate asks the loop for all of them, and one poll without waiting tells
//    whether any is ready;
//  - timers have no descriptor: a pass is due whenever the millisecond
//    clock has moved since the last one. Timers count in whole milliseconds
//    and the loop's own wait is rounded to them, so none is delivered later
//    than the loop itself would deliver it from a wait.
// Where the loop is not GLib's (Qt built without it, or QT_NO_GLIB set),
// every slice end makes a pass, as without the gate.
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

  // True when a pass may find something to deliver: always on the first
  // call, after a change of millisecond, when the loop is not GLib's, or
  // when one of the loop's descriptors is ready.
  bool PassDue(uint32_t nowMs);
  // After a pass of the loop: notes the time and the loop's descriptors.
  void PassDone(uint32_t nowMs);

  bool Engaged() const { return context_ != nullptr; }
  uint64_t Passes() const { return passes_; }

 private:
  _GMainContext* context_ = nullptr;
  std::vector<_GPollFD> fds_;
  int count_ = 0;
  bool passed_ = false;
  uint32_t lastPassMs_ = 0;
  uint64_t passes_ = 0;
};

}  // namespace lurak::ui
