// A camera unplugged while in use and plugged in again: the fake device's
// node goes and comes back, and a folder of the test's own stands for /dev.

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <linux/videodev2.h>

#include "acquire/video/CameraProfiles.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/DeviceReplug.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "support/FakeV4l2Controls.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"

namespace {

using fakev4l2::Device;

// What udev does in the folder when a node comes or goes.
void Touch(const QTemporaryDir &dir, const char *name) {
  // Opening for writing creates the file, empty, and the destructor closes it on return. A failed
  // assertion leaves only this helper; the test that called it goes on.
  QFile f(dir.filePath(QLatin1String(name)));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// The result is dropped, so a name that is not in the folder is no failure: nothing has created
// video0 there before its first removal.
void Remove(const QTemporaryDir &dir, const char *name) { QFile::remove(dir.filePath(QLatin1String(name))); }

TEST(DeviceReplug, TheSameCameraBackIsReopenedWithItsProfileSizeAndStream) {
  Device dev;
  const int cam = fakev4l2::AddUsbCameraWithControls(dev);
  dev.SetPaced(60);
  QTemporaryDir devFolder;
  const QString folder = immtest::freshProgramFolder();
  // Declared after the fake device and before the watcher, so destruction runs the other way: the
  // watcher goes first and the fake, whose call table is in use here, last.
  VideoGrabber g(dev.Calls());
  g.UseCameraProfiles(folder);
  g.RefreshDevices();
  CameraProfile p;
  p.entries[0] = {true, 60, false};   // brightness
  p.entries[8] = {true, 700, false};  // exposure by hand
  ASSERT_TRUE(CameraProfileStore(folder).Save(g.DeviceKeys().value(0), p).ok);
  DeviceReplug replug(g, devFolder.path());
  // Short beside the fixed wait of 200 ms below: ten settle times pass before the test concludes
  // that nothing was reopened.
  replug.SetSettleMs(20);
  QSignalSpy reopened(&replug, &DeviceReplug::Reopened);
  QSignalSpy lost(&g, &VideoGrabber::DeviceLost);

  ASSERT_TRUE(g.SetVideoDevice(0));
  // indexOf gives -1 for a size that is not offered, and the assertion stops the test before that
  // could be used as an index.
  const int hd = int(g.VideoSizes().indexOf(QStringLiteral("1280 x 720")));
  ASSERT_GE(hd, 0);
  ASSERT_TRUE(g.SetVideoSize(hd));
  ASSERT_TRUE(g.StartPreview());
  EXPECT_FALSE(replug.IsWatching()) << "nothing is watched while the camera is there";

  dev.Unplug(cam);
  Remove(devFolder, "video0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }, 5000));
  EXPECT_TRUE(replug.IsWatching());
  EXPECT_EQ(replug.Waiting(), g.DeviceKeys().value(0));
  // The camera starts anew, as after a power cycle.
  fakev4l2::FindControl(dev.node(cam), V4L2_CID_BRIGHTNESS).value = 128;
  fakev4l2::FindControl(dev.node(cam), V4L2_CID_EXPOSURE_AUTO).value = V4L2_EXPOSURE_APERTURE_PRIORITY;
  // The size differs from the chosen 1280 x 720, so finding that size after the return shows that
  // it was set again.
  dev.node(cam).fmt.width = 640;
  dev.node(cam).fmt.height = 480;

  // Another camera coming is not the one waited for.
  const int other = fakev4l2::AddUsbCameraWithControls(dev, "USB Camera: Other");
  (void)other;
  Touch(devFolder, "video2");
  // The absence of a signal cannot be waited for, so the event loop simply runs for a fixed time.
  QTest::qWait(200);
  EXPECT_EQ(reopened.count(), 0);
  EXPECT_TRUE(g.IsDeviceLost());
  EXPECT_TRUE(replug.IsWatching());

  dev.Replug(cam);
  Touch(devFolder, "video0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return reopened.count() == 1; }, 5000));
  EXPECT_TRUE(reopened[0][0].toBool());
  EXPECT_TRUE(g.IsPreviewing());
  EXPECT_FALSE(g.IsDeviceLost());
  EXPECT_EQ(g.DevicePath(), QStringLiteral("/dev/video0"));
  EXPECT_EQ(g.FrameSize(), QSize(1280, 720));
  EXPECT_EQ(fakev4l2::FindControl(dev.node(cam), V4L2_CID_BRIGHTNESS).value, 60);
  EXPECT_EQ(fakev4l2::FindControl(dev.node(cam), V4L2_CID_EXPOSURE_AUTO).value, V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(fakev4l2::FindControl(dev.node(cam), V4L2_CID_EXPOSURE_ABSOLUTE).value, 700);
  EXPECT_FALSE(replug.IsWatching());
  // Frames come again.
  QSignalSpy frames(&g, &VideoGrabber::FrameArrived);
  ASSERT_TRUE(QTest::qWaitFor([&] { g.LatestFrame(); return frames.count() >= 2; }, 5000));
  g.StopPreview();
}

TEST(DeviceReplug, TheCaptureWindowSaysWhatHappenedAndStopsWaitingWhenItCloses) {
  Device dev;
  const int cam = dev.AddUsbCamera();
  dev.SetPaced(60);
  QTemporaryDir devFolder;
  const QString folder = immtest::freshProgramFolder();
  TCupMaster w(nullptr, dev.Calls());
  // Paths, watched folder and settle time are set before show(), so the window starts up with the
  // test's own.
  w.ConfigPath = folder + QStringLiteral("/Capture.cfg");
  w.FileTemplate = folder + QStringLiteral("/Image/Кадр.jpg");
  w.WatchDevicesIn(devFolder.path());
  w.Replug->SetSettleMs(20);
  w.resize(1000, 675);
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.VideoGrabber1->FramesShown() > 0; }, 5000));

  // The second round shows that a reopened camera can be lost and found again. Remove matters
  // here: the file made by the first round's Touch must go for the second Touch to create it anew.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    dev.Unplug(cam);
    Remove(devFolder, "video0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.VideoGrabber1->Message() == QStringLiteral("Устройство отключено"); },
                                5000));
    dev.Replug(cam);
    Touch(devFolder, "video0");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.VideoGrabber1->Message() == QStringLiteral("Устройство подключено снова"); }, 5000));
    EXPECT_TRUE(w.Video->IsPreviewing());
    EXPECT_EQ(w.DeviceBox->currentIndex(), 0);
    // A size list filled again without being emptied first would hold more entries than the
    // grabber offers.
    EXPECT_EQ(w.VideoSizeBox->count(), int(w.Video->VideoSizes().size()));
    // The note goes and the picture is back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.VideoGrabber1->Message().isEmpty(); }, 5000));
  }

  // Unplugged, then the window closes: a later re-plug opens nothing.
  dev.Unplug(cam);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Video->IsDeviceLost(); }, 5000));
  w.reject();
  EXPECT_FALSE(w.Replug->IsWatching());
  dev.Replug(cam);
  Touch(devFolder, "video0");
  QTest::qWait(200);
  EXPECT_FALSE(w.Video->IsPreviewing());
  // Closing the window must also have released the descriptor of the lost camera, and the return
  // must not have opened a new one.
  EXPECT_EQ(dev.openDescriptors(), 0);
}

}  // namespace
