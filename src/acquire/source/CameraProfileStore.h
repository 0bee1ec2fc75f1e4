#pragma once
// Camera settings that stay with each camera: the values and automatic
// states of the picture properties, kept per device identity in the
// program's settings file ("Config/ImMensur.ini", group "CameraProfiles"),
// and put back on the camera when it is opened. The same for every kind of
// camera the capture window reaches.
//
// A camera has a profile only once the user changed one of its rows in the
// camera settings window; a camera without one is left as its driver has it.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "acquire/source/CameraSettingsTarget.h"
#include "base/SafeWrite.h"

// The properties a profile keeps, in the order they are applied within
// each pass.
struct ProfileProperty {
  bool camera = false;  // a camera control, else a video quality
  int ordinal = 0;      // of VideoQuality or CameraControl
  const char *key;      // its name in the settings file
  const char *label;    // its row's label, for messages
};
extern const std::array<ProfileProperty, 10> kProfileProperties;

// The labels of the properties a camera refused, each once.
struct ProfileRefusals {
  QStringList labels;
  void Add(const ProfileProperty &p);
};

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

// What a camera's rows show now, as a profile: every available property
// with its value and automatic state.
CameraProfile SnapshotProfile(CameraSettingsTarget &camera);
// Puts a profile on a camera through its rows: first every automatic mode
// that is on, then the values kept by hand (which switch the automatic mode
// off), each clamped to today's range. Names what the camera does not have
// or refuses (the row labels, once each); the rest still goes through.
QStringList ApplyProfile(CameraSettingsTarget &camera, const CameraProfile &profile);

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
