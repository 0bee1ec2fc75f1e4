#pragma once
// A named pipe where the program expects one of its files, and a run of a
// piece of work that must not wait on it. Work that does block in open() is
// let go after the time-out (the fifo's other end is opened for a moment)
// so that the test fails instead of hanging.

#include <QString>
#include <functional>

namespace immtest {

class FifoInPlace {
 public:
  // Makes the fifo at `path` (its folder must exist); ok() says whether it could.
  explicit FifoInPlace(const QString &path);
  ~FifoInPlace();
  FifoInPlace(const FifoInPlace &) = delete;
  FifoInPlace &operator=(const FifoInPlace &) = delete;
  bool ok() const { return ok_; }

  // Runs `work` on a thread of its own; true when it ended within `ms`.
  // Otherwise the fifo is opened from the other side until the work ends.
  bool runsWithin(int ms, const std::function<void()> &work);

  // The same on the calling (GUI) thread, for work that must run there: a
  // watchdog thread lets a blocked open go after `ms`; true when it did not
  // have to.
  bool runsHereWithin(int ms, const std::function<void()> &work);

 private:
  void release();
  QString path_;
  bool ok_ = false;
};

}  // namespace immtest
