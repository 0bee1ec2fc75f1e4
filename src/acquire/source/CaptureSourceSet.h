#pragma once
// Several capture sources shown as one: their device lists one after the
// other (the Video4Linux2 devices, then the GenICam cameras), and every
// other call going to the source whose device is selected. Selecting a
// device of another source closes the device of the one before.

#include <QList>

#include <memory>

#include "acquire/source/CaptureSource.h"

class CaptureSourceSet final : public CaptureSource {
  Q_OBJECT

 public:
  explicit CaptureSourceSet(QObject *parent = nullptr);
  ~CaptureSourceSet() override;

  // Appends a source (not taken over); its devices follow those of the
  // sources added before it. It gets the mirrors set so far.
  void Add(CaptureSource *source);
  const QList<CaptureSource *> &Sources() const { return sources_; }
  // The source of the selected device, or null when none is selected.
  CaptureSource *Active() const { return active_; }

  void RefreshDevices() override;
  QStringList VideoDevices() const override;
  int VideoDevice() const override;
  bool SetVideoDevice(int index) override;
  QString DeviceKey() const override;
  QStringList VideoSizes() const override;
  int VideoSize() const override;
  bool SetVideoSize(int index) override;
  QStringList VideoInputs() const override;
  int VideoInput() const override;
  bool SetVideoInput(int index) override;
  QStringList AnalogVideoStandards() const override;
  int AnalogVideoStandard() const override;
  bool SetAnalogVideoStandard(int index) override;
  bool GetIsAnalogVideoDecoderAvailable() const override;
  bool GetIsVideoCrossbarAvailable() const override;
  QSize FrameSize() const override;
  bool StartPreview() override;
  void StopPreview() override;
  bool IsPreviewing() const override;
  bool IsDeviceLost() const override;
  void CaptureFrameTo(FrameDestination dest, const QString &fileName) override;
  void SetStoragePath(const QString &path) override;
  QImage LatestFrame() override;
  imagelib::DeepFrame LastCaptureAtDepth() const override;
  CameraSettingsTarget &CameraSettings() override;

 private:
  class Settings;
  friend class Settings;
  // The index of the first device of `source` in the whole list.
  int Offset(const CaptureSource *source) const;
  QList<CaptureSource *> sources_;
  CaptureSource *active_ = nullptr;
  std::unique_ptr<Settings> settings_;
  bool flipV_ = false, flipH_ = false;
};
