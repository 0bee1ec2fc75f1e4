#pragma once
// Logic of the camera settings window (no widget header): the record
// "Config/Capture.stp" and the state of one setting row from what the
// device reports.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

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

// "Config/Capture.stp": 1288 bytes, little-endian, no header. Only the two
// mirror bytes have a meaning; everything else is kept as it was read.
struct CapSave {
  static constexpr int kSize = 1288;

  QString FilePath;
  std::array<uint8_t, 20> Flags{};  // [0] vertical mirror, [1] horizontal mirror
  std::array<int32_t, 20> ReservedInts{};
  uint32_t Padding = 0;
  std::array<std::array<int32_t, 2>, 20> ReservedPairs{};
  std::array<char, 1024> ReservedText{};  // zero-terminated; the bytes after the zero are kept too

  bool FlipVertical() const { return Flags[0] != 0; }
  bool FlipHorizontal() const { return Flags[1] != 0; }
  void SetFlipVertical(bool on) { Flags[0] = on ? 1 : 0; }
  void SetFlipHorizontal(bool on) { Flags[1] = on ? 1 : 0; }

  QByteArray ToBytes() const;
  // Takes the first 1288 bytes; what a shorter array lacks is zero.
  void FromBytes(const QByteArray &bytes);

  struct LoadOutcome {
    bool existed = false;   // there was a file at FilePath
    bool readable = false;  // and it could be opened
    QString error;          // why not (a fifo or a folder there, no permission)
    int bytesRead = 0;
    base::WriteOutcome created;  // the file written when there was none
  };
  // Reads the file at FilePath. A missing file is created from the current
  // block; one that cannot be opened leaves the block all zero.
  LoadOutcome LoadFromFile();
  // Writes the whole block to FilePath (its folder is made when missing);
  // the old file stays as it was when the write does not reach the disk.
  base::WriteOutcome SaveToFile() const;
};

// What the device reports of one property.
struct PropertyState {
  bool available = false;  // the control exists, is not disabled and its range is sound
  int min = 0, max = 0, step = 0, value = 0, defaultValue = 0;
  bool hasAuto = false;   // the device has an automatic control for this property
  bool autoOn = false;    // and it is on
  bool inactive = false;  // the device marks the value as not in use now
};

// What one row of the window shows.
struct RowState {
  bool barEnabled = false;
  int min = 0, max = 1, tickInterval = 0, position = 1;
  bool autoEnabled = false, autoChecked = false;
  bool buttonEnabled = false;
  bool operator==(const RowState &) const = default;
};

// The row for a property: the neutral positions when it is not available;
// "Авто" only where the device has an automatic control; the bar and
// "По умолчанию" only while the value is in the user's hands; the value
// clamped into the range for display.
RowState RowStateFor(const PropertyState &p);

// What the camera settings window works on: the capture window's video
// device (VideoGrabber), or anything else that offers its properties.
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
