#pragma once
// The streaming of an open Video4Linux2 device: the mapped buffers, the
// capture thread that waits on the device and on a wake-up eventfd, the
// frame conversion and the slot that holds the newest frame. VideoGrabber
// owns one and opens, closes and formats the device around it.
//
// Start, Stop and the readers run on the GUI thread; the capture loop on its
// own thread. Frames are handed over in one slot with at most one queued
// notification, so a slow paint drops frames instead of queueing them. Every
// signal is raised on the GUI thread.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "acquire/video/V4l2Calls.h"

struct v4l2_pix_format;
class FrameConverter;

class VideoStream : public QObject {
  Q_OBJECT

 public:
  // `finishFrame` runs on the capture thread on every converted frame
  // before anyone sees it (the mirrors of the camera settings).
  VideoStream(const V4l2Calls &calls, std::function<void(QImage &)> finishFrame, QObject *parent = nullptr);
  ~VideoStream() override;

  // Why a start failed: the text for the user and the errno behind it (0
  // when there is no system reason).
  struct Failure {
    QString what;
    int err = 0;
  };
  // Maps the buffers of the open device `fd`, which is set to `fmt`, turns
  // the stream on and starts the capture thread. `compressed` is the
  // format's V4L2_FMT_FLAG_COMPRESSED.
  bool Start(int fd, const v4l2_pix_format &fmt, bool compressed, Failure *why);
  // Joins the capture thread, turns the stream off and frees the buffers.
  // `deviceGone`: the device has vanished, so nothing more is asked of it.
  void Stop(bool deviceGone);
  bool IsRunning() const { return running_; }
  // The converter may hold the device (libv4lconvert does): it goes when
  // the device closes, not when the stream stops.
  void DropConverter();

  // The next whole frame is told by FrameCaptured; when none comes within
  // kNoFramesMs, CaptureTimedOut is raised and the request is dropped.
  void RequestCapture();
  // How long without a good frame before the stream counts as without frames.
  static constexpr int kNoFramesMs = 2000;
  // Consecutive failed dequeues after which the stream is given up.
  static constexpr int kMaxDqbufErrors = 20;
  // The newest frame; clears the notification so that the next frame raises
  // FrameArrived again.
  QImage LatestFrame();

  struct Stats {
    uint64_t dequeued = 0, converted = 0, dropped = 0, dqbufErrors = 0;
  };
  Stats FrameStats() const;
  // CPU time the capture threads have used so far, the finished ones too.
  double CaptureThreadCpuSeconds() const;

 signals:
  void FrameArrived();
  // The frame a RequestCapture asked for, with the driver's sequence number
  // and time stamp (seconds).
  void FrameCaptured(const QImage &frame, qint64 sequence, double time);
  // The device failed in a way that says it is gone (unplugged); the thread
  // has ended, the stream still needs its Stop.
  void DeviceGone();
  // No good frame for kNoFramesMs (only broken ones, or none); and good
  // frames again after that.
  void FramesStalled();
  void FramesResumed();
  // A capture request got no good frame in time and is dropped.
  void CaptureTimedOut();
  // Dequeuing failed kMaxDqbufErrors times in a row with `err` (EIO and the
  // like) while the device still polled readable: the thread has ended, the
  // stream still needs its Stop.
  void StreamFailed(int err);

 private:
  struct Buffer {
    void *start = nullptr;
    size_t length = 0;
  };
  void FreeBuffers(bool deviceGone);
  void CaptureLoop();
  bool HandleFrame(const uint8_t *data, size_t bytesused, uint32_t sequence, double time);
  void TellDeviceGone();

  const V4l2Calls calls_;
  const std::function<void(QImage &)> finishFrame_;
  int fd_ = -1;
  std::unique_ptr<FrameConverter> converter_;
  // Pictures the capture thread converts into, reused while nobody else
  // holds them.
  std::vector<QImage> pool_;
  std::vector<Buffer> buffers_;
  bool running_ = false;
  int wakeFd_ = -1;
  std::thread thread_;
  double finishedThreadCpu_ = 0;

  // Shared with the capture thread.
  mutable QMutex slotMutex_;
  QImage latest_;
  bool notified_ = false;
  std::atomic<bool> captureWanted_{false};
  std::atomic<int64_t> captureAskedMs_{0};  // steady clock, when captureWanted_ was set
  std::atomic<uint64_t> dequeued_{0}, converted_{0}, dropped_{0}, dqbufErrors_{0};
};
