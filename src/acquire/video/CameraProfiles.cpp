#include "acquire/video/CameraProfiles.h"

#include <QCoreApplication>

#include <algorithm>

#include "acquire/video/V4l2PictureControls.h"
#include "base/AppSettings.h"

namespace {

V4l2PictureControls::Binding BindingOf(const ProfileProperty &p) {
  return p.camera ? V4l2PictureControls::BindingFor(CameraControl(p.ordinal))
                  : V4l2PictureControls::BindingFor(VideoQuality(p.ordinal));
}
}  // namespace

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
  ProfileRefusals refused;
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
  ProfileRefusals refused;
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
