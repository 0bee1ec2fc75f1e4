// Camera settings members of VideoGrabber: the picture properties over the
// device's controls and the mirrors, in hardware where the device can.
#include "acquire/video/VideoGrabber.h"

#include <cerrno>

namespace {

// The window's view of a grabber.
class GrabberSettings final : public CameraSettingsTarget {
public:
  explicit GrabberSettings(VideoGrabber &g) : g_(g) {}
  PropertyState VideoQualityState(VideoQuality q) override { return g_.VideoQualityState(q); }
  PropertyState CameraControlState(CameraControl c) override { return g_.CameraControlState(c); }
  bool SetVideoQuality(VideoQuality q, bool autoOn, bool toDefault, int value) override {
    return g_.SetVideoQuality(q, autoOn, toDefault, value);
  }
  bool SetCameraControl(CameraControl c, bool autoOn, bool toDefault, int value) override {
    return g_.SetCameraControl(c, autoOn, toDefault, value);
  }
  void SetVideoProcessing_FlipVertical(bool on) override { g_.SetVideoProcessing_FlipVertical(on); }
  void SetVideoProcessing_FlipHorizontal(bool on) override { g_.SetVideoProcessing_FlipHorizontal(on); }

private:
  VideoGrabber &g_;
};

}  // namespace

V4l2PictureControls VideoGrabber::PictureControls() const {
  return V4l2PictureControls([this](unsigned long request, void *arg) { return Ioctl(request, arg); });
}

PropertyState VideoGrabber::VideoQualityState(VideoQuality q) const {
  return fd_ >= 0 ? PictureControls().Quality(q) : PropertyState{};
}

PropertyState VideoGrabber::CameraControlState(CameraControl c) const {
  return fd_ >= 0 ? PictureControls().Camera(c) : PropertyState{};
}

bool VideoGrabber::SetVideoQuality(VideoQuality q, bool autoOn, bool toDefault, int value) {
  return fd_ >= 0 && PictureControls().SetQuality(q, autoOn, toDefault, value);
}

bool VideoGrabber::SetCameraControl(CameraControl c, bool autoOn, bool toDefault, int value) {
  return fd_ >= 0 && PictureControls().SetCamera(c, autoOn, toDefault, value);
}

CameraSettingsTarget &VideoGrabber::CameraSettings() {
  if (!cameraSettings_)
    cameraSettings_ = std::make_unique<GrabberSettings>(*this);
  return *cameraSettings_;
}

// The capture thread reads these flags for every frame.
void VideoGrabber::SyncMirrorFlags() {
  flipV_ = mirrors_.Wanted(true);
  flipH_ = mirrors_.Wanted(false);
  hwFlipV_ = flipV_ && !mirrors_.SoftwareVertical();
  hwFlipH_ = flipH_ && !mirrors_.SoftwareHorizontal();
}

void VideoGrabber::SetVideoProcessing_FlipVertical(bool on) {
  const V4l2PictureControls controls = PictureControls();
  mirrors_.Set(true, on, fd_ >= 0 && !lost_ ? &controls : nullptr);
  SyncMirrorFlags();
}

void VideoGrabber::SetVideoProcessing_FlipHorizontal(bool on) {
  const V4l2PictureControls controls = PictureControls();
  mirrors_.Set(false, on, fd_ >= 0 && !lost_ ? &controls : nullptr);
  SyncMirrorFlags();
}

void VideoGrabber::ApplyMirrorsOnOpen() {
  mirrors_.DeviceOpened(PictureControls());
  SyncMirrorFlags();
}

void VideoGrabber::RestoreMirrorsOnClose() {
  mirrors_.DeviceClosing(PictureControls());
  SyncMirrorFlags();
}

void VideoGrabber::MirrorFrame(QImage &frame) {
  const bool h = flipH_ && !hwFlipH_, v = flipV_ && !hwFlipV_;
  if (h || v)
    frame = frame.mirrored(h, v);
}
