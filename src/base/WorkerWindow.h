#pragma once
// Work that takes long, on a thread of its own behind a modal window with
// its own event loop: the program's windows keep painting and its timers keep
// running, while the user can do nothing but wait or use what the window
// offers (a cancel). What the window shows of the work, and how a cancel
// reaches it, stays with the caller: the window's own widgets, signals and
// timers run in that loop.

#include <QString>
#include <functional>

class QWidget;

namespace base {

struct WorkerWindowOptions {
  // The window shows only when the work takes longer than this (ms); 0
  // shows it at once.
  int showAfterMs = 0;
  // A window with nothing to press takes no clicks or keys while it waits.
  bool userInput = true;
  // The worker thread's name, as debuggers and thread lists show it.
  QString threadName;
};

// Runs `work` on a worker thread while `window` stays up application-modal,
// and returns when the work has ended and its thread is joined; the window is
// hidden then. `work` must not touch widgets.
void RunBehindWindow(QWidget &window, const std::function<void()> &work, const WorkerWindowOptions &options = {});

}  // namespace base
