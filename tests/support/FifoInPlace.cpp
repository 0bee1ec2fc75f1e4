#include "support/FifoInPlace.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace immtest {

FifoInPlace::FifoInPlace(const QString &path) : path_(path) {
  ok_ = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

FifoInPlace::~FifoInPlace() {
  if (ok_) ::unlink(QFile::encodeName(path_).constData());
}

// An open of either kind waiting on the fifo returns once the other kind is
// opened; both are opened without waiting, and closed again at once (a
// reader then sees the end of the file, a writer a broken pipe).
void FifoInPlace::release() {
  const QByteArray name = QFile::encodeName(path_);
  const int r = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
  const int w = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (w >= 0) ::close(w);
  if (r >= 0) ::close(r);
}

bool FifoInPlace::runsWithin(int ms, const std::function<void()> &work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool inTime = done;
  while (!done) {
    release();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  t.join();
  return inTime;
}

bool FifoInPlace::runsHereWithin(int ms, const std::function<void()> &work) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::atomic<bool> released{false};
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; })) return;
    released = true;
    while (!done) {
      lock.unlock();
      release();
      lock.lock();
      cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; });
    }
  });
  work();
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  return !released;
}

}  // namespace immtest
