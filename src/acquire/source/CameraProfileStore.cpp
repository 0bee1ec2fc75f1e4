/*
 * Carries picture settings between a live camera, a CameraProfile in memory and the settings file.
 * One table of properties drives every step: position i in it is also position i in a profile's
 * entries, and its key names the stored values. A snapshot reads the camera, Save and Load
 * translate between entries and keys, and ApplyProfile sends entries back and collects the labels
 * of what did not go through. The store holds only the folder and opens the settings anew in each
 * call.
 */
#include "acquire/source/CameraProfileStore.h"

#include <QCoreApplication>
#include <QMap>
#include <QVariant>

#include <algorithm>

#include "base/AppSettings.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CameraProfiles)
};

}  // namespace

// Entries are matched by position, so the size must stay equal to that of CameraProfile::entries.
// Changing a key orphans the values already stored under it. The labels are only marked for
// translation here; Texts::tr looks them up later, so both must use the context "CameraProfiles".
const std::array<ProfileProperty, 10> kProfileProperties = {{
    {false, int(VideoQuality::Brightness), "Brightness", QT_TRANSLATE_NOOP("CameraProfiles", "Яркость")},
    {false, int(VideoQuality::Contrast), "Contrast", QT_TRANSLATE_NOOP("CameraProfiles", "Контраст")},
    {false, int(VideoQuality::Hue), "Hue", QT_TRANSLATE_NOOP("CameraProfiles", "Тон")},
    {false, int(VideoQuality::Saturation), "Saturation", QT_TRANSLATE_NOOP("CameraProfiles", "Насыщенность")},
    {false, int(VideoQuality::Sharpness), "Sharpness", QT_TRANSLATE_NOOP("CameraProfiles", "Четкость")},
    {false, int(VideoQuality::Gamma), "Gamma", QT_TRANSLATE_NOOP("CameraProfiles", "Гамма")},
    {false, int(VideoQuality::WhiteBalance), "WhiteBalance", QT_TRANSLATE_NOOP("CameraProfiles", "Баланс белого")},
    {false, int(VideoQuality::Gain), "Gain", QT_TRANSLATE_NOOP("CameraProfiles", "Усиление")},
    {true, int(CameraControl::Exposure), "Exposure", QT_TRANSLATE_NOOP("CameraProfiles", "Экспозиция")},
    {true, int(CameraControl::Focus), "Focus", QT_TRANSLATE_NOOP("CameraProfiles", "Фокус")},
}};

namespace {


// The ordinal means nothing without the flag: 4 is Exposure for a camera control but Sharpness for
// a video quality.
PropertyState StateOf(CameraSettingsTarget &camera, const ProfileProperty &p) {
  return p.camera ? camera.CameraControlState(CameraControl(p.ordinal))
                  : camera.VideoQualityState(VideoQuality(p.ordinal));
}

bool SetOn(CameraSettingsTarget &camera, const ProfileProperty &p, bool autoOn, int value) {
  return p.camera ? camera.SetCameraControl(CameraControl(p.ordinal), autoOn, false, value)
                  : camera.SetVideoQuality(VideoQuality(p.ordinal), autoOn, false, value);
}

}  // namespace

void ProfileRefusals::Add(const ProfileProperty &p) {
  // Duplicates are compared as translated text, the form the message shows.
  const QString l = Texts::tr(p.label);
  if (!labels.contains(l))
    labels << l;
}

bool CameraProfile::empty() const {
  return std::none_of(entries.begin(), entries.end(), [](const Entry &e) { return e.known; });
}

CameraProfile SnapshotProfile(CameraSettingsTarget &camera) {
  CameraProfile out;
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const PropertyState s = StateOf(camera, kProfileProperties[i]);
    if (!s.available)
      continue;
    // An automatic state counts only where the device has such a mode; otherwise ApplyProfile
    // would refuse the entry for lacking it.
    out.entries[i] = {true, s.value, s.hasAuto && s.autoOn};
  }
  return out;
}

QStringList ApplyProfile(CameraSettingsTarget &camera, const CameraProfile &profile) {
  ProfileRefusals refused;
  for (bool automatic : {true, false})
    for (size_t i = 0; i < kProfileProperties.size(); ++i) {
      const CameraProfile::Entry &e = profile.entries[i];
      if (!e.known || e.autoOn != automatic)
        continue;
      const ProfileProperty &p = kProfileProperties[i];
      // Read anew for each property, just before it is set, so the clamp uses the range the camera
      // reports after the earlier changes.
      const PropertyState s = StateOf(camera, p);
      // The order matters: an unavailable property is refused before its range reaches std::clamp,
      // which needs min <= max. With a range of 0 to 255, a stored 300 is sent as 255 and is not a
      // refusal.
      if (!s.available || (e.autoOn && !s.hasAuto) || !SetOn(camera, p, e.autoOn, std::clamp(e.value, s.min, s.max)))
        refused.Add(p);
    }
  return refused.labels;
}

QString CameraProfileStore::GroupOf(const QString &deviceKey) {
  return QStringLiteral("CameraProfiles/") + base::AppSettings::KeyPart(deviceKey);
}

std::optional<CameraProfile> CameraProfileStore::Load(const QString &deviceKey) const {
  if (deviceKey.isEmpty())
    return std::nullopt;
  const base::AppSettings settings(folder_);
  const QString group = GroupOf(deviceKey);
  CameraProfile out;
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const QString key = group + QLatin1Char('/') + QLatin1String(kProfileProperties[i].key);
    bool okValue = false;
    const int value = settings.Value(key).toInt(&okValue);
    const QVariant autoOn = settings.Value(key + QStringLiteral("Auto"));
    // A hand-edited entry that is not a number is left out, not read as 0.
    if (!okValue && !autoOn.toBool())
      continue;
    // An entry with automatic on survives an unreadable number: it gets 0, which ApplyProfile
    // clamps into the range.
    out.entries[i] = {true, okValue ? value : 0, autoOn.toBool()};
  }
  // A group without one usable entry counts as no profile, even if its Device value is there.
  if (out.empty())
    return std::nullopt;
  return out;
}

base::WriteOutcome CameraProfileStore::Save(const QString &deviceKey, const CameraProfile &profile) const {
  if (deviceKey.isEmpty())
    return {false, Texts::tr("камера не выбрана")};
  base::AppSettings settings(folder_);
  const QString group = GroupOf(deviceKey);
  QMap<QString, QVariant> values;
  // The identity is kept as given, since the group name holds only what KeyPart makes of it.
  values.insert(group + QStringLiteral("/Device"), deviceKey);
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const CameraProfile::Entry &e = profile.entries[i];
    if (!e.known)
      continue;
    // Each known property gives two keys, such as Exposure and ExposureAuto, the pair Load reads
    // back.
    const QString key = group + QLatin1Char('/') + QLatin1String(kProfileProperties[i].key);
    values.insert(key, e.value);
    values.insert(key + QStringLiteral("Auto"), e.autoOn);
  }
  return settings.SetValues(values);
}

base::WriteOutcome CameraProfileStore::Forget(const QString &deviceKey) const {
  base::AppSettings settings(folder_);
  return settings.Remove(GroupOf(deviceKey));
}

// Expects the translated labels ApplyProfile returns; an empty list would leave the sentence
// naming nothing.
QString ProfileRefusedText(const QStringList &labels) {
  return Texts::tr("Камера не приняла сохранённые настройки: %1. Остальные применены.")
      .arg(labels.join(QStringLiteral(", ")));
}
