#pragma once
// The capture window's source over GenICam cameras (CaptureSource.h): the
// cameras a search found, the full sensor and its binning and decimation
// steps as the size list, one "—" entry for the input and the standard, frames from the
// camera's own thread, and the camera settings rows over the features the
// Standard Features Naming Convention names.
//
// The search runs beside the GUI thread (GenicamDiscovery): RefreshDevices
// returns at once and DevicesChanged tells when the list is filled.

#include <QList>
#include <QTimer>

#include <memory>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/source/CaptureSource.h"

class GenicamDiscovery;

class GenicamSource final : public CaptureSource {
  Q_OBJECT

 public:
  explicit GenicamSource(QObject *parent = nullptr);
  ~GenicamSource() override;

  void RefreshDevices() override;
  // Whether a search is under way.
  bool IsSearching() const;
  QStringList VideoDevices() const override;
  int VideoDevice() const override { return device_; }
  bool SetVideoDevice(int index) override;
  QString DeviceKey() const override;
  QStringList VideoSizes() const override;
  int VideoSize() const override { return size_; }
  bool SetVideoSize(int index) override;
  QStringList VideoInputs() const override;
  int VideoInput() const override { return device_ >= 0 ? 0 : -1; }
  bool SetVideoInput(int index) override { return device_ >= 0 && index == 0; }
  QStringList AnalogVideoStandards() const override;
  int AnalogVideoStandard() const override { return device_ >= 0 ? 0 : -1; }
  bool SetAnalogVideoStandard(int index) override { return device_ >= 0 && index == 0; }
  bool GetIsAnalogVideoDecoderAvailable() const override { return false; }
  bool GetIsVideoCrossbarAvailable() const override { return false; }
  QSize FrameSize() const override;
  bool StartPreview() override;
  void StopPreview() override;
  bool IsPreviewing() const override { return camera_->IsStreaming(); }
  bool IsDeviceLost() const override { return device_ >= 0 && camera_->IsLost(); }
  void CaptureFrameTo(FrameDestination dest, const QString &fileName) override;
  void SetStoragePath(const QString &) override {}
  QImage LatestFrame() override;
  imagelib::DeepFrame LastCaptureAtDepth() const override { return capturedDeep_; }
  CameraSettingsTarget &CameraSettings() override;

  // The cameras of the last search, and the open one.
  const QList<GenicamDeviceInfo> &Cameras() const { return cameras_; }
  GenicamCamera &Camera() { return *camera_; }
  // How long a capture waits for a frame before it is told as failed.
  void SetCaptureTimeoutMs(int ms) { captureTimeout_.setInterval(ms); }

 private:
  class Settings;
  void Found(const QList<GenicamDeviceInfo> &cameras);
  void OnFrame(quint64 sequence);
  void CloseCamera();
  void ChooseFormatAndRate();
  void FailCapture();

  GenicamDiscovery *discovery_ = nullptr;
  QList<GenicamDeviceInfo> cameras_;
  int device_ = -1;
  GenicamCamera *camera_ = nullptr;
  QList<GenicamSize> sizes_;
  int size_ = -1;
  bool capturePending_ = false;
  QTimer captureTimeout_;
  imagelib::DeepFrame capturedDeep_;
  std::unique_ptr<Settings> settings_;
};
