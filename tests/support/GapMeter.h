#pragma once
// The longest time the GUI thread's event loop went without running a timer:
// a call that blocks that thread shows as a gap of its whole length.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace immtest {

class GapMeter {
public:
  GapMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = qMax(longest_, clock_.restart()); });
    clock_.start();
    timer_.start();
  }
  // Also counts the time since the last tick, so a call that blocks right
  // before this one is not missed.
  qint64 Longest() {
    longest_ = qMax(longest_, clock_.restart());
    return longest_;
  }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

}  // namespace immtest
