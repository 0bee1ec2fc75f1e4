#include "acquire/video/CameraProfiles.h"

#include <algorithm>

#include "acquire/video/V4l2PictureControls.h"
#include "base/AppSettings.h"

const std::array<ProfileProperty, 10> kProfileProperties = {{
    {false, int(VideoQuality::Brightness), "Brightness", "Яркость"},
    {false, int(VideoQuality::Contrast), "Contrast", "Контраст"},
    {false, int(VideoQuality::Hue), "Hue", "Тон"},
    {false, int(VideoQuality::Saturation), "Saturation", "Насыщенность"},
    {false, int(VideoQuality::Sharpness), "Sharpness", "Четкость"},
    {false, int(VideoQuality::Gamma), "Gamma", "Гамма"},
    {false, int(VideoQuality::WhiteBalance), "WhiteBalance", "Баланс белого"},
    {false, int(VideoQuality::Gain), "Gain", "Усиление"},
    {true, int(CameraControl::Exposure), "Exposure", "Экспозиция"},
    {true, int(CameraControl::Focus), "Focus", "Фокус"},
}};

namespace {

V4l2PictureControls::Binding BindingOf(const ProfileProperty &p) {
  return p.camera ? V4l2PictureControls::BindingFor(CameraControl(p.ordinal))
                  : V4l2PictureControls::BindingFor(VideoQuality(p.ordinal));
}

struct Refusals {
  QStringList labels;
  void Add(const ProfileProperty &p) {
    const QString l = QString::fromUtf8(p.label);
    if (!labels.contains(l))
      labels << l;
  }
};

}  // namespace

bool CameraProfile::empty() const {
  return std::none_of(entries.begin(), entries.end(), [](const Entry &e) { return e.known; });
}

CameraProfile SnapshotProfile(const V4l2PictureControls &device) {
  CameraProfile out;
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const PropertyState s = device.State(BindingOf(kProfileProperties[i]));
    if (!s.available)
      continue;
    out.entries[i] = {true, s.value, s.hasAuto && s.autoOn};
  }
  return out;
}

// Two passes, because a UVC camera refuses a manual value (EACCES) while
// its automatic mode is on, and switching a mode may change what the
// value's range or activity is.
QStringList ApplyProfile(const V4l2PictureControls &device, const CameraProfile &profile) {
  Refusals refused;
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const CameraProfile::Entry &e = profile.entries[i];
    if (!e.known)
      continue;
    const ProfileProperty &p = kProfileProperties[i];
    const auto b = BindingOf(p);
    const PropertyState s = device.State(b);
    if (!s.available) {
      refused.Add(p);
      continue;
    }
    if (!s.hasAuto) {
      if (e.autoOn)
        refused.Add(p);  // the camera has no automatic mode for it today
      continue;
    }
    if (!device.SetAutoOnly(b, e.autoOn))
      refused.Add(p);
  }
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const CameraProfile::Entry &e = profile.entries[i];
    if (!e.known || e.autoOn)
      continue;
    const ProfileProperty &p = kProfileProperties[i];
    const auto b = BindingOf(p);
    const PropertyState s = device.State(b);
    if (!s.available)
      continue;  // told in the first pass
    if (!device.Set(b, false, false, std::clamp(e.value, s.min, s.max)))
      refused.Add(p);
  }
  return refused.labels;
}

QStringList ResetToDriverDefaults(const V4l2PictureControls &device) {
  Refusals refused;
  for (const ProfileProperty &p : kProfileProperties) {
    const auto b = BindingOf(p);
    if (!device.State(b).available)
      continue;
    // The value is taken only with the automatic mode off; the mode goes
    // back to its own default after.
    const std::optional<bool> autoDefault = device.AutoDefaultOn(b);
    bool ok = device.Set(b, false, true, 0);
    if (autoDefault && *autoDefault)
      ok = device.ResetAuto(b) && ok;
    if (!ok)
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
    out.entries[i] = {true, okValue ? value : 0, autoOn.toBool()};
  }
  if (out.empty())
    return std::nullopt;
  return out;
}

base::WriteOutcome CameraProfileStore::Save(const QString &deviceKey, const CameraProfile &profile) const {
  if (deviceKey.isEmpty())
    return {false, QStringLiteral("камера не выбрана")};
  base::AppSettings settings(folder_);
  const QString group = GroupOf(deviceKey);
  QMap<QString, QVariant> values;
  values.insert(group + QStringLiteral("/Device"), deviceKey);
  for (size_t i = 0; i < kProfileProperties.size(); ++i) {
    const CameraProfile::Entry &e = profile.entries[i];
    if (!e.known)
      continue;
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

QString ProfileRefusedText(const QStringList &labels) {
  return QStringLiteral("Камера не приняла сохранённые настройки: %1. Остальные применены.")
      .arg(labels.join(QStringLiteral(", ")));
}
