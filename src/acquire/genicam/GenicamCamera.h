#pragma once
// A GenICam camera (GigE Vision or USB3 Vision) through Aravis. No Aravis
// or GLib type appears here. Discovery and opening may take seconds (GigE
// discovery waits for answers on the network): call them off the GUI thread.
// Frames are taken and converted on a thread of the camera's own; the newest
// one waits in a single slot.
//
// A camera that stops answering (unplugged, cable pulled, powered off) makes
// every call to it wait for the transport's time-outs, seconds each. So such
// a camera is let go on threads of its own: closing never waits for the
// camera, and a camera found lost is closed that way and told by CameraLost.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "imagelib/DeepFrame.h"

struct GenicamDeviceInfo {
  QString id;  // what GenicamCamera::Open takes
  QString vendor;
  QString model;
  QString serial;
  QString protocol;  // "GigEVision", "USB3Vision", "Fake"
  // The text of the device list: vendor, model and serial.
  QString label() const;
};

namespace genicam {

// Which transports discovery may use. `FakeOnly` keeps to Aravis's
// in-process camera and never reaches a network or a USB bus; it must be
// chosen before the first discovery of the process.
enum class Transports { All, FakeOnly };
void UseTransports(Transports transports);

// Every camera the chosen transports find now. Blocks for as long as
// discovery takes.
QList<GenicamDeviceInfo> ListCameras();

// Waits until every camera closed so far is let go (a GigE Vision camera
// keeps its control for us until then). False when the time ran out first.
bool WaitForClosing(int timeoutMs);

}  // namespace genicam

// One entry of the size list: the picture size the camera gives with this
// binning or this decimation (never both at once).
struct GenicamSize {
  int width = 0;
  int height = 0;
  int binning = 1;     // the same horizontally and vertically
  int decimation = 1;  // likewise
  bool operator==(const GenicamSize &) const = default;
};

class GenicamCamera : public QObject {
  Q_OBJECT
 public:
  explicit GenicamCamera(QObject *parent = nullptr);
  ~GenicamCamera() override;

  // Waits first for an earlier close of the same camera to end.
  bool Open(const QString &id, QString *why = nullptr);
  // Never waits for the camera: stopping it and letting it go run on a
  // thread of their own.
  void Close();
  bool IsOpen() const;
  // The camera stopped answering since it was opened; it is closed by then.
  bool IsLost() const { return lost_; }

  // The full sensor first, then each binning step the camera offers, then
  // each decimation step.
  QList<GenicamSize> Sizes() const;
  // The whole sensor at that binning and decimation. False when the camera
  // refuses it.
  bool SetSize(const GenicamSize &size);
  GenicamSize CurrentSize() const;

  // The pixel formats of the camera that we can convert, as codes.
  QList<uint32_t> PixelFormats() const;
  bool SetPixelFormat(uint32_t code);
  uint32_t PixelFormat() const;

  // The frame rate where the camera lets it be written
  // (AcquisitionFrameRate).
  bool SetFrameRate(double fps);

  // Mirrors each frame on the capture thread (for a camera that cannot
  // mirror itself); from the next frame on.
  void SetMirrored(bool horizontal, bool vertical) {
    mirrorH_ = horizontal;
    mirrorV_ = vertical;
  }

  // The Aravis device (an ArvDevice), for tests that reach the in-process
  // fake camera behind it; null while closed.
  void *AravisDevice() const;

  // Starts the stream and the thread that takes its frames.
  bool Start(QString *why = nullptr);
  // Waits for the camera to confirm the stop for kStopWaitMs at most; a
  // camera that does not answer in that time is taken as lost.
  void Stop();
  bool IsStreaming() const;

  // The newest whole frame as an 8-bit picture (null before the first); in
  // `deep`, for grey formats of more than 8 bits, the same frame at its depth
  // (null otherwise); in `frameId`, the camera's id of that frame.
  QImage LatestFrame(QImage *deep = nullptr, quint64 *frameId = nullptr) const;
  // The same frame as the saver takes it: the 8-bit picture, and for grey
  // formats of more than 8 bits its samples and their depth.
  imagelib::DeepFrame LatestDeepFrame(quint64 *frameId = nullptr) const;

  // Pictures the capture thread had to allocate since the camera opened.
  // Frames are converted into a few pictures used again once nobody holds
  // them; a new one is made only while a reader keeps them all.
  quint64 PicturesAllocated() const { return allocated_.load(); }

  // Whole frames converted, incomplete frames dropped, since Start.
  quint64 FramesTaken() const { return taken_.load(); }
  quint64 FramesDropped() const { return dropped_.load(); }
  // The camera's id of the newest whole frame and the count of our own,
  // which goes on rising where the camera's id wraps.
  quint64 LastFrameId() const { return lastFrameId_.load(); }
  quint64 Sequence() const { return sequence_.load(); }

 signals:
  // A new frame waits in the slot; at most one such notice is queued.
  void FrameReady(quint64 sequence);
  // The camera stopped answering: no frame for kSilenceMs and then no
  // answer to a read, or the transport's own heartbeat failed. Once, on the
  // owner's thread, after the camera was closed.
  void CameraLost();

 public:
  // Without frames for this long the camera is asked whether it is there.
  static constexpr int kSilenceMs = 1000;
  // A camera that answers confirms a stop well within this.
  static constexpr int kStopWaitMs = 1000;

 private:
  struct Private;
  struct Watch;
  void Run();
  void OnLost(const Watch *watch);
  // Gives the Aravis objects to a thread that stops the acquisition (when
  // `stopAcquisition`) and lets them go; this object is closed at once.
  void LetGo(bool stopAcquisition);
  std::unique_ptr<Private> d_;
  std::atomic<quint64> taken_{0};
  std::atomic<quint64> dropped_{0};
  std::atomic<quint64> lastFrameId_{0};
  std::atomic<quint64> sequence_{0};
  std::atomic<quint64> allocated_{0};
  std::atomic<bool> notified_{false};
  std::atomic<bool> mirrorH_{false}, mirrorV_{false};
  // Raised by each Start, so a notice still queued from an earlier stream
  // is dropped.
  std::atomic<quint64> generation_{0};
  bool lost_ = false;
};
