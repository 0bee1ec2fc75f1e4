#pragma once
// Controls for the fake video device as real drivers report them: the set
// of a USB camera with its automatic modes, and the mirrors of an analogue
// grabber.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeV4l2Device.h"

namespace fakev4l2 {

Control IntegerControl(uint32_t id, const char *name, int64_t min, int64_t max, uint64_t step,
                       int64_t def, uint32_t flags = 0);
Control BooleanControl(uint32_t id, const char *name, bool def, uint32_t flags = 0);
// A menu whose items are named, "" for an index the driver skips.
Control MenuControl(uint32_t id, const char *name, std::vector<std::string> items, int64_t def);

// The control of that id on the node; a test failure (and a spare control)
// when there is none.
Control &FindControl(Node &n, uint32_t id);

// A USB camera (formats of AddUsbCamera) with the controls of a real one:
// brightness 0..255 at 128, contrast, saturation, hue -180..180, gamma
// 72..500, gain, sharpness 0..7, white balance 2800..6500 inactive while
// automatic, exposure 3..2047 with an automatic menu that offers only manual
// (1) and aperture priority (3), focus 0..250 step 5 with automatic.
// No mirrors.
int AddUsbCameraWithControls(Device &d, const std::string &card = "USB Camera: Microscope");

// The analogue grabber of AddAnalogGrabber with HFLIP and VFLIP and no
// automatic controls.
int AddAnalogGrabberWithFlips(Device &d, bool vflip = false, bool hflip = false);

// A call table in front of another that notes every S_CTRL as it was asked
// (control and value, before the driver clamps it), so that tests can tell
// exactly what reached the device.
class ControlSetRecorder {
public:
  using Sets = std::vector<std::pair<uint32_t, int64_t>>;
  explicit ControlSetRecorder(const V4l2Calls &inner);
  ControlSetRecorder(const ControlSetRecorder &) = delete;
  ControlSetRecorder &operator=(const ControlSetRecorder &) = delete;
  const V4l2Calls &Calls() const { return calls_; }
  // The sets since the last call, in order.
  Sets Take();

private:
  static int Ioctl(void *ctx, int fd, unsigned long request, void *arg);
  V4l2Calls inner_, calls_;
  std::mutex m_;
  Sets sets_;
};

}  // namespace fakev4l2
