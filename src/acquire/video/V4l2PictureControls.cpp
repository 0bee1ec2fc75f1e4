/*
 * Maps the picture and camera properties of the settings window onto V4L2 controls, and keeps the
 * two mirrors in step with the device. Each property operation picks a binding of candidate ids
 * and resolves it against the device anew, so no control information is cached between calls. The
 * mirrors remember the user's wish across devices, while what they know of the hardware lasts from
 * DeviceOpened to DeviceClosing. DeviceClosing therefore has to run while the device can still
 * take requests.
 */
#include "acquire/video/V4l2PictureControls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Control ranges are 64-bit but PropertyState holds int; a plain cast could wrap a large limit
// round to a negative one.
int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The value ids stand in order of preference, with 0 for an empty slot; the id after them is the
// automatic control, 0 when there is none.
V4l2PictureControls::Binding V4l2PictureControls::BindingFor(VideoQuality q) {
  switch (q) {
    case VideoQuality::Brightness: return {{V4L2_CID_BRIGHTNESS, 0}, V4L2_CID_AUTOBRIGHTNESS};
    case VideoQuality::Contrast: return {{V4L2_CID_CONTRAST, 0}, 0};
    case VideoQuality::Hue: return {{V4L2_CID_HUE, 0}, V4L2_CID_HUE_AUTO};
    case VideoQuality::Saturation: return {{V4L2_CID_SATURATION, 0}, 0};
    case VideoQuality::Sharpness: return {{V4L2_CID_SHARPNESS, 0}, 0};
    case VideoQuality::Gamma: return {{V4L2_CID_GAMMA, 0}, 0};
    case VideoQuality::WhiteBalance:
      return {{V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0}, V4L2_CID_AUTO_WHITE_BALANCE};
    case VideoQuality::Gain: return {{V4L2_CID_GAIN, V4L2_CID_ANALOGUE_GAIN}, V4L2_CID_AUTOGAIN};
    // These have no binding. Query refuses id 0, so State reports them unavailable and Set returns
    // false.
    case VideoQuality::ColorEnable:
    case VideoQuality::BacklightCompensation: break;
  }
  return {};
}

V4l2PictureControls::Binding V4l2PictureControls::BindingFor(CameraControl c) {
  switch (c) {
    case CameraControl::Exposure:
      // The final true marks the automatic control as a menu, not a switch: its 0 is automatic and
      // its 1 is manual, the reverse of on and off.
      return {{V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE}, V4L2_CID_EXPOSURE_AUTO, true};
    case CameraControl::Focus: return {{V4L2_CID_FOCUS_ABSOLUTE, 0}, V4L2_CID_FOCUS_AUTO};
    default: break;
  }
  return {};
}

std::optional<V4l2PictureControls::Info> V4l2PictureControls::Query(uint32_t id) const {
  if (id == 0)
    return std::nullopt;
  v4l2_query_ext_ctrl ext;
  std::memset(&ext, 0, sizeof ext);
  ext.id = id;
  if (ioctl_(VIDIOC_QUERY_EXT_CTRL, &ext) == 0) {
    if (ext.id != id)
      return std::nullopt;
    return Info{ext.id, ext.type, ext.flags, ext.minimum, ext.maximum, ext.default_value, ext.step};
  }
  // Any other error means that the driver knows the request but has no such control.
  if (errno != ENOTTY)
    return std::nullopt;
  // A driver from before the extended query.
  v4l2_queryctrl q;
  std::memset(&q, 0, sizeof q);
  q.id = id;
  if (ioctl_(VIDIOC_QUERYCTRL, &q) != 0 || q.id != id)
    return std::nullopt;
  // Going through uint32_t avoids sign extension into 64 bits: a step of -1 becomes 4294967295.
  return Info{q.id, q.type, q.flags, q.minimum, q.maximum, q.default_value, uint64_t(uint32_t(q.step))};
}

std::optional<int32_t> V4l2PictureControls::Get(uint32_t id) const {
  v4l2_control c{id, 0};
  if (ioctl_(VIDIOC_G_CTRL, &c) != 0)
    return std::nullopt;
  return c.value;
}

bool V4l2PictureControls::Put(uint32_t id, int32_t value) const {
  v4l2_control c{id, value};
  return ioctl_(VIDIOC_S_CTRL, &c) == 0;
}

// The driver refuses an index it does not offer, so success alone answers the question and the
// entry's text is not used.
bool V4l2PictureControls::MenuHas(uint32_t id, uint32_t index) const {
  v4l2_querymenu m;
  std::memset(&m, 0, sizeof m);
  m.id = id;
  m.index = index;
  return ioctl_(VIDIOC_QUERYMENU, &m) == 0;
}

V4l2PictureControls::Resolved V4l2PictureControls::Resolve(const Binding &b) const {
  Resolved r;
  // Stops at the first id the driver knows, even a disabled one; the flags are judged later by
  // State and Set.
  for (uint32_t id : b.value) {
    if ((r.value = Query(id)))
      break;
  }
  const std::optional<Info> a = Query(b.autoControl);
  if (!a || (a->flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)))
    return r;
  // Set even when hasAuto ends up false, so callers must test hasAuto before using autoId.
  r.autoId = a->id;
  if (b.autoIsExposureMenu) {
    // Manual is 1; automatic is the first of the fully automatic, aperture
    // priority and shutter priority modes that the camera offers.
    if (!MenuHas(a->id, V4L2_EXPOSURE_MANUAL))
      return r;
    for (uint32_t mode : {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY,
                          V4L2_EXPOSURE_SHUTTER_PRIORITY}) {
      // A camera with only manual (1) and aperture priority (3) fails for 0 and matches at 3, so
      // switching the automatic on writes 3 and switching it off writes 1.
      if (MenuHas(a->id, mode)) {
        r.hasAuto = true;
        r.autoIsExposureMenu = true;
        r.autoOnValue = int32_t(mode);
        r.autoOffValue = V4L2_EXPOSURE_MANUAL;
        break;
      }
    }
    return r;
  }
  r.hasAuto = true;
  return r;
}

PropertyState V4l2PictureControls::State(const Binding &b) const {
  PropertyState p;
  const Resolved r = Resolve(b);
  if (!r.value)
    return p;
  const Info &v = *r.value;
  // Guarantees min <= max for an available property, which the clamp in RowStateFor depends on.
  p.available = !(v.flags & V4L2_CTRL_FLAG_DISABLED) && v.min <= v.max && v.step > 0;
  if (!p.available)
    return p;
  p.min = ClampToInt(v.min);
  p.max = ClampToInt(v.max);
  p.step = int(std::min<uint64_t>(v.step, INT_MAX));
  p.defaultValue = ClampToInt(v.def);
  // A value that cannot be read shows as the default.
  p.value = Get(v.id).value_or(p.defaultValue);
  p.inactive = (v.flags & V4L2_CTRL_FLAG_INACTIVE) != 0;
  if (r.hasAuto) {
    // An automatic whose state cannot be read is not offered at all.
    if (const std::optional<int32_t> a = Get(r.autoId)) {
      p.hasAuto = true;
      // Any exposure mode but manual counts as automatic: with an autoOnValue of 0, a camera found
      // at 3 still shows as on.
      p.autoOn = r.autoIsExposureMenu ? *a != r.autoOffValue : *a != 0;
    }
  }
  return p;
}

// With autoOn, toDefault and value are ignored. Otherwise the automatic goes off before the value
// is written, since drivers may refuse or override a value while it runs. A false can therefore
// come after the automatic has already been switched off.
bool V4l2PictureControls::Set(const Binding &b, bool autoOn, bool toDefault, int value) const {
  const Resolved r = Resolve(b);
  if (autoOn)
    return r.hasAuto && Put(r.autoId, r.autoOnValue);
  if (r.hasAuto) {
    const std::optional<int32_t> a = Get(r.autoId);
    // An unreadable state counts as on, so the off value is written to be sure; one already off
    // costs no write.
    const bool on = !a || (r.autoIsExposureMenu ? *a != r.autoOffValue : *a != 0);
    if (on && !Put(r.autoId, r.autoOffValue))
      return false;
  }
  if (!r.value || (r.value->flags & V4L2_CTRL_FLAG_DISABLED) || r.value->min > r.value->max ||
      r.value->step == 0)
    return false;
  const Info &v = *r.value;
  // The user's value is brought into range, 300 in 0..255 becoming 255, while the driver's own
  // default is passed on as it is.
  const int64_t wanted = toDefault ? v.def : std::clamp<int64_t>(value, v.min, v.max);
  return Put(v.id, int32_t(wanted));
}

bool V4l2PictureControls::SetAutoOnly(const Binding &b, bool on) const {
  const Resolved r = Resolve(b);
  return r.hasAuto && Put(r.autoId, on ? r.autoOnValue : r.autoOffValue);
}

// Empty means that there is no usable automatic or its default cannot be learned, which is
// different from a default of off.
std::optional<bool> V4l2PictureControls::AutoDefaultOn(const Binding &b) const {
  const Resolved r = Resolve(b);
  if (!r.hasAuto)
    return std::nullopt;
  const std::optional<Info> a = Query(r.autoId);
  if (!a)
    return std::nullopt;
  return r.autoIsExposureMenu ? a->def != r.autoOffValue : a->def != 0;
}

bool V4l2PictureControls::ResetAuto(const Binding &b) const {
  const Resolved r = Resolve(b);
  if (!r.hasAuto)
    return false;
  const std::optional<Info> a = Query(r.autoId);
  // Writes the driver's exact default, which may be neither autoOnValue nor autoOffValue, for
  // example mode 3 where on would write 0.
  return a && Put(r.autoId, int32_t(a->def));
}

PropertyState V4l2PictureControls::Quality(VideoQuality q) const { return State(BindingFor(q)); }
PropertyState V4l2PictureControls::Camera(CameraControl c) const { return State(BindingFor(c)); }
bool V4l2PictureControls::SetQuality(VideoQuality q, bool autoOn, bool toDefault, int value) const {
  return Set(BindingFor(q), autoOn, toDefault, value);
}
bool V4l2PictureControls::SetCamera(CameraControl c, bool autoOn, bool toDefault, int value) const {
  return Set(BindingFor(c), autoOn, toDefault, value);
}

// Empty when the flip is missing, disabled, read-only or unreadable; DeviceOpened then marks that
// axis as having no hardware mirror.
std::optional<bool> V4l2PictureControls::Flip(bool vertical) const {
  const uint32_t id = vertical ? V4L2_CID_VFLIP : V4L2_CID_HFLIP;
  const std::optional<Info> i = Query(id);
  if (!i || (i->flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)))
    return std::nullopt;
  const std::optional<int32_t> v = Get(id);
  if (!v)
    return std::nullopt;
  return *v != 0;
}

// Does not check that the control exists; V4l2Mirrors calls it only for an axis whose has is true.
bool V4l2PictureControls::SetFlip(bool vertical, bool on) const {
  return Put(vertical ? V4L2_CID_VFLIP : V4L2_CID_HFLIP, on ? 1 : 0);
}

// Axis 1 is vertical and 0 horizontal. Say the flip was found on: wanting it on writes nothing,
// wanting it off writes and sets changed, and wanting it on again writes once more and clears
// changed.
void V4l2Mirrors::Apply(int axis, const V4l2PictureControls &device) {
  Hardware &h = hw_[axis];
  if (!h.has)
    return;
  const bool want = axis == 1 ? wantV_ : wantH_;
  // What we set, we put back at close; a flip left as found is not touched.
  if (want != h.found || h.changed) {
    if (device.SetFlip(axis == 1, want))
      h.changed = want != h.found;
    else
      h.has = false;  // refused: mirror in software instead
  }
}

void V4l2Mirrors::Set(bool vertical, bool on, const V4l2PictureControls *open) {
  (vertical ? wantV_ : wantH_) = on;
  // Without an open device the wish is only stored, and DeviceOpened applies it later.
  if (open)
    Apply(vertical ? 1 : 0, *open);
}

void V4l2Mirrors::DeviceOpened(const V4l2PictureControls &device) {
  for (int axis = 0; axis < 2; ++axis) {
    Hardware &h = hw_[axis];
    const std::optional<bool> v = device.Flip(axis == 1);
    // The state as found must be recorded before Apply, which may overwrite it on the device;
    // DeviceClosing restores from this record.
    h = Hardware{v.has_value(), v.value_or(false), false};
    Apply(axis, device);
  }
}

void V4l2Mirrors::DeviceClosing(const V4l2PictureControls &device) {
  for (int axis = 0; axis < 2; ++axis) {
    Hardware &h = hw_[axis];
    if (h.has && h.changed)
      device.SetFlip(axis == 1, h.found);
    // Forgets the hardware only; wantV_ and wantH_ stay for the next device.
    h = Hardware{};
  }
}
