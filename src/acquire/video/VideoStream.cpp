/*
 * Runs the memory-mapped buffers of a V4L2 device through a capture thread and hands the newest
 * converted frame to the GUI thread. Start asks the driver for buffers, maps and queues them,
 * turns the stream on and only then starts CaptureLoop, which dequeues a buffer, passes it to
 * HandleFrame and queues it again. HandleFrame converts into a small pool of pictures and puts the
 * result in latest_, which LatestFrame reads under slotMutex_. Signals are posted to the object's
 * own thread, and Stop undoes Start in reverse order.
 */
#include "acquire/video/VideoStream.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>

#include <pthread.h>
#include <time.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <poll.h>

#include "acquire/video/FrameConvert.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(VideoStream)
};

}  // namespace

namespace {

constexpr int kBufferCount = 4;

}  // namespace

VideoStream::VideoStream(const V4l2Calls &calls, std::function<void(QImage &)> finishFrame, QObject *parent)
    : QObject(parent), calls_(calls), finishFrame_(std::move(finishFrame)) {}

// Joins the capture thread before the members it uses are destroyed.
VideoStream::~VideoStream() { Stop(false); }

// The capture thread uses the converter without a lock, so the stream must be stopped first.
void VideoStream::DropConverter() { converter_.reset(); }

bool VideoStream::Start(int fd, const v4l2_pix_format &fmt, bool compressed, Failure *why) {
  auto fail = [why](QString what, int err) {
    if (why)
      *why = {std::move(what), err};
    return false;
  };
  // A running stream keeps its device and format: the new arguments are ignored and the call
  // succeeds.
  if (running_)
    return true;
  fd_ = fd;
  converter_ = std::make_unique<FrameConverter>(calls_, fd_, fmt, compressed);
  if (!converter_->valid())
    return fail(Texts::tr("Формат видеокадров устройства не поддерживается"), 0);
  v4l2_requestbuffers rb{};
  rb.count = kBufferCount;
  rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  rb.memory = V4L2_MEMORY_MMAP;
  if (V4l2Ioctl(calls_, fd_, VIDIOC_REQBUFS, &rb) != 0)
    return fail(Texts::tr("Не удалось запустить видеопоток"), errno);
  // The driver may grant another number than the 4 asked for, so the loop goes by the count it
  // wrote back.
  bool ok = rb.count > 0;
  for (uint32_t i = 0; ok && i < rb.count; ++i) {
    v4l2_buffer b{};
    b.index = i;
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (V4l2Ioctl(calls_, fd_, VIDIOC_QUERYBUF, &b) != 0) {
      ok = false;
      break;
    }
    void *p = calls_.mmap(calls_.ctx, nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
    if (p == MAP_FAILED) {
      ok = false;
      break;
    }
    // Recorded before it is queued, so that FreeBuffers unmaps it even if queuing fails. The
    // position in buffers_ equals the driver's index, which CaptureLoop relies on.
    buffers_.push_back({p, b.length});
    if (V4l2Ioctl(calls_, fd_, VIDIOC_QBUF, &b) != 0)
      ok = false;
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (ok && V4l2Ioctl(calls_, fd_, VIDIOC_STREAMON, &type) != 0)
    ok = false;
  if (!ok) {
    const int err = errno;
    FreeBuffers(false);
    return fail(Texts::tr("Не удалось запустить видеопоток"), err);
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  running_ = true;
  {
    // A notified_ left set by an earlier stream would keep the new one from ever raising
    // FrameArrived.
    QMutexLocker l(&slotMutex_);
    notified_ = false;
    latest_ = QImage();
  }
  // Comes last because the loop reads fd_, wakeFd_ and buffers_ without a lock.
  thread_ = std::thread([this] { CaptureLoop(); });
  return true;
}

// The mappings go before the request for zero buffers, which makes the driver release its memory.
// errno is put back so that the clean-up does not hide the error that led here.
void VideoStream::FreeBuffers(bool deviceGone) {
  const int saved = errno;
  for (const Buffer &b : buffers_)
    calls_.munmap(calls_.ctx, b.start, b.length);
  buffers_.clear();
  if (fd_ >= 0 && !deviceGone) {
    v4l2_requestbuffers rb{};
    rb.count = 0;
    rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rb.memory = V4L2_MEMORY_MMAP;
    V4l2Ioctl(calls_, fd_, VIDIOC_REQBUFS, &rb);
  }
  errno = saved;
}

void VideoStream::Stop(bool deviceGone) {
  if (!running_)
    return;
  if (thread_.joinable()) {
    // The loop never reads the eventfd, so it stays readable and ends whichever of the two polls
    // the thread is in.
    uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // Taken before the join, while the thread still has a CPU clock. The result already includes
    // the earlier threads: 1.5 s from before and 2 s now give 3.5 s.
    finishedThreadCpu_ = CaptureThreadCpuSeconds();
    thread_.join();
  }
  ::close(wakeFd_);
  wakeFd_ = -1;
  if (!deviceGone) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    V4l2Ioctl(calls_, fd_, VIDIOC_STREAMOFF, &type);
  }
  FreeBuffers(deviceGone);
  running_ = false;
  // An open request is dropped without a signal, so that the next stream does not answer it.
  captureWanted_ = false;
}

void VideoStream::TellDeviceGone() {
  // Queued, because a slot that calls Stop would otherwise make the capture thread join itself.
  // The signal may therefore arrive after Stop has returned.
  QMetaObject::invokeMethod(this, [this] { emit DeviceGone(); }, Qt::QueuedConnection);
}

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void VideoStream::RequestCapture() {
  // The time is set before the flag: the loop tests the flag first, and with the old time it could
  // time the request out at once.
  captureAskedMs_ = SteadyMs();
  captureWanted_ = true;
}

void VideoStream::CaptureLoop() {
  const int fd = fd_;
  int64_t lastGood = SteadyMs();
  bool stalled = false;
  int failedInARow = 0;
  for (;;) {
    // A camera that sends only broken frames, or none, is told, and so is a
    // capture request that no good frame answers in time.
    const int64_t now = SteadyMs();
    // The poll below waits at most 200 ms, so a silent camera is noticed about 2000 to 2200 ms
    // after its last good frame, once per stall.
    if (!stalled && now - lastGood >= kNoFramesMs) {
      stalled = true;
      QMetaObject::invokeMethod(this, [this] { emit FramesStalled(); }, Qt::QueuedConnection);
    }
    if (captureWanted_ && now - captureAskedMs_ >= kNoFramesMs && captureWanted_.exchange(false))
      QMetaObject::invokeMethod(this, [this] { emit CaptureTimedOut(); }, Qt::QueuedConnection);

    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int r = calls_.poll(calls_.ctx, fds, 2, 200);
    if (r < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    // Tested before the device's events, so that a requested stop is not reported as a lost
    // device.
    if (fds[1].revents)
      return;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      TellDeviceGone();
      return;
    }
    if (!(fds[0].revents & POLLIN))
      continue;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (V4l2Ioctl(calls_, fd, VIDIOC_DQBUF, &b) != 0) {
      if (errno == EAGAIN)
        continue;
      if (errno == ENODEV) {
        TellDeviceGone();
        return;
      }
      // EIO and the like: try the next frame, but not at once (the device
      // may stay readable), and not for ever.
      const int err = errno;
      ++dqbufErrors_;
      // The first 19 failures wait 50 ms each, so a device that fails at once every time is given
      // up after about 950 ms.
      if (++failedInARow >= kMaxDqbufErrors) {
        QMetaObject::invokeMethod(this, [this, err] { emit StreamFailed(err); }, Qt::QueuedConnection);
        return;
      }
      // Waiting on the eventfd instead of sleeping lets Stop cut the pause short.
      pollfd wake = {wakeFd_, POLLIN, 0};
      if (::poll(&wake, 1, 50) > 0)
        return;
      continue;
    }
    failedInARow = 0;
    ++dequeued_;
    if (b.index < buffers_.size()) {
      const Buffer &buf = buffers_[b.index];
      // The upper bound keeps the converter from reading past the end of the mapping.
      const bool whole = !(b.flags & V4L2_BUF_FLAG_ERROR) && b.bytesused > 0 && b.bytesused <= buf.length;
      const bool good = whole && HandleFrame(static_cast<const uint8_t *>(buf.start), b.bytesused, b.sequence,
                                             double(b.timestamp.tv_sec) + b.timestamp.tv_usec * 1e-6);
      // A failed conversion is counted in HandleFrame, so each bad frame counts once.
      if (!whole)
        ++dropped_;
      if (good) {
        lastGood = SteadyMs();
        if (stalled) {
          stalled = false;
          QMetaObject::invokeMethod(this, [this] { emit FramesResumed(); }, Qt::QueuedConnection);
        }
      }
    }
    // Only now may the driver overwrite the buffer: HandleFrame reads the mapped memory in place.
    if (V4l2Ioctl(calls_, fd, VIDIOC_QBUF, &b) != 0 && errno == ENODEV) {
      TellDeviceGone();
      return;
    }
  }
}

bool VideoStream::HandleFrame(const uint8_t *data, size_t bytesused, uint32_t sequence, double time) {
  // A picture of the pool that nobody holds any more, or a new one.
  QImage *target = nullptr;
  {
    QMutexLocker l(&slotMutex_);
    // Implicit sharing shows who holds a picture: it is detached only when the pool has the sole
    // reference, so one in latest_, with a reader or in a queued FrameCaptured is passed over.
    for (QImage &img : pool_)
      if (img.isNull() || (img.isDetached() && img.constBits() != latest_.constBits())) {
        target = &img;
        break;
      }
  }
  QImage fresh;
  if (!target) {
    // Three are enough for one picture in the slot, one with a reader and one being filled.
    if (pool_.size() < 3) {
      pool_.emplace_back();
      target = &pool_.back();
    } else {
      target = &fresh;  // all held (a slow reader): a picture of its own
    }
  }
  // On failure latest_ keeps the last good frame and a capture request stays open for the next
  // one.
  if (!converter_->Convert(data, bytesused, *target)) {
    ++dropped_;
    return false;
  }
  ++converted_;
  // Must come before the copy below: writing to a shared picture would first duplicate its pixels.
  if (finishFrame_)
    finishFrame_(*target);
  const QImage frame = *target;
  bool notify = false;
  {
    QMutexLocker l(&slotMutex_);
    latest_ = frame;
    notify = !notified_;
    notified_ = true;
  }
  if (notify)
    QMetaObject::invokeMethod(this, [this] { emit FrameArrived(); }, Qt::QueuedConnection);
  if (captureWanted_.exchange(false)) {
    const qint64 number = sequence;
    QMetaObject::invokeMethod(
        this, [this, frame, number, time] { emit FrameCaptured(frame, number, time); }, Qt::QueuedConnection);
  }
  return true;
}

QImage VideoStream::LatestFrame() {
  // Reading and clearing under one lock loses no frame. If frames 7, 8 and 9 come before the
  // reader, it gets one FrameArrived and frame 9, and frame 10 notifies again.
  QMutexLocker l(&slotMutex_);
  notified_ = false;
  return latest_;
}

double VideoStream::CaptureThreadCpuSeconds() const {
  double total = finishedThreadCpu_;
  clockid_t clock;
  timespec ts;
  if (running_ && thread_.joinable() &&
      pthread_getcpuclockid(const_cast<std::thread &>(thread_).native_handle(), &clock) == 0 &&
      clock_gettime(clock, &ts) == 0)
    total += ts.tv_sec + ts.tv_nsec * 1e-9;
  return total;
}

VideoStream::Stats VideoStream::FrameStats() const {
  // The counters are read one by one, so they may differ by a frame in progress, and they run on
  // across restarts.
  return {dequeued_.load(), converted_.load(), dropped_.load(), dqbufErrors_.load()};
}
