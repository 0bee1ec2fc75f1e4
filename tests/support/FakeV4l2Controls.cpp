/*
 * Builds control records for the fake video device, fits nodes with whole sets of them, and wraps
 * a call table so that control writes are noted on their way to the device. The boolean and menu
 * builders start from the integer one and change only what differs. The camera set also gives its
 * node an afterSet hook, which the device runs after it has stored a value, so that switching an
 * automatic mode moves the INACTIVE flag of the value it governs. The recorder hands calls on with
 * the inner table's own context and guards its list with its own mutex.
 */
#include "support/FakeV4l2Controls.h"

#include <cstring>

#include <gtest/gtest.h>

namespace fakev4l2 {

namespace {

void Name(Control &c, const char *name) {
  // At most size - 1 bytes are written, so the ending zero of a long name is there only if the
  // record was zeroed before.
  std::strncpy(c.q.name, name, sizeof c.q.name - 1);
}

}  // namespace

Control IntegerControl(uint32_t id, const char *name, int64_t min, int64_t max, uint64_t step,
                       int64_t def, uint32_t flags) {
  Control c;
  c.q.id = id;
  c.q.type = V4L2_CTRL_TYPE_INTEGER;
  Name(c, name);
  c.q.minimum = min;
  c.q.maximum = max;
  c.q.step = step;
  c.q.default_value = def;
  c.q.flags = flags;
  c.q.elem_size = sizeof(int32_t);
  c.q.elems = 1;
  c.value = def;
  return c;
}

Control BooleanControl(uint32_t id, const char *name, bool def, uint32_t flags) {
  Control c = IntegerControl(id, name, 0, 1, 1, def ? 1 : 0, flags);
  c.q.type = V4L2_CTRL_TYPE_BOOLEAN;
  return c;
}

Control MenuControl(uint32_t id, const char *name, std::vector<std::string> items, int64_t def) {
  // Four items give the range 0..3. An empty list gives a maximum of -1, so the device refuses any
  // value with ERANGE.
  Control c = IntegerControl(id, name, 0, int64_t(items.size()) - 1, 1, def);
  c.q.type = V4L2_CTRL_TYPE_MENU;
  c.menu = std::move(items);
  return c;
}

Control &FindControl(Node &n, uint32_t id) {
  for (Control &c : n.controls)
    if (c.q.id == id)
      return c;
  ADD_FAILURE() << "no control " << id;
  // One static spare serves all misses and is reset on each, so what a test writes into it is gone
  // at the next miss.
  static Control none;
  none = Control{};
  return none;
}

int AddUsbCameraWithControls(Device &d, const std::string &card) {
  const int i = d.AddUsbCamera(card);
  Node &n = d.node(i);
  // This replaces the controls that AddUsbCamera made, so its class headings and its power line
  // menu are gone from this node.
  n.controls = {
      IntegerControl(V4L2_CID_BRIGHTNESS, "Brightness", 0, 255, 1, 128),
      IntegerControl(V4L2_CID_CONTRAST, "Contrast", 0, 255, 1, 32),
      IntegerControl(V4L2_CID_SATURATION, "Saturation", 0, 100, 1, 64),
      IntegerControl(V4L2_CID_HUE, "Hue", -180, 180, 1, 0),
      BooleanControl(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", true),
      IntegerControl(V4L2_CID_GAMMA, "Gamma", 72, 500, 1, 100),
      IntegerControl(V4L2_CID_GAIN, "Gain", 0, 100, 1, 0),
      IntegerControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", 2800, 6500,
                     10, 4600, V4L2_CTRL_FLAG_INACTIVE),
      IntegerControl(V4L2_CID_SHARPNESS, "Sharpness", 0, 7, 1, 3),
      // A UVC camera offers manual and aperture priority only: 0 and 2 are
      // holes in its menu.
      MenuControl(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure",
                  {"", "Manual Mode", "", "Aperture Priority Mode"}, 3),
      IntegerControl(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 3, 2047, 1, 250,
                     V4L2_CTRL_FLAG_INACTIVE),
      IntegerControl(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", 0, 250, 5, 0,
                     V4L2_CTRL_FLAG_INACTIVE),
      BooleanControl(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", true),
  };
  // As the kernel's automatic clusters: the value in use is inactive while
  // its automatic control is on.
  n.afterSet = [](Node &node, uint32_t id) {
    // `manual` is the value of the automatic control that frees the governed one: 0 for the two
    // switches, 1 for the exposure menu.
    const struct {
      uint32_t autoId;
      int64_t manual;
      uint32_t value;
    } clusters[] = {
        {V4L2_CID_AUTO_WHITE_BALANCE, 0, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
        {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, V4L2_CID_EXPOSURE_ABSOLUTE},
        {V4L2_CID_FOCUS_AUTO, 0, V4L2_CID_FOCUS_ABSOLUTE},
    };
    for (const auto &cl : clusters) {
      if (cl.autoId != id)
        continue;
      // The hook is given only the id, so the mode is read back from the node, where the new value
      // is already stored.
      int64_t mode = cl.manual;
      for (const Control &c : node.controls)
        if (c.q.id == id)
          mode = c.value;
      for (Control &c : node.controls)
        if (c.q.id == cl.value) {
          // Exposure menu set to 1: the flag of the absolute exposure is cleared. Set to 3: it is
          // raised again.
          if (mode == cl.manual)
            c.q.flags &= ~uint32_t(V4L2_CTRL_FLAG_INACTIVE);
          else
            c.q.flags |= V4L2_CTRL_FLAG_INACTIVE;
        }
    }
  };
  return i;
}

int AddAnalogGrabberWithFlips(Device &d, bool vflip, bool hflip) {
  const int i = d.AddAnalogGrabber();
  Node &n = d.node(i);
  // Added behind the controls the grabber already has; the flip given is both the default and the
  // starting value.
  n.controls.push_back(BooleanControl(V4L2_CID_HFLIP, "Horizontal Flip", hflip));
  n.controls.push_back(BooleanControl(V4L2_CID_VFLIP, "Vertical Flip", vflip));
  return i;
}

// The table starts as a copy of the inner one but carries the recorder as its context. An entry
// that is not replaced below would run the inner function with the wrong context, so a new entry
// in V4l2Calls needs a forwarder here. The recorder must outlive the users of its table.
ControlSetRecorder::ControlSetRecorder(const V4l2Calls &inner) : inner_(inner), calls_(inner) {
  calls_.ctx = this;
  calls_.open = [](void *c, const char *path, int flags) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    return r->inner_.open(r->inner_.ctx, path, flags);
  };
  calls_.close = [](void *c, int fd) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    return r->inner_.close(r->inner_.ctx, fd);
  };
  calls_.ioctl = &ControlSetRecorder::Ioctl;
  calls_.mmap = [](void *c, void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    return r->inner_.mmap(r->inner_.ctx, addr, length, prot, flags, fd, offset);
  };
  calls_.munmap = [](void *c, void *addr, size_t length) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    return r->inner_.munmap(r->inner_.ctx, addr, length);
  };
  calls_.poll = [](void *c, struct pollfd *fds, nfds_t n, int timeout) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    return r->inner_.poll(r->inner_.ctx, fds, n, timeout);
  };
  calls_.listNodes = [](void *c) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    return r->inner_.listNodes(r->inner_.ctx);
  };
  calls_.serialOf = [](void *c, const char *path) {
    auto *r = static_cast<ControlSetRecorder *>(c);
    // The inner table may have no serialOf; the answer is then an empty serial.
    return r->inner_.serialOf ? r->inner_.serialOf(r->inner_.ctx, path) : std::string();
  };
}

int ControlSetRecorder::Ioctl(void *ctx, int fd, unsigned long request, void *arg) {
  auto *r = static_cast<ControlSetRecorder *>(ctx);
  // Noted before the call goes on, so a set that the device then refuses is in the list too. Sets
  // made through S_EXT_CTRLS are passed on without a note. The lock ends with this block and is
  // not held during the inner call.
  if (request == VIDIOC_S_CTRL) {
    const auto *c = static_cast<const v4l2_control *>(arg);
    std::lock_guard<std::mutex> l(r->m_);
    r->sets_.emplace_back(c->id, c->value);
  }
  return r->inner_.ioctl(r->inner_.ctx, fd, request, arg);
}

ControlSetRecorder::Sets ControlSetRecorder::Take() {
  std::lock_guard<std::mutex> l(m_);
  return std::exchange(sets_, {});
}

}  // namespace fakev4l2
