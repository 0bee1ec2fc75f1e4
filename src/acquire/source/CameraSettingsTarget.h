#pragma once
// The picture properties a camera settings window works on, and the target
// it works through: the same rows for every kind of camera the capture
// window reaches.

#include <QString>
#include <QStringList>

#include "base/SafeWrite.h"

// The picture properties in the order of their ordinals; a row of the
// window sits at the ordinal (video quality) or at 9 + the ordinal (camera
// control).
enum class VideoQuality : int {
  Brightness = 0,
  Contrast = 1,
  Hue = 2,
  Saturation = 3,
  Sharpness = 4,
  Gamma = 5,
  ColorEnable = 6,
  WhiteBalance = 7,
  BacklightCompensation = 8,
  Gain = 9,
};
enum class CameraControl : int {
  Pan = 0,
  Tilt = 1,
  Roll = 2,
  Zoom = 3,
  Exposure = 4,
  Iris = 5,
  Focus = 6,
};
inline constexpr int kSettingRowCount = 16;
constexpr int RowIndex(VideoQuality q) { return int(q); }
constexpr int RowIndex(CameraControl c) { return 9 + int(c); }

// What the device reports of one property.
struct PropertyState {
  bool available = false;  // the control exists, is not disabled and its range is sound
  int min = 0, max = 0, step = 0, value = 0, defaultValue = 0;
  bool hasAuto = false;   // the device has an automatic control for this property
  bool autoOn = false;    // and it is on
  bool inactive = false;  // the device marks the value as not in use now
};

// What the camera settings window works on: the capture window's camera
// (a Video4Linux2 device or a GenICam camera), or anything else that offers
// its properties.
class CameraSettingsTarget {
public:
  virtual ~CameraSettingsTarget() = default;
  virtual PropertyState VideoQualityState(VideoQuality q) = 0;
  virtual PropertyState CameraControlState(CameraControl c) = 0;
  // autoOn selects the device's automatic control; toDefault resets the
  // property to the device's default; else value is applied.
  virtual bool SetVideoQuality(VideoQuality q, bool autoOn, bool toDefault, int value) = 0;
  virtual bool SetCameraControl(CameraControl c, bool autoOn, bool toDefault, int value) = 0;
  virtual void SetVideoProcessing_FlipVertical(bool on) = 0;
  virtual void SetVideoProcessing_FlipHorizontal(bool on) = 0;

  // Settings kept per camera (CameraProfiles.h) in the settings file of a
  // program folder. A target that keeps nothing does nothing here.
  virtual void UseProfilesIn(const QString &programFolder) { (void)programFolder; }
  // The open camera's state now becomes its profile (after the user changed
  // a row).
  virtual base::WriteOutcome RememberProfile() { return {true, {}}; }
  // Every property to its driver default; the labels of what was refused.
  virtual QStringList ResetAllToDefaults() { return {}; }
  virtual base::WriteOutcome ForgetProfile() { return {true, {}}; }
  virtual bool HasDevice() { return false; }
};
