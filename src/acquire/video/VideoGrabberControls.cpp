// Camera settings members of VideoGrabber: the picture properties over the
// device's controls and the mirrors, in hardware where the device can.
#include "acquire/video/VideoGrabber.h"

#include "acquire/video/CameraProfiles.h"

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
  void UseProfilesIn(const QString &programFolder) override { g_.UseCameraProfiles(programFolder); }
  base::WriteOutcome RememberProfile() override { return g_.RememberCameraProfile(); }
  QStringList ResetAllToDefaults() override { return g_.ResetCameraToDefaults(); }
  base::WriteOutcome ForgetProfile() override { return g_.ForgetCameraProfile(); }
  // A lost device can still have its descriptor open, so both conditions are tested; the setters
  // for the mirrors and the profile calls below use the same pair.
  bool HasDevice() override { return g_.Fd() >= 0 && !g_.IsDeviceLost(); }

private:
  // Not owned. The grabber holds this adapter in cameraSettings_, so the reference stays valid for
  // as long as the adapter exists.
  VideoGrabber &g_;
};

}  // namespace

V4l2PictureControls VideoGrabber::PictureControls() const {
  // Built anew for each call and holding no descriptor: requests go through Ioctl(), which uses
  // whatever device is open at that moment. The lambda captures this, so the result must not
  // outlive the grabber.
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
  // Made on first use and then kept, so callers get the same object each time, across device
  // changes too.
  if (!cameraSettings_)
    cameraSettings_ = std::make_unique<GrabberSettings>(*this);
  return *cameraSettings_;
}

// The capture thread reads these flags for every frame.
void VideoGrabber::SyncMirrorFlags() {
  // The wanted flags are stored first because the hardware flags are derived from them. With a
  // vertical flip wanted that the device cannot do, SoftwareVertical() is true, so flipV_ is true
  // and hwFlipV_ false, and MirrorFrame() turns the picture.
  flipV_ = mirrors_.Wanted(true);
  flipH_ = mirrors_.Wanted(false);
  hwFlipV_ = flipV_ && !mirrors_.SoftwareVertical();
  hwFlipH_ = flipH_ && !mirrors_.SoftwareHorizontal();
}

void VideoGrabber::SetVideoProcessing_FlipVertical(bool on) {
  const V4l2PictureControls controls = PictureControls();
  // The first argument picks the axis, true for vertical. Without a usable device a null pointer
  // is passed, so only the wish is recorded, and ApplyMirrorsOnOpen() brings it to the next
  // device.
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
  // Needs the descriptor still open, since putting the controls back goes through Ioctl().
  mirrors_.DeviceClosing(PictureControls());
  SyncMirrorFlags();
}

void VideoGrabber::MirrorFrame(QImage &frame) {
  // Only an axis the device does not mirror itself is done here; flipping it again would cancel
  // the hardware flip. With both wanted and only the horizontal one in hardware, h is false and v
  // true.
  const bool h = flipH_ && !hwFlipH_, v = flipV_ && !hwFlipV_;
  if (h || v)
    frame = frame.mirrored(h, v);
}

// ------------------------------------------------------------------ profiles

void VideoGrabber::UseCameraProfiles(const QString &programFolder) {
  // Replaces any earlier store. A device already open keeps its settings, as nothing is applied
  // here.
  profiles_ = std::make_unique<CameraProfileStore>(programFolder);
}

bool VideoGrabber::HasCameraProfile() const {
  return profiles_ && profiles_->Load(DeviceKey()).has_value();
}

void VideoGrabber::ApplyStoredProfile() {
  if (!profiles_ || fd_ < 0)
    return;
  const std::optional<CameraProfile> profile = profiles_->Load(DeviceKey());
  if (!profile)
    return;  // left as its driver has it
  const QStringList refused = ApplyProfile(PictureControls(), *profile);
  if (!refused.isEmpty())
    emit ErrorOccurred(ProfileRefusedText(refused));
}

base::WriteOutcome VideoGrabber::RememberCameraProfile() {
  // With no store in use there is nothing to write, and this is not reported as a failure.
  if (!profiles_)
    return {true, {}};
  if (fd_ < 0 || lost_)
    return {false, ErrorText(ENODEV)};
  return profiles_->Save(DeviceKey(), SnapshotProfile(PictureControls()));
}

base::WriteOutcome VideoGrabber::ForgetCameraProfile() {
  // Needs only the key, not a working device, so the profile of a lost camera can still be
  // removed.
  if (!profiles_ || DeviceKey().isEmpty())
    return {true, {}};
  return profiles_->Forget(DeviceKey());
}

QStringList VideoGrabber::ResetCameraToDefaults() {
  // An empty list also means that nothing was refused, so the result alone does not show whether a
  // device was there.
  if (fd_ < 0 || lost_)
    return {};
  return ResetToDriverDefaults(PictureControls());
}
