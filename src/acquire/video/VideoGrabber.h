#pragma once
// The capture window's source over Video4Linux2 (CaptureSource.h): device,
// size, input and standard lists, format changes around the stream, frame
// capture.
// It is a plain object the windows hold; the picture is shown by a widget
// of the window that takes LatestFrame() when FrameArrived comes.
//
// Everything here runs on the GUI thread. The buffers, the capture thread and
// the newest-frame slot are the VideoStream it owns (VideoStream.h).

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "acquire/source/CaptureSource.h"
#include "acquire/video/V4l2Calls.h"
#include "acquire/video/V4l2PictureControls.h"  // camera settings
#include "acquire/video/VideoStream.h"
#include "base/SafeWrite.h"

class VideoGrabber : public CaptureSource {
  Q_OBJECT

 public:
  explicit VideoGrabber(const V4l2Calls &calls = RealV4l2Calls(), QObject *parent = nullptr);
  ~VideoGrabber() override;

  // ---- devices
  // Looks at the video nodes again (each is opened briefly). The selected
  // device stays selected when it is still there.
  void RefreshDevices() override;
  QStringList VideoDevices() const override { return deviceNames_; }
  QString GetVideoDevices() const { return deviceNames_.join(QLatin1Char('\n')); }
  int VideoDevice() const override { return device_; }
  // Opens the device of that index (closing the one in use) and raises
  // VideoDeviceSelected; -1 closes the device. False when it cannot be opened.
  bool SetVideoDevice(int index) override;
  QString DevicePath() const;
  // The stable key of the selected device (base::VideoDeviceKey from its
  // capability record and serial), empty when none is selected.
  QString DeviceKey() const override;

  // ---- frame sizes: one entry per size, the format with the highest frame
  // rate at each size ("1280 x 720").
  QStringList VideoSizes() const override;
  QString GetVideoSizes() const { return VideoSizes().join(QLatin1Char('\n')); }
  int VideoSize() const override { return size_; }
  bool SetVideoSize(int index) override;
  // Uncompressed formats first: every size a raw format (YUYV, GREY, RGB ...)
  // offers takes it even where a compressed one is faster. The size in use
  // stays and takes the format the choice gives it (the stream restarts).
  bool SetPreferUncompressed(bool on);
  bool PreferUncompressed() const { return preferUncompressed_; }
  // Whether some size is offered both compressed and uncompressed (else the
  // choice changes nothing).
  bool OffersUncompressedChoice() const;

  // ---- inputs and standards
  QStringList VideoInputs() const override;
  QString GetVideoInputs() const { return VideoInputs().join(QLatin1Char('\n')); }
  int VideoInput() const override { return input_; }
  bool SetVideoInput(int index) override;
  QStringList AnalogVideoStandards() const override;
  QString GetAnalogVideoStandards() const { return AnalogVideoStandards().join(QLatin1Char('\n')); }
  int AnalogVideoStandard() const override { return standard_; }
  bool SetAnalogVideoStandard(int index) override;
  bool GetIsAnalogVideoDecoderAvailable() const override { return !standards_.empty(); }
  bool GetIsVideoCrossbarAvailable() const override { return inputs_.size() >= 2; }

  // Status bits (V4L2_IN_ST_*) of an input; only the current one is known.
  uint32_t InputStatus(int index) const;

  // ---- what streams
  struct SizeEntry {
    int width = 0, height = 0;
    uint32_t fourcc = 0;    // the format chosen for this size
    double fps = 0;         // its highest frame rate (0 when not told)
  };
  const std::vector<SizeEntry> &SizeEntries() const { return sizes_; }
  struct FormatEntry {
    uint32_t fourcc = 0;
    QString description;
    bool compressed = false;
  };
  // The formats of the device that we can convert, in the driver's order.
  const std::vector<FormatEntry> &Formats() const { return formats_; }
  // The sizes a format offers (discrete, or common sizes checked with TRY_FMT).
  std::vector<QSize> FrameSizes(uint32_t fourcc) const;
  // Frame intervals (numerator, denominator) a format offers at a size.
  std::vector<std::pair<uint32_t, uint32_t>> FrameIntervals(uint32_t fourcc, QSize size) const;
  // The format in use now (from G_FMT).
  uint32_t PixelFormat() const { return curFourcc_; }
  QSize FrameSize() const override { return QSize(curWidth_, curHeight_); }
  std::pair<uint32_t, uint32_t> FrameInterval() const;
  // Sets format, size and (when given) interval, restarting the stream
  // around the change. False with the reason told through ErrorOccurred.
  bool SetStreamFormat(uint32_t fourcc, QSize size, std::pair<uint32_t, uint32_t> interval = {0, 0});

  // ---- streaming
  bool StartPreview() override;
  void StopPreview() override;
  bool IsPreviewing() const override { return stream_->IsRunning(); }
  bool IsDeviceLost() const override { return lost_; }

  // Requests the next whole frame; FrameCaptureCompleted answers it.
  void CaptureFrameTo(FrameDestination dest, const QString &fileName) override;
  QString StoragePath() const { return storagePath_; }
  void SetStoragePath(const QString &p) override { storagePath_ = p; }

  // The newest frame; clears the notification so that the next frame raises
  // FrameArrived again. Call from the GUI thread.
  QImage LatestFrame() override;
  // Frame counters (dequeued, shown or captured, dropped as not whole).
  using Stats = VideoStream::Stats;
  Stats FrameStats() const;
  // CPU time the capture threads have used so far (for measuring).
  double CaptureThreadCpuSeconds() const;

  // ---- direct device access, for the device dialogs and camera settings
  // The open device's descriptor, or -1.
  int Fd() const { return fd_; }
  const V4l2Calls &Calls() const { return calls_; }
  // ioctl on the open device through the call table (-1 and errno on
  // failure; ENODEV without a device).
  int Ioctl(unsigned long request, void *arg) const;

  // Russian text for an errno of the device ("Устройство занято", ...).
  static QString ErrorText(int err);

  // ---- camera settings (VideoGrabberControls.cpp)
  // The picture properties of the open device over its controls; without a
  // device every property is unavailable and nothing is sent.
  bool IsVideoQualitySettingAvailable(VideoQuality q) const { return VideoQualityState(q).available; }
  int VideoQualityMin(VideoQuality q) const { return VideoQualityState(q).min; }
  int VideoQualityMax(VideoQuality q) const { return VideoQualityState(q).max; }
  int VideoQualityStep(VideoQuality q) const { return VideoQualityState(q).step; }
  int VideoQualityValue(VideoQuality q) const { return VideoQualityState(q).value; }
  bool VideoQualityAuto(VideoQuality q) const { return VideoQualityState(q).autoOn; }
  bool IsCameraControlSettingAvailable(CameraControl c) const { return CameraControlState(c).available; }
  int CameraControlMin(CameraControl c) const { return CameraControlState(c).min; }
  int CameraControlMax(CameraControl c) const { return CameraControlState(c).max; }
  int CameraControlStep(CameraControl c) const { return CameraControlState(c).step; }
  int CameraControlValue(CameraControl c) const { return CameraControlState(c).value; }
  bool CameraControlAuto(CameraControl c) const { return CameraControlState(c).autoOn; }
  // All of one property in one reading.
  PropertyState VideoQualityState(VideoQuality q) const;
  PropertyState CameraControlState(CameraControl c) const;
  bool SetVideoQuality(VideoQuality q, bool autoOn, bool toDefault, int value);
  bool SetCameraControl(CameraControl c, bool autoOn, bool toDefault, int value);
  // The mirrors are settings: they reach each device when it is opened, and
  // the open one at once.
  void SetVideoProcessing_FlipVertical(bool on);
  void SetVideoProcessing_FlipHorizontal(bool on);
  bool VideoProcessing_FlipVertical() const { return flipV_; }
  bool VideoProcessing_FlipHorizontal() const { return flipH_; }
  // These members as the camera settings window takes them.
  CameraSettingsTarget &CameraSettings() override;

  // ---- settings kept per camera (CameraProfiles.h)
  // From now on each device opened gets its stored profile, before it
  // streams; what it refuses is told once through ErrorOccurred.
  void UseCameraProfiles(const QString &programFolder);
  bool HasCameraProfile() const;
  // The open device's state now becomes its profile.
  base::WriteOutcome RememberCameraProfile();
  base::WriteOutcome ForgetCameraProfile();
  // Every property of the open device to its driver default; what was
  // refused, by row label.
  QStringList ResetCameraToDefaults();
  // The keys of the devices found (DeviceKey of each index).
  QStringList DeviceKeys() const;

 private:
  V4l2PictureControls PictureControls() const;
  void ApplyStoredProfile();
  std::unique_ptr<class CameraProfileStore> profiles_;
  void SyncMirrorFlags();
  V4l2Mirrors mirrors_;
  std::unique_ptr<CameraSettingsTarget> cameraSettings_;


 private:
  // Mirroring (camera settings): set on the device when it is opened, put
  // back before it is closed, and done on each converted frame where the
  // device cannot. Defined in VideoGrabberControls.cpp.
  void ApplyMirrorsOnOpen();
  void RestoreMirrorsOnClose();
  void MirrorFrame(QImage &frame);  // on the capture thread
  std::atomic<bool> flipV_{false}, flipH_{false}, hwFlipV_{false}, hwFlipH_{false};

  struct Node {
    std::string path;
    QString card;
    QString key;
  };

  void CloseDevice();
  void LoadDeviceLists();
  void ReadCurrentFormat();
  void SelectSizeFromFormat();
  bool ApplyFormat(uint32_t fourcc, int w, int h);
  void OnDeviceLost();
  void Report(const QString &what, int err);
  // Runs `change` with the stream stopped, restarting it after when it ran.
  bool WithStreamStopped(const std::function<bool()> &change);

  const V4l2Calls calls_;
  std::vector<Node> nodes_;
  QStringList deviceNames_;
  int device_ = -1;
  int fd_ = -1;

  std::vector<FormatEntry> formats_;
  std::vector<SizeEntry> sizes_;
  int size_ = -1;
  // Every (format, size) the device offers, for the size list.
  struct Offer {
    SizeEntry size;
    bool compressed = false;
  };
  std::vector<Offer> offered_;
  bool preferUncompressed_ = false;
  void BuildSizes();
  struct InputEntry {
    QString name;
    uint32_t status = 0;
  };
  std::vector<InputEntry> inputs_;
  int input_ = -1;
  struct StdEntry {
    uint64_t id = 0;
    QString name;
  };
  std::vector<StdEntry> standards_;
  int standard_ = -1;

  uint32_t curFourcc_ = 0;
  int curWidth_ = 0, curHeight_ = 0;
  struct Private;
  std::unique_ptr<Private> p_;

  bool lost_ = false;
  QString storagePath_;
  std::unique_ptr<VideoStream> stream_;
};
