// SPDX-License-Identifier: MIT
#include "ui/EventGate.h"

#include <dlfcn.h>
#include <glib.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// The loop whose wake-ups are counted (the main thread's), and the count.
std::atomic<GMainContext*> watchedContext{nullptr};
std::atomic<uint64_t> wakeups{0};
// Where this thread wants to learn which loop a wake-up of its own woke.
thread_local GMainContext** probe = nullptr;

}  // namespace

// Qt's GLib dispatcher wakes its loop through this function for every event
// posted from any thread, every X event its reader thread queues and every
// window-system event; this definition takes the place of GLib's for the
// whole program, counts the wake-ups of the main thread's loop and hands
// every call on to GLib's own.
extern "C" __attribute__((visibility("default"))) void g_main_context_wakeup(GMainContext* context) {
  using Wakeup = void (*)(GMainContext*);
  static const Wakeup glib = reinterpret_cast<Wakeup>(dlsym(RTLD_NEXT, "g_main_context_wakeup"));
  if (glib == nullptr) {
    std::fputs("lurak: GLib's g_main_context_wakeup is missing\n", stderr);
    std::abort();
  }
  GMainContext* woken = context != nullptr ? context : g_main_context_default();
  if (probe != nullptr) *probe = woken;
  if (woken == watchedContext.load(std::memory_order_relaxed)) wakeups.fetch_add(1, std::memory_order_acq_rel);
  glib(context);
}

namespace lurak::ui {

EventGate::EventGate() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  if (dispatcher == nullptr || !dispatcher->inherits("QEventDispatcherGlib")) return;
  // One wake-up of the main thread's loop (the next pass finds nothing)
  // shows which loop it is, and that its wake-ups come through the
  // function above: else every slice end makes a pass.
  GMainContext* woken = nullptr;
  probe = &woken;
  dispatcher->wakeUp();
  probe = nullptr;
  if (woken == nullptr) return;
  context_ = woken;
  watchedContext.store(context_, std::memory_order_relaxed);
  fds_.resize(8);
}

EventGate::~EventGate() = default;

bool EventGate::PassDue(uint32_t nowMs) {
  const uint64_t woken = wakeups.load(std::memory_order_acquire);
  // The loop always watches its wake-up descriptor, whose wake-ups are
  // counted: only others are worth a poll.
  const bool due = context_ == nullptr || !passed_ || nowMs != lastPassMs_ || woken != wakeupsSeen_ ||
                   (count_ > 1 && g_poll(fds_.data(), static_cast<guint>(count_), 0) != 0);
  // What wakes the loop from here on is for the next pass.
  if (due) wakeupsSeen_ = woken;
  return due;
}

void EventGate::PassDone(uint32_t nowMs) {
  ++passes_;
  if (context_ == nullptr) return;
  passed_ = false;
  // Every descriptor the loop watches, whatever its source's priority. The
  // loop is this thread's (a pass has just run on it), so it can be owned.
  if (!g_main_context_acquire(context_)) return;
  gint timeout = 0;
  int n = g_main_context_query(context_, G_MAXINT, &timeout, fds_.data(), static_cast<gint>(fds_.size()));
  if (n > static_cast<int>(fds_.size())) {
    fds_.resize(static_cast<size_t>(n));
    n = g_main_context_query(context_, G_MAXINT, &timeout, fds_.data(), n);
  }
  g_main_context_release(context_);
  if (n > static_cast<int>(fds_.size())) return;
  count_ = n;
  lastPassMs_ = nowMs;
  passed_ = true;
}

}  // namespace lurak::ui
