// The picture properties and mirrors over the controls of the fake video
// device, as the camera settings window reaches them.

#include <fcntl.h>

#include <cerrno>

#include <linux/videodev2.h>

#include <utility>
#include <vector>

#include "support/FakeV4l2Controls.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"
#include "acquire/video/V4l2PictureControls.h"

namespace {

using fakev4l2::Control;
using fakev4l2::Device;
using Sets = std::vector<std::pair<uint32_t, int64_t>>;

// One open descriptor of a fake node, the controls over it and what they set.
class OpenNode {
public:
  // The node must already be in the device. The descriptor is opened through the recorder's table,
  // so later sets pass the recorder too. A failed open is only noted with EXPECT, since ASSERT
  // returns from the function and cannot stand in a constructor.
  OpenNode(Device &d, int node) : d_(d), node_(node), rec_(d.Calls()) {
    fd_ = rec_.Calls().open(rec_.Calls().ctx, d.node(node).path.c_str(), O_RDWR);
    EXPECT_GE(fd_, 0);
  }
  ~OpenNode() {
    if (fd_ >= 0)
      rec_.Calls().close(rec_.Calls().ctx, fd_);
  }
  // Each call builds new controls over the same descriptor. They hold a pointer to this object, so
  // they must not outlive it.
  V4l2PictureControls Controls() {
    return V4l2PictureControls([this](unsigned long request, void *arg) {
      return rec_.Calls().ioctl(rec_.Calls().ctx, fd_, request, arg);
    });
  }
  // Refers to the control inside the fake, so a test can read or change the driver's side without
  // an ioctl and without leaving a recorded set.
  Control &Find(uint32_t id) { return fakev4l2::FindControl(d_.node(node_), id); }
  // Gives the sets recorded since the last call, in the order they were sent; tests also call it
  // just to drop earlier ones.
  Sets TakeSets() { return rec_.Take(); }

private:
  Device &d_;
  int node_;
  fakev4l2::ControlSetRecorder rec_;
  int fd_ = -1;
};

// For a row that should be unavailable only that flag counts; its range and values are not
// compared.
void ExpectState(const PropertyState &got, const PropertyState &want) {
  EXPECT_EQ(got.available, want.available);
  if (!want.available)
    return;
  EXPECT_EQ(got.min, want.min);
  EXPECT_EQ(got.max, want.max);
  EXPECT_EQ(got.step, want.step);
  EXPECT_EQ(got.value, want.value);
  EXPECT_EQ(got.defaultValue, want.defaultValue);
  EXPECT_EQ(got.hasAuto, want.hasAuto);
  EXPECT_EQ(got.autoOn, want.autoOn);
  EXPECT_EQ(got.inactive, want.inactive);
}

TEST(PictureControls, UsbCameraRowsAsTheDriverReportsThemAndReadingSendsNothing) {
  Device d;
  OpenNode open(d, fakev4l2::AddUsbCameraWithControls(d));
  V4l2PictureControls c = open.Controls();
  // The values are read while the table is built, so the check for sets after the loop covers
  // these reads. The expected states list availability, minimum, maximum, step, value, default,
  // then whether there is an automatic mode, whether it is on and whether the value is inactive.
  const struct {
    const char *what;
    PropertyState got, want;
  } rows[] = {
      {"brightness", c.Quality(VideoQuality::Brightness), {true, 0, 255, 1, 128, 128}},
      {"contrast", c.Quality(VideoQuality::Contrast), {true, 0, 255, 1, 32, 32}},
      {"hue", c.Quality(VideoQuality::Hue), {true, -180, 180, 1, 0, 0}},
      {"saturation", c.Quality(VideoQuality::Saturation), {true, 0, 100, 1, 64, 64}},
      {"sharpness", c.Quality(VideoQuality::Sharpness), {true, 0, 7, 1, 3, 3}},
      {"gamma", c.Quality(VideoQuality::Gamma), {true, 72, 500, 1, 100, 100}},
      {"gain", c.Quality(VideoQuality::Gain), {true, 0, 100, 1, 0, 0}},
      {"white balance", c.Quality(VideoQuality::WhiteBalance),
       {true, 2800, 6500, 10, 4600, 4600, true, true, true}},
      {"exposure", c.Camera(CameraControl::Exposure), {true, 3, 2047, 1, 250, 250, true, true, true}},
      {"focus", c.Camera(CameraControl::Focus), {true, 0, 250, 5, 0, 0, true, true, true}},
      {"colour enable", c.Quality(VideoQuality::ColorEnable), {}},
      {"zoom", c.Camera(CameraControl::Zoom), {}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    ExpectState(r.got, r.want);
  }
  EXPECT_EQ(open.TakeSets(), Sets{});
}

TEST(PictureControls, AutomaticOnSetsOnlyItsControlAndOffSetsItOffThenTheValue) {
  Device d;
  OpenNode open(d, fakev4l2::AddUsbCameraWithControls(d));
  V4l2PictureControls c = open.Controls();

  // The arguments are automatic, use the default, and the value. Automatic must go off before the
  // value is sent, since the value is inactive while it is on.
  EXPECT_TRUE(c.SetQuality(VideoQuality::WhiteBalance, false, false, 5003));
  // The driver rounds to its step of 10; the value was in use at once.
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                   {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5003}}));
  // 5000 is 220 steps of 10 above the minimum of 2800; the device default of 4600 is unchanged.
  ExpectState(c.Quality(VideoQuality::WhiteBalance),
              {true, 2800, 6500, 10, 5000, 4600, true, false, false});

  // With automatic off already, a moved bar sends the value alone.
  EXPECT_TRUE(c.SetQuality(VideoQuality::WhiteBalance, false, false, 3000));
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3000}}));

  // The 6000 passed along with automatic is not sent, so the value read back stays at 3000.
  EXPECT_TRUE(c.SetQuality(VideoQuality::WhiteBalance, true, false, 6000));
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 1}}));
  ExpectState(c.Quality(VideoQuality::WhiteBalance),
              {true, 2800, 6500, 10, 3000, 4600, true, true, true});

  // "По умолчанию" with automatic off: the device's default.
  EXPECT_TRUE(c.SetCamera(CameraControl::Focus, false, true, 100));
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_FOCUS_AUTO, 0}, {V4L2_CID_FOCUS_ABSOLUTE, 0}}));
  // A value outside the range is brought into it before it is sent.
  EXPECT_TRUE(c.SetQuality(VideoQuality::Brightness, false, false, 999));
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_BRIGHTNESS, 255}}));
  // No automatic control: asking for automatic sends nothing.
  EXPECT_FALSE(c.SetQuality(VideoQuality::Contrast, true, false, 10));
  EXPECT_EQ(open.TakeSets(), Sets{});
}

// Manual is 1; automatic is the first of 0, 3 and 2 that the menu offers.
TEST(PictureControls, ExposureMenuChoosesTheFirstAutomaticModeOffered) {
  // The place of a name in the menu is the value of that mode: Manual stands at 1, Aperture at 3.
  // In the first row 0 is not offered, so 3 is chosen; a menu without Manual counts as having no
  // automatic.
  const struct {
    const char *what;
    std::vector<std::string> menu;
    bool hasAuto;
    int64_t autoValue;
  } rows[] = {
      {"manual and aperture priority (a UVC camera)", {"", "Manual", "", "Aperture"}, true, 3},
      {"all four modes", {"Auto", "Manual", "Shutter", "Aperture"}, true, 0},
      {"manual and shutter priority", {"", "Manual", "Shutter"}, true, 2},
      {"aperture priority before shutter priority", {"", "Manual", "Shutter", "Aperture"}, true, 3},
      {"manual only", {"", "Manual"}, false, 0},
      {"no manual mode", {"Auto", "", "", "Aperture"}, false, 0},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    Device d;
    const int node = fakev4l2::AddUsbCameraWithControls(d);
    OpenNode open(d, node);
    Control &menu = open.Find(V4L2_CID_EXPOSURE_AUTO);
    // Replaces the control in place. The last argument is the current mode, manual, which is why
    // automatic reads as off before anything is set.
    menu = fakev4l2::MenuControl(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", r.menu, 1);
    // The camera starts with automatic exposure on and its exposure value inactive; with the menu
    // now at manual that flag would contradict it.
    open.Find(V4L2_CID_EXPOSURE_ABSOLUTE).q.flags = 0;
    V4l2PictureControls c = open.Controls();
    const PropertyState s = c.Camera(CameraControl::Exposure);
    EXPECT_TRUE(s.available);
    EXPECT_EQ(s.hasAuto, r.hasAuto);
    EXPECT_FALSE(s.autoOn);
    EXPECT_EQ(c.SetCamera(CameraControl::Exposure, true, false, 500), r.hasAuto);
    EXPECT_EQ(open.TakeSets(), (r.hasAuto ? Sets{{V4L2_CID_EXPOSURE_AUTO, r.autoValue}} : Sets{}));
    if (r.hasAuto) {
      EXPECT_TRUE(c.Camera(CameraControl::Exposure).autoOn);
      EXPECT_TRUE(c.SetCamera(CameraControl::Exposure, false, false, 500));
      EXPECT_EQ(open.TakeSets(),
                (Sets{{V4L2_CID_EXPOSURE_AUTO, 1}, {V4L2_CID_EXPOSURE_ABSOLUTE, 500}}));
    }
  }
}

TEST(PictureControls, ARowIsUnavailableWhenTheDriverCannotMeanIt) {
  const struct {
    const char *what;
    // Changes one property of the brightness control; the lambdas capture nothing, so they convert
    // to a plain function pointer.
    void (*spoil)(Control &);
  } rows[] = {
      {"disabled", [](Control &c) { c.q.flags |= V4L2_CTRL_FLAG_DISABLED; }},
      {"minimum above maximum", [](Control &c) { c.q.minimum = 300, c.q.maximum = 10; }},
      {"step 0", [](Control &c) { c.q.step = 0; }},
      {"missing", [](Control &c) { c.q.id = V4L2_CID_PRIVATE_BASE + 77; }},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    Device d;
    OpenNode open(d, fakev4l2::AddUsbCameraWithControls(d));
    r.spoil(open.Find(V4L2_CID_BRIGHTNESS));
    V4l2PictureControls c = open.Controls();
    EXPECT_FALSE(c.Quality(VideoQuality::Brightness).available);
    EXPECT_FALSE(c.SetQuality(VideoQuality::Brightness, false, false, 100));
    EXPECT_EQ(open.TakeSets(), Sets{});
    // One unusable control must not take its neighbours with it.
    EXPECT_TRUE(c.Quality(VideoQuality::Contrast).available);
  }
}

TEST(PictureControls, GainAndExposureFallBackToTheirOtherControls) {
  Device d;
  OpenNode open(d, fakev4l2::AddUsbCameraWithControls(d));
  // Overwriting the control removes its usual id from the device, so only the other id can answer.
  open.Find(V4L2_CID_GAIN) =
      fakev4l2::IntegerControl(V4L2_CID_ANALOGUE_GAIN, "Analogue Gain", 16, 248, 8, 32);
  open.Find(V4L2_CID_EXPOSURE_ABSOLUTE) =
      fakev4l2::IntegerControl(V4L2_CID_EXPOSURE, "Exposure", 1, 1000, 1, 100);
  V4l2PictureControls c = open.Controls();
  ExpectState(c.Quality(VideoQuality::Gain), {true, 16, 248, 8, 32, 32});
  const PropertyState e = c.Camera(CameraControl::Exposure);
  // Automatic is still on, as the exposure menu was not touched, but the new value control carries
  // no inactive flag.
  ExpectState(e, {true, 1, 1000, 1, 100, 100, true, true, false});
  EXPECT_TRUE(c.SetQuality(VideoQuality::Gain, false, false, 64));
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_ANALOGUE_GAIN, 64}}));
}

// A flip that was set is put back at close; one that already was as wanted
// is not touched; a device without flips leaves the mirroring to software.
TEST(DeviceMirrors, HardwareFlipSetAtOpenAndPutBackAtClose) {
  const struct {
    const char *what;
    bool foundV, wantV;
    Sets atOpen, atClose;
  } rows[] = {
      {"off, wanted on", false, true, {{V4L2_CID_VFLIP, 1}}, {{V4L2_CID_VFLIP, 0}}},
      {"on, wanted off", true, false, {{V4L2_CID_VFLIP, 0}}, {{V4L2_CID_VFLIP, 1}}},
      {"on, wanted on", true, true, {}, {}},
      {"off, wanted off", false, false, {}, {}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    Device d;
    const int node = fakev4l2::AddAnalogGrabberWithFlips(d, r.foundV, false);
    V4l2Mirrors m;
    // With no controls given there is no device to send to: the wish is kept until DeviceOpened.
    // The first argument picks the vertical mirror when true, the horizontal one when false.
    m.Set(true, r.wantV, nullptr);
    {
      OpenNode open(d, node);
      m.DeviceOpened(open.Controls());
      EXPECT_EQ(open.TakeSets(), r.atOpen);
      EXPECT_EQ(open.Find(V4L2_CID_VFLIP).value, r.wantV ? 1 : 0);
      // The driver already flips the picture, so mirroring in software as well would turn it back.
      EXPECT_FALSE(m.SoftwareVertical());
      EXPECT_FALSE(m.SoftwareHorizontal());
      // Must come while the descriptor is still open, because the flip is put back through it.
      m.DeviceClosing(open.Controls());
      EXPECT_EQ(open.TakeSets(), r.atClose);
      EXPECT_EQ(open.Find(V4L2_CID_VFLIP).value, r.foundV ? 1 : 0);
    }
  }

  // Changed while open: at once, and still put back to what was found.
  Device d;
  const int node = fakev4l2::AddAnalogGrabberWithFlips(d);
  OpenNode open(d, node);
  V4l2Mirrors m;
  m.DeviceOpened(open.Controls());
  m.Set(false, true, nullptr);
  EXPECT_EQ(open.TakeSets(), Sets{});
  V4l2PictureControls c = open.Controls();
  m.Set(false, true, &c);
  // Switching back and forth must not replace the remembered state: what counts at close is the 0
  // found on opening, not a value set in between.
  m.Set(true, true, &c);
  m.Set(true, false, &c);
  m.Set(true, true, &c);
  EXPECT_EQ(open.Find(V4L2_CID_HFLIP).value, 1);
  EXPECT_EQ(open.Find(V4L2_CID_VFLIP).value, 1);
  open.TakeSets();
  m.DeviceClosing(c);
  EXPECT_EQ(open.TakeSets(), (Sets{{V4L2_CID_HFLIP, 0}, {V4L2_CID_VFLIP, 0}}));

  // A flip the driver refuses to set: the frames are mirrored in software,
  // and nothing is put back at close.
  {
    Device refusing;
    const int n = fakev4l2::AddAnalogGrabberWithFlips(refusing);
    OpenNode grabber(refusing, n);
    V4l2Mirrors r;
    r.Set(true, true, nullptr);
    // Only the next set fails, which is the vertical flip sent on opening.
    refusing.FailNext(VIDIOC_S_CTRL, EBUSY);
    r.DeviceOpened(grabber.Controls());
    EXPECT_TRUE(r.SoftwareVertical());
    EXPECT_EQ(grabber.Find(V4L2_CID_VFLIP).value, 0);
    grabber.TakeSets();
    r.DeviceClosing(grabber.Controls());
    EXPECT_EQ(grabber.TakeSets(), Sets{});
  }

  // This camera has no flip controls, so the vertical mirror falls to software without a set being
  // tried; the horizontal one was not asked for.
  Device usb;
  OpenNode camera(usb, fakev4l2::AddUsbCameraWithControls(usb));
  V4l2Mirrors soft;
  soft.Set(true, true, nullptr);
  soft.DeviceOpened(camera.Controls());
  EXPECT_TRUE(soft.SoftwareVertical());
  EXPECT_FALSE(soft.SoftwareHorizontal());
  EXPECT_EQ(camera.TakeSets(), Sets{});
}

}  // namespace
