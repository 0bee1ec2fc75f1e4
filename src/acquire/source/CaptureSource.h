#pragma once
// What the capture window asks of a camera, whatever reaches it: the
// Video4Linux2 grabber and a GenICam camera each implement it, and a set of
// sources (CaptureSourceSet.h) shows them as one device list. Everything here
// runs on the GUI thread; frames come through FrameArrived and LatestFrame.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include "acquire/source/CameraSettingsTarget.h"
#include "imagelib/DeepFrame.h"

enum FrameDestination { fc_TBitmap = 0, fc_File = 1 };

class CaptureSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~CaptureSource() override = default;

  // ---- devices
  // Looks for devices again. A source whose search takes time answers
  // later through DevicesChanged; the selected device stays selected when it
  // is still there.
  virtual void RefreshDevices() = 0;
  virtual QStringList VideoDevices() const = 0;
  virtual int VideoDevice() const = 0;
  // Opens the device of that index (closing the one in use) and raises
  // VideoDeviceSelected; -1 closes the device. False when it cannot be opened.
  virtual bool SetVideoDevice(int index) = 0;
  // The stable key of the selected device (base/DeviceIdentity.h), empty
  // when none is selected.
  virtual QString DeviceKey() const = 0;

  // ---- sizes, inputs, standards: one text per entry
  virtual QStringList VideoSizes() const = 0;
  virtual int VideoSize() const = 0;
  virtual bool SetVideoSize(int index) = 0;
  virtual QStringList VideoInputs() const = 0;
  virtual int VideoInput() const = 0;
  virtual bool SetVideoInput(int index) = 0;
  virtual QStringList AnalogVideoStandards() const = 0;
  virtual int AnalogVideoStandard() const = 0;
  virtual bool SetAnalogVideoStandard(int index) = 0;
  // Whether the standard and input lists offer a choice.
  virtual bool GetIsAnalogVideoDecoderAvailable() const = 0;
  virtual bool GetIsVideoCrossbarAvailable() const = 0;
  // The size of the frames the device gives now.
  virtual QSize FrameSize() const = 0;

  // ---- streaming
  virtual bool StartPreview() = 0;
  virtual void StopPreview() = 0;
  virtual bool IsPreviewing() const = 0;
  virtual bool IsDeviceLost() const = 0;
  // Requests the next whole frame; FrameCaptureCompleted answers it.
  virtual void CaptureFrameTo(FrameDestination dest, const QString &fileName) = 0;
  // Where frames captured to a file go (fc_File).
  virtual void SetStoragePath(const QString &path) = 0;
  // The newest frame; clears the notification so that the next frame raises
  // FrameArrived again.
  virtual QImage LatestFrame() = 0;
  // The last captured frame with its samples at their own depth where it
  // has more than 8 bits of grey (else only its picture, or nothing).
  virtual imagelib::DeepFrame LastCaptureAtDepth() const { return {}; }

  // ---- camera settings: the rows of the camera settings window over this
  // source's open device.
  virtual CameraSettingsTarget &CameraSettings() = 0;

 signals:
  // The device list changed without a call here (a search ended).
  void DevicesChanged();
  void VideoDeviceSelected();
  void FrameArrived();
  void FrameCaptureCompleted(const QImage &frameBitmap, int bitmapWidth, int bitmapHeight, qint64 frameNumber,
                             double frameTime, int destType, const QString &fileName, bool success,
                             qint64 frameId);
  // The device is gone (unplugged); streaming has stopped.
  void DeviceLost();
  // A change the device refused, in Russian, for the user.
  void ErrorOccurred(const QString &message);
  // The format, size, input or standard changed (after a restart of the stream).
  void StreamChanged();
  // No good frame for a while (true), or good frames again (false).
  void NoFrames(bool none);
  // The stream ended on repeated errors of the device; `message` says why.
  void StreamEnded(const QString &message);
};
