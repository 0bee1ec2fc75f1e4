#pragma once
// The picture properties of a Video4Linux2 device over its controls: which
// control stands for each property, its range and state as the driver
// reports them, and what is sent when the user sets one.

#include <cstdint>
#include <functional>
#include <optional>

#include "acquire/video/KorvaneCameraSettings.h"

class V4l2PictureControls {
public:
  // ioctl on the open device: -1 with errno set on failure.
  using Ioctl = std::function<int(unsigned long request, void *arg)>;
  explicit V4l2PictureControls(Ioctl ioctl) : ioctl_(std::move(ioctl)) {}

  PropertyState Quality(VideoQuality q) const;
  PropertyState Camera(CameraControl c) const;
  // autoOn: only the automatic control is switched on. Otherwise the
  // automatic control (where there is one and it is on) is switched off,
  // then the value, or the device's default, is sent. False when the device
  // refused or has no such property.
  bool SetQuality(VideoQuality q, bool autoOn, bool toDefault, int value) const;
  bool SetCamera(CameraControl c, bool autoOn, bool toDefault, int value) const;

  // The hardware mirror: its current value, or nothing when the device has
  // no flip that can be set.
  std::optional<bool> Flip(bool vertical) const;
  bool SetFlip(bool vertical, bool on) const;

  // The controls behind one property.
  struct Binding {
    uint32_t value[2] = {0, 0};  // the first that exists is used
    uint32_t autoControl = 0;    // 0: none
    bool autoIsExposureMenu = false;
  };
  static Binding BindingFor(VideoQuality q);
  static Binding BindingFor(CameraControl c);

  // The automatic control alone (for putting settings back in an order real
  // cameras take: automatic modes before manual values). False without one
  // or when refused.
  bool SetAutoOnly(const Binding &b, bool on) const;
  // Whether the automatic control's driver default is on; nothing without
  // an automatic control.
  std::optional<bool> AutoDefaultOn(const Binding &b) const;
  // The automatic control to its driver default.
  bool ResetAuto(const Binding &b) const;
  PropertyState State(const Binding &b) const;
  bool Set(const Binding &b, bool autoOn, bool toDefault, int value) const;

private:
  struct Info {
    uint32_t id = 0, type = 0, flags = 0;
    int64_t min = 0, max = 0, def = 0;
    uint64_t step = 0;
  };
  std::optional<Info> Query(uint32_t id) const;
  std::optional<int32_t> Get(uint32_t id) const;
  bool Put(uint32_t id, int32_t value) const;
  bool MenuHas(uint32_t id, uint32_t index) const;

  struct Resolved {
    std::optional<Info> value;
    bool hasAuto = false;
    int32_t autoOnValue = 1, autoOffValue = 0;
    bool autoIsExposureMenu = false;
    uint32_t autoId = 0;
  };
  Resolved Resolve(const Binding &b) const;

  Ioctl ioctl_;
};

// The two mirrors of a video device: the device's own flip where it has
// one, else the frames are mirrored in software. A flip found on the device
// is put back to its old value when the device is closed.
class V4l2Mirrors {
public:
  // The wanted mirrors; with an open device they take effect at once.
  void Set(bool vertical, bool on, const V4l2PictureControls *open);
  bool Wanted(bool vertical) const { return vertical ? wantV_ : wantH_; }

  // Called with the device just opened, before it streams.
  void DeviceOpened(const V4l2PictureControls &device);
  // Called with the device about to be closed.
  void DeviceClosing(const V4l2PictureControls &device);

  // What is left to do in software for the open device (or, with none open,
  // for the next one until it shows what it has).
  bool SoftwareVertical() const { return wantV_ && !hw_[1].has; }
  bool SoftwareHorizontal() const { return wantH_ && !hw_[0].has; }

private:
  struct Hardware {
    bool has = false;   // the open device has this flip
    bool found = false; // its value when it was opened
    bool changed = false;
  };
  void Apply(int axis, const V4l2PictureControls &device);
  bool wantV_ = false, wantH_ = false;
  Hardware hw_[2];  // [0] horizontal, [1] vertical
};
