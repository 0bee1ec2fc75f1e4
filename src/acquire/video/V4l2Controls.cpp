/*
 * Lists a video device's controls and sets their values, all through the grabber's Ioctl. Listing
 * walks the ids upwards, and for each control that is kept it reads the menu entries and the
 * current value. Both listing and setting try the extended requests first and turn to the plain
 * ones for older drivers. Errors are told apart by errno, so nothing may disturb it between a
 * failed call and its test.
 */
#include "acquire/video/V4l2Controls.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>

#include "acquire/video/VideoGrabber.h"

bool V4l2ControlInfo::inactive() const { return flags & V4L2_CTRL_FLAG_INACTIVE; }
bool V4l2ControlInfo::readOnly() const { return flags & V4L2_CTRL_FLAG_READ_ONLY; }

// A menu counts only when entries were read for it, so this is meaningful after ReadMenu has run.
bool V4l2ControlInfo::usable() const {
  switch (type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_INTEGER64:
      return minimum <= maximum && step > 0;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
      return minimum <= maximum && !menu.isEmpty();
    case V4L2_CTRL_TYPE_BOOLEAN:
    case V4L2_CTRL_TYPE_BUTTON:
      return true;
    default:
      return false;  // strings, compound controls: not offered
  }
}

namespace {

// A name that fills its whole array may lack the terminating zero, hence the bounded length.
QString Name(const char *s, size_t n) { return QString::fromUtf8(s, int(strnlen(s, n))); }

// The extended request comes first because only it carries 64-bit values. On false, c.value is
// left untouched.
bool ReadValue(const VideoGrabber &g, V4l2ControlInfo &c) {
  if (c.type == V4L2_CTRL_TYPE_BUTTON || (c.flags & V4L2_CTRL_FLAG_WRITE_ONLY))
    return false;
  v4l2_ext_control x{};
  x.id = c.id;
  v4l2_ext_controls xs{};
  xs.which = V4L2_CTRL_WHICH_CUR_VAL;
  xs.count = 1;
  xs.controls = &x;
  if (g.Ioctl(VIDIOC_G_EXT_CTRLS, &xs) == 0) {
    // Both members share a union, so the control's type decides which one holds the value.
    c.value = c.type == V4L2_CTRL_TYPE_INTEGER64 ? x.value64 : x.value;
    return true;
  }
  v4l2_control old{};
  old.id = c.id;
  if (g.Ioctl(VIDIOC_G_CTRL, &old) == 0) {
    c.value = old.value;
    return true;
  }
  return false;
}

void ReadMenu(const VideoGrabber &g, V4l2ControlInfo &c) {
  if (c.type != V4L2_CTRL_TYPE_MENU && c.type != V4L2_CTRL_TYPE_INTEGER_MENU)
    return;
  // A broken range must not make us ask for billions of entries.
  if (c.minimum > c.maximum || c.maximum - c.minimum > 1024 || c.minimum < 0)
    return;
  for (int64_t i = c.minimum; i <= c.maximum; ++i) {
    v4l2_querymenu m{};
    m.id = c.id;
    m.index = uint32_t(i);
    if (g.Ioctl(VIDIOC_QUERYMENU, &m) != 0)
      continue;  // a hole in the menu
    // The index is stored with the text because holes make list position and control value differ:
    // a menu with only 1 and 3 has value 3 at position 1.
    c.menu.append({i, c.type == V4L2_CTRL_TYPE_MENU ? Name(reinterpret_cast<const char *>(m.name), sizeof m.name)
                                                   : QString::number(m.value)});
  }
}

}  // namespace

std::vector<V4l2ControlInfo> QueryControls(const VideoGrabber &g, std::vector<V4l2ControlClass> *classes) {
  std::vector<V4l2ControlInfo> out;
  if (classes)
    classes->clear();
  // With this flag the driver answers with the first control whose id is above the given one; the
  // bare flag asks for the very first.
  uint32_t id = V4L2_CTRL_FLAG_NEXT_CTRL;
  bool ext = true;
  for (int guard = 0; guard < 4096; ++guard) {
    V4l2ControlInfo c;
    if (ext) {
      v4l2_query_ext_ctrl q{};
      q.id = id;
      if (g.Ioctl(VIDIOC_QUERY_EXT_CTRL, &q) != 0) {
        // Only the first query may switch to the plain request. It uses up one round of the guard,
        // and id is unchanged, so the walk still starts at the beginning.
        if (errno == ENOTTY && out.empty() && guard == 0) {
          ext = false;  // an old driver: the plain query
          continue;
        }
        // The end of the list arrives as a failure; what was gathered so far is returned.
        break;
      }
      c.id = q.id;
      c.type = q.type;
      c.name = Name(q.name, sizeof q.name);
      c.minimum = q.minimum;
      c.maximum = q.maximum;
      c.step = int64_t(q.step);
      c.defaultValue = q.default_value;
      c.flags = q.flags;
    } else {
      v4l2_queryctrl q{};
      q.id = id;
      if (g.Ioctl(VIDIOC_QUERYCTRL, &q) != 0)
        break;
      c.id = q.id;
      c.type = q.type;
      c.name = Name(reinterpret_cast<const char *>(q.name), sizeof q.name);
      c.minimum = q.minimum;
      c.maximum = q.maximum;
      c.step = q.step;
      c.defaultValue = q.default_value;
      c.flags = q.flags;
    }
    if (c.id <= (id & ~V4L2_CTRL_FLAG_NEXT_CTRL) && guard > 0)
      break;  // a driver that does not move on
    // Moves on before the skips below; otherwise a class heading or a disabled control would be
    // asked for again.
    id = c.id | V4L2_CTRL_FLAG_NEXT_CTRL;
    c.controlClass = V4L2_CTRL_ID2CLASS(c.id);
    if (c.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
      if (classes)
        classes->push_back({c.controlClass, c.name});
      continue;
    }
    if (c.flags & V4L2_CTRL_FLAG_DISABLED)
      continue;
    ReadMenu(g, c);
    c.valueKnown = ReadValue(g, c);
    out.push_back(c);
  }
  return out;
}

bool SetControlValue(const VideoGrabber &g, const V4l2ControlInfo &c, int64_t value, int64_t *kept) {
  v4l2_ext_control x{};
  x.id = c.id;
  if (c.type == V4L2_CTRL_TYPE_INTEGER64)
    x.value64 = value;
  else
    x.value = int32_t(value);
  v4l2_ext_controls xs{};
  xs.which = V4L2_CTRL_WHICH_CUR_VAL;
  xs.count = 1;
  xs.controls = &x;
  int rc = g.Ioctl(VIDIOC_S_EXT_CTRLS, &xs);
  // ENOTTY means the request itself is unknown. Other errors are the driver's refusal and go to
  // the caller in errno.
  if (rc != 0 && errno == ENOTTY) {
    v4l2_control old{};
    old.id = c.id;
    old.value = int32_t(value);
    rc = g.Ioctl(VIDIOC_S_CTRL, &old);
  }
  if (rc != 0)
    return false;
  if (kept) {
    // Reads into a copy, as the caller's control is const. If the driver turned 300 into 255, kept
    // gets 255; if it cannot be read back, kept gets the requested value.
    V4l2ControlInfo back = c;
    *kept = ReadValue(g, back) ? back.value : value;
  }
  return true;
}
