#include "ui/EventGate.h"

#include <glib.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace lurak::ui {

EventGate::EventGate() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  // Qt's GLib dispatcher runs the main thread on GLib's default context.
  if (dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib")) context_ = g_main_context_default();
  fds_.resize(8);
}

EventGate::~EventGate() = default;

bool EventGate::PassDue(uint32_t nowMs) {
  if (context_ == nullptr || !passed_ || nowMs != lastPassMs_) return true;
  return g_poll(fds_.data(), static_cast<guint>(count_), 0) != 0;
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
  for (int i = 0; i < n; ++i) fds_[static_cast<size_t>(i)].revents = 0;
  lastPassMs_ = nowMs;
  passed_ = true;
}

}  // namespace lurak::ui
