#pragma once
// Camera settings that stay with each camera: the values and automatic
// states of the picture properties, kept per device identity in the
// program's settings file ("Config/ImMensur.ini", group "CameraProfiles"),
// and put back on the device when it is opened.
//
// A camera has a profile only once the user changed one of its rows in the
// camera settings window; a camera without one is left as its driver has it.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "acquire/video/KorvaneCameraSettings.h"
#include "base/SafeWrite.h"

class V4l2PictureControls;

// The properties a profile keeps, in the order they are applied within
// each pass.
struct ProfileProperty {
  bool camera = false;  // a camera control, else a video quality
  int ordinal = 0;      // of VideoQuality or CameraControl
  const char *key;      // its name in the settings file
  const char *label;    // its row's label, for messages
};
extern const std::array<ProfileProperty, 10> kProfileProperties;

struct CameraProfile {
  struct Entry {
    bool known = false;  // the profile holds this property
    int value = 0;
    bool autoOn = false;
    bool operator==(const Entry &) const = default;
  };
  std::array<Entry, 10> entries{};  // by the position in kProfileProperties
  bool empty() const;
  bool operator==(const CameraProfile &) const = default;
};

// What the device reports now, as a profile: every available property with
// its value and automatic state.
CameraProfile SnapshotProfile(const V4l2PictureControls &device);

// Puts a profile on an open device: first every automatic mode (switched on,
// or off where a value is kept by hand), then the values, each clamped to the
// range the device reports today. What the device does not have or refuses
// is named (the row labels, once each) and the rest still goes through.
QStringList ApplyProfile(const V4l2PictureControls &device, const CameraProfile &profile);

// Every property back to the default its driver reports, automatic modes
// included (the value first, then the automatic control where its default
// is on). Names what was refused.
QStringList ResetToDriverDefaults(const V4l2PictureControls &device);

// The profiles in the settings file of a program folder.
class CameraProfileStore {
public:
  explicit CameraProfileStore(QString programFolder) : folder_(std::move(programFolder)) {}
  std::optional<CameraProfile> Load(const QString &deviceKey) const;
  base::WriteOutcome Save(const QString &deviceKey, const CameraProfile &profile) const;
  base::WriteOutcome Forget(const QString &deviceKey) const;
  static QString GroupOf(const QString &deviceKey);

private:
  QString folder_;
};

// The one message for what a device refused of its profile.
QString ProfileRefusedText(const QStringList &labels);
