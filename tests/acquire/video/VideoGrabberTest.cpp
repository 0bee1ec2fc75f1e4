// The video layer against the in-process fake device: device, size, input
// and standard lists, format changes around the stream, frames.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoStream.h"

using fakev4l2::Device;

namespace {

bool Contains(const std::vector<std::string> &log, const std::string &name) {
  return std::find(log.begin(), log.end(), name) != log.end();
}

// Positions of the named ioctls in the log, in order of appearance.
std::vector<std::string> Only(const std::vector<std::string> &log, std::initializer_list<const char *> names) {
  // Repeats are kept: a call made on both sides of a format change appears twice in the result, so
  // the order of a whole sequence can be compared at once.
  std::vector<std::string> out;
  for (const std::string &s : log)
    for (const char *n : names)
      if (s == n)
        out.push_back(s);
  return out;
}

// Five nodes are added but three are listed, because the metadata nodes take a device number
// without becoming an entry. A list index is therefore not a node number: index 2 is /dev/video3.
// A second card of the same name gets " (2)" to tell the two apart.
TEST(VideoGrabberDevices, CaptureNodesOnlyNamedByCardAndNumbered) {
  Device dev;
  dev.AddUsbCamera("HD Webcam");      // video0 + metadata video1
  dev.AddAnalogGrabber("BT878 video");  // video2
  dev.AddUsbCamera("HD Webcam");      // video3 + metadata video4
  // The grabber is declared after the fake device and so is destroyed first, while the calls it
  // was given still have a device behind them.
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  EXPECT_EQ(g.VideoDevices(), (QStringList{"HD Webcam", "BT878 video", "HD Webcam (2)"}));
  EXPECT_EQ(g.GetVideoDevices(), QStringLiteral("HD Webcam\nBT878 video\nHD Webcam (2)"));
  EXPECT_EQ(g.VideoDevice(), -1);
  EXPECT_EQ(dev.openDescriptors(), 0) << "the scan leaves no device open";
  QSignalSpy selected(&g, &VideoGrabber::VideoDeviceSelected);
  ASSERT_TRUE(g.SetVideoDevice(2));
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(g.DevicePath(), QStringLiteral("/dev/video3"));
  EXPECT_EQ(dev.openDescriptors(), 1);
}

// The key has to name the physical camera, not its place in the list, so the test moves the same
// camera from index 1 to index 0 and compares.
TEST(VideoGrabberDevices, EachDeviceKeepsItsKeyWhateverComesBeforeIt) {
  Device dev;
  const int first = dev.AddUsbCamera("HD Webcam");
  const int second = dev.AddUsbCamera("HD Webcam");
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  EXPECT_TRUE(g.DeviceKey().isEmpty()) << "none selected";
  ASSERT_TRUE(g.SetVideoDevice(1));
  const QString secondKey = g.DeviceKey();
  ASSERT_TRUE(g.SetVideoDevice(0));
  const QString firstKey = g.DeviceKey();
  // Both cameras have the same card name, so a key built from the name alone would fail here.
  EXPECT_NE(firstKey, secondKey) << "two cameras of one model on two ports";
  EXPECT_TRUE(firstKey.contains("HD Webcam")) << firstKey.toStdString();
  // The first one unplugged: the second is now the first in the list and
  // keeps its key.
  ASSERT_TRUE(g.SetVideoDevice(-1));
  // Unplug takes the node number that AddUsbCamera returned, not a list index. The selection is
  // cleared first, so no device is in use when its node goes.
  dev.Unplug(first);
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  EXPECT_EQ(g.DeviceKey(), secondKey);
  // A camera with a serial keeps its key on another port.
  dev.node(second).serial = "SN-0042";
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  const QString bySerial = g.DeviceKey();
  // Only the bus address changes between the two keys, so equality shows that a serial, once there
  // is one, outweighs the port. The refresh and the new selection after each change make the
  // grabber look at the node again.
  dev.node(second).busInfo = "usb-0000:00:14.0-9";
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  EXPECT_EQ(g.DeviceKey(), bySerial);
  EXPECT_TRUE(bySerial.contains("SN-0042"));
}

// One kind of device with the lists and flags the grabber must report for it. The device is chosen
// by `analogue`; the other members except `name` are expected results.
struct ListCase {
  const char *name;
  bool analogue;
  QStringList sizes;
  QStringList inputs;
  QStringList standards;
  bool crossbar, decoder;
};

class VideoGrabberLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(VideoGrabberLists, ListsAndTheirEnabling) {
  const ListCase &c = GetParam();
  Device dev;
  c.analogue ? dev.AddAnalogGrabber() : dev.AddUsbCamera();
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  EXPECT_EQ(g.VideoSizes(), c.sizes);
  EXPECT_EQ(g.VideoInputs(), c.inputs);
  EXPECT_EQ(g.AnalogVideoStandards(), c.standards);
  EXPECT_EQ(g.GetIsVideoCrossbarAvailable(), c.crossbar);
  EXPECT_EQ(g.GetIsAnalogVideoDecoderAvailable(), c.decoder);
  EXPECT_EQ(g.VideoInput(), 0);
  // Without a decoder there is no standard to select, which is told as -1; with one, the first
  // standard is in use.
  EXPECT_EQ(g.AnalogVideoStandard(), c.decoder ? 0 : -1);
  // The size in use is the one selected.
  ASSERT_GE(g.VideoSize(), 0);
  // SizeEntries runs parallel to VideoSizes, so one index serves both. The assertion before it
  // matters: an index of -1 cast to size_t would read far outside the vector.
  EXPECT_EQ(g.SizeEntries()[size_t(g.VideoSize())].width, g.FrameSize().width());
}

INSTANTIATE_TEST_SUITE_P(
    SetUps, VideoGrabberLists,
    ::testing::Values(ListCase{"usb", false, {"640 x 480", "1280 x 720"}, {"Camera 1"}, {}, false, false},
                      ListCase{"analogue",
                               true,
                               {"720 x 480", "768 x 576"},
                               {"Television", "Composite1", "S-Video"},
                               {"PAL", "NTSC", "SECAM"},
                               true,
                               true}),
    [](const auto &info) { return std::string(info.param.name); });

// Two formats at two sizes give four combinations, but the list holds one entry for each size. At
// 1280 x 720 the choice is MJPEG, 30 frames per second against 10; at 640 x 480 the rates are
// equal and the order of the driver decides.
TEST(VideoGrabberSizes, FastestFormatAtEachSize) {
  Device dev;
  dev.AddUsbCamera();  // YUYV 720p at 10 frames per second, MJPEG at 30
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  const auto &e = g.SizeEntries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].fourcc, uint32_t(V4L2_PIX_FMT_YUYV)) << "a tie goes to the driver's first format";
  EXPECT_EQ(e[1].fourcc, uint32_t(V4L2_PIX_FMT_MJPEG));
  EXPECT_DOUBLE_EQ(e[1].fps, 30.0);
}

TEST(VideoGrabberSizes, RangeOfSizesOffersTheCommonSizesTheDriverTakes) {
  Device dev;
  fakev4l2::Node n;
  n.card = "Industrial camera";
  fakev4l2::Format f{V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", 0, {}};
  // Width from 32 to 1280 and height from 32 to 1024, both in steps of 16. 640 x 480 fits, since
  // (640 - 32) / 16 = 38 and (480 - 32) / 16 = 28; 800 x 600 does not, since (600 - 32) / 16 =
  // 35.5. The largest size, 1280 x 1024, is still included.
  f.stepwise = v4l2_frmsize_stepwise{32, 1280, 16, 32, 1024, 16};
  n.formats = {f};
  // A format we cannot convert is left out of the lists.
  n.formats.push_back({v4l2_fourcc('H', '2', '6', '4'), "H.264", V4L2_FMT_FLAG_COMPRESSED, {{640, 480}}});
  dev.AddNode(n);
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  // Heights are 32 + a multiple of 16: no 160 x 120 and no 800 x 600.
  EXPECT_EQ(g.VideoSizes(), (QStringList{"320 x 240", "352 x 288", "640 x 480", "720 x 480", "720 x 576",
                                         "768 x 576", "1024 x 768", "1280 x 720", "1280 x 960", "1280 x 1024"}));
  EXPECT_EQ(g.Formats().size(), 1u);
}

TEST(VideoGrabberSizes, SizeChangeRestartsTheStream) {
  Device dev;
  dev.AddUsbCamera();
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  ASSERT_TRUE(g.StartPreview());
  ASSERT_TRUE(dev.streaming());
  // Forgets the calls made by selecting and starting, so that the log below holds the restart
  // alone.
  dev.clearLog();
  ASSERT_TRUE(g.SetVideoSize(1));
  // V4L2 refuses a new format while buffers are allocated, so the order is fixed: stop, free the
  // buffers, set the format, allocate again, start. The first VIDIOC_REQBUFS frees and the second
  // allocates.
  EXPECT_EQ(Only(dev.ioctlLog(), {"VIDIOC_STREAMOFF", "VIDIOC_REQBUFS", "VIDIOC_S_FMT", "VIDIOC_STREAMON"}),
            (std::vector<std::string>{"VIDIOC_STREAMOFF", "VIDIOC_REQBUFS", "VIDIOC_S_FMT", "VIDIOC_REQBUFS",
                                      "VIDIOC_STREAMON"}));
  EXPECT_TRUE(dev.streaming());
  EXPECT_EQ(g.FrameSize(), QSize(1280, 720));
  EXPECT_EQ(g.PixelFormat(), uint32_t(V4L2_PIX_FMT_MJPEG));
  EXPECT_EQ(dev.node(0).fmt.width, 1280u);
  EXPECT_EQ(g.VideoSize(), 1);
  // Four is one set of buffers. If the mappings of the old size were not released, the count would
  // be higher.
  EXPECT_EQ(dev.mappedBuffers(), 4);
}

// The standard decides the number of lines, so a change of standard also changes the frame size
// and the selected size entry, without a call to SetVideoSize. PAL to NTSC takes 768 x 576 to 720
// x 480.
TEST(VideoGrabberStandards, StandardChangeReadsTheHeightBack) {
  Device dev;
  dev.AddAnalogGrabber();
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  ASSERT_TRUE(g.StartPreview());
  EXPECT_EQ(g.FrameSize(), QSize(768, 576));
  ASSERT_TRUE(g.SetAnalogVideoStandard(1));  // NTSC
  EXPECT_EQ(g.AnalogVideoStandard(), 1);
  EXPECT_EQ(g.FrameSize(), QSize(720, 480));
  // QStringList::value gives an empty string for an index out of range, so a selection of -1 fails
  // the comparison instead of crashing the test.
  EXPECT_EQ(g.VideoSizes().value(g.VideoSize()), QStringLiteral("720 x 480"));
  EXPECT_EQ(dev.node(0).std, V4L2_STD_NTSC);
  EXPECT_TRUE(dev.streaming());
  ASSERT_TRUE(g.SetAnalogVideoStandard(2));  // SECAM
  EXPECT_EQ(g.FrameSize().height(), 576);
}

TEST(VideoGrabberInputs, InputChangeAndItsStatus) {
  Device dev;
  dev.AddAnalogGrabber();
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  ASSERT_TRUE(g.StartPreview());
  // The change succeeds although this input reports no signal: a missing signal is a status to
  // show, not a reason to refuse the input or stop the stream.
  ASSERT_TRUE(g.SetVideoInput(1));
  EXPECT_EQ(g.VideoInput(), 1);
  EXPECT_EQ(dev.node(0).input, 1u);
  EXPECT_EQ(g.InputStatus(1), uint32_t(V4L2_IN_ST_NO_SIGNAL));
  EXPECT_TRUE(dev.streaming());
}

TEST(VideoGrabberFaults, NoStandardsWhenEnumstdGivesNoData) {
  Device dev;
  dev.AddUsbCamera();
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  ASSERT_TRUE(g.SetVideoDevice(0));
  // Shows that the driver was really asked, so the empty list below comes from its answer and not
  // from a skipped query.
  EXPECT_TRUE(Contains(dev.ioctlLog(), "VIDIOC_ENUMSTD"));
  EXPECT_TRUE(g.AnalogVideoStandards().isEmpty());
  EXPECT_FALSE(g.SetAnalogVideoStandard(0));
}

// A refused change must leave the grabber where it was: one error signal, the same frame size, the
// old index still selected and the stream running, although a size change has to stop the stream
// before the driver can refuse it.
TEST(VideoGrabberFaults, BusyDeviceRefusingFormatOrInputIsTold) {
  struct Case {
    unsigned long request;
    bool analogue;
  } cases[] = {{VIDIOC_S_FMT, false}, {VIDIOC_S_INPUT, true}};
  for (const Case &c : cases) {
    Device dev;
    c.analogue ? dev.AddAnalogGrabber() : dev.AddUsbCamera();
    VideoGrabber g(dev.Calls());
    g.RefreshDevices();
    ASSERT_TRUE(g.SetVideoDevice(0));
    ASSERT_TRUE(g.StartPreview());
    const QSize before = g.FrameSize();
    QSignalSpy errors(&g, &VideoGrabber::ErrorOccurred);
    // Set only after the preview has started; earlier, the failure would be used up by the calls
    // that select and start the device.
    dev.FailNext(c.request, EBUSY);
    EXPECT_FALSE(c.analogue ? g.SetVideoInput(2) : g.SetVideoSize(1));
    ASSERT_EQ(errors.count(), 1) << fakev4l2::IoctlName(c.request);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(QStringLiteral("Устройство занято")));
    // The stream goes on as it was.
    EXPECT_TRUE(dev.streaming());
    EXPECT_EQ(g.FrameSize(), before);
    EXPECT_EQ(c.analogue ? g.VideoInput() : g.VideoSize(), 0);
  }
}

}  // namespace

namespace {

// A streaming grabber on a fake USB camera (or grabber) with frames on demand.
struct Streaming {
  // Members are destroyed in reverse order, so the grabber goes before the device it calls.
  // Swapping the two declarations would turn that round.
  Device dev;
  std::unique_ptr<VideoGrabber> g;
  // `setUp` changes the fake before the grabber is created, so that its scan already sees the
  // changed formats or flags. The checks are EXPECT because the ASSERT macros return from the
  // function, which a constructor does not allow. The final wait gives DeliverFrame a queued
  // buffer to fill.
  explicit Streaming(bool analogue = false, std::function<void(Device &)> setUp = {}) {
    analogue ? dev.AddAnalogGrabber() : dev.AddUsbCamera();
    if (setUp)
      setUp(dev);
    g = std::make_unique<VideoGrabber>(dev.Calls());
    g->RefreshDevices();
    EXPECT_TRUE(g->SetVideoDevice(0));
    EXPECT_TRUE(g->StartPreview());
    EXPECT_TRUE(dev.WaitForQueuedBuffer());
  }
  // Waits (without running the event loop) until the capture thread has
  // taken `n` frames in all.
  bool WaitDequeued(uint64_t n) {
    for (int i = 0; i < 500 && g->FrameStats().dequeued < n; ++i)
      QThread::msleep(10);
    return g->FrameStats().dequeued >= n;
  }
  // Waits until `n` frames since the start of the stream are finished, whether converted or
  // dropped, for at most 500 sleeps of 10 ms, about 5 seconds. The event loop does not run
  // meanwhile, so queued notifications stay undelivered; tests rely on this to play a busy GUI
  // thread.
  bool WaitDone(uint64_t n) {
    for (int i = 0; i < 500 && g->FrameStats().converted + g->FrameStats().dropped < n; ++i)
      QThread::msleep(10);
    return g->FrameStats().converted + g->FrameStats().dropped >= n;
  }
};

QRgb Grey(int v) { return qRgb(v, v, v); }

// One flat grey over the whole picture, so that a single pixel is enough to tell which frame was
// shown.
std::vector<uint8_t> UniformYuyv(int w, int h, int grey) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Grey(grey));
  return Device::EncodeYuyv(img, false, false);
}

// The largest difference in one channel, not the sum: grey 200 against (198, 201, 200) gives 2.
// Callers allow a small distance because converting to YUV and back rounds the values.
int Distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(VideoGrabberStream, OnlyTheNewestFrameIsHandedOverAndNeverQueued) {
  Streaming s;
  QSignalSpy arrived(s.g.get(), &VideoGrabber::FrameArrived);
  for (int grey : {40, 120, 200}) {
    fakev4l2::FrameOverride o;
    o.bytes = UniformYuyv(640, 480, grey);
    ASSERT_TRUE(s.dev.DeliverFrame(o));
    // The count runs over the whole stream, so the three greys wait for 1, 2 and 3. Waiting for
    // each frame makes sure that three were converted before the first notification is delivered.
    ASSERT_TRUE(s.WaitDone(grey == 40 ? 1 : grey == 120 ? 2 : 3));
  }
  // The GUI thread was busy for three frames: one notification waits.
  QCoreApplication::processEvents();
  EXPECT_EQ(arrived.count(), 1);
  const QImage frame = s.g->LatestFrame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_LE(Distance(frame.pixel(10, 10), Grey(200)), 2);
  // The older frames were converted too and then replaced; they were not lost on the way.
  EXPECT_EQ(s.g->FrameStats().converted, 3u);
  // The next frame raises the notification again.
  ASSERT_TRUE(s.dev.DeliverFrame());
  EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 2; }, 5000));
  const QImage bars = s.g->LatestFrame();
  const QImage expected = s.dev.PictureAt(640, 480);
  EXPECT_LE(Distance(bars.pixel(40, 40), expected.pixel(40, 40)), 2);
}

// Frames that are not whole are dropped and counted, never shown; the next
// whole frame is shown and answers a capture request.
TEST(VideoGrabberStream, BrokenFramesAreDroppedAndTheNextWholeOneAnswersCapture) {
  // Each case builds one broken frame. The short YUYV frame has 640 * 480 * 2 - 2 = 614398 bytes,
  // two less than a whole one, so even a single missing pixel must be noticed. The oversized one
  // claims 64 MiB, which must not be read from the buffer.
  struct Case {
    const char *what;
    bool mjpeg;
    std::function<fakev4l2::FrameOverride(Device &)> make;
  } cases[] = {
      {"error flag", false, [](Device &) { fakev4l2::FrameOverride o; o.flags = V4L2_BUF_FLAG_ERROR; return o; }},
      {"bytesused 0", false, [](Device &) { fakev4l2::FrameOverride o; o.bytesused = 0; return o; }},
      {"bytesused larger than the buffer", false,
       [](Device &) { fakev4l2::FrameOverride o; o.bytesused = 64u << 20; return o; }},
      {"YUYV frame too short", false,
       [](Device &) { fakev4l2::FrameOverride o; o.bytesused = 640 * 480 * 2 - 2; return o; }},
      {"MJPEG truncated", true,
       [](Device &d) {
         fakev4l2::FrameOverride o;
         std::vector<uint8_t> j = Device::EncodeJpeg(d.PictureAt(640, 480));
         // The first half stays as encoded, so the start of the data looks valid and the fault
         // shows only when the data runs out.
         j.resize(j.size() / 2);
         o.bytes = j;
         return o;
       }},
      {"MJPEG corrupt", true,
       [](Device &d) {
         fakev4l2::FrameOverride o;
         std::vector<uint8_t> j = Device::EncodeJpeg(d.PictureAt(640, 480));
         // Overwrites 400 bytes from a third of the way in, leaving the start and the end alone.
         // The encoded picture must have at least 600 bytes: then i runs from 200 to 599, just
         // inside the vector.
         for (size_t i = j.size() / 3; i < j.size() / 3 + 400; ++i)
           j[i] = uint8_t(i * 131);
         o.bytes = j;
         return o;
       }},
  };
  for (const Case &c : cases) {
    // A new stream for each case, so the counters start at zero and one case cannot hide a failure
    // of another.
    Streaming s(false, [&](Device &d) {
      if (c.mjpeg)  // MJPEG only, so that the stream is MJPEG
        d.node(0).formats.erase(d.node(0).formats.begin());
    });
    QSignalSpy arrived(s.g.get(), &VideoGrabber::FrameArrived);
    QSignalSpy captured(s.g.get(), &VideoGrabber::FrameCaptureCompleted);
    // Asked for before the broken frame, so the request is pending when that frame is dropped and
    // has to survive it.
    s.g->CaptureFrameTo(fc_TBitmap, QString());
    ASSERT_TRUE(s.dev.DeliverFrame(c.make(s.dev))) << c.what;
    ASSERT_TRUE(s.WaitDone(1)) << c.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.count(), 0) << c.what;
    EXPECT_EQ(captured.count(), 0) << c.what;
    EXPECT_EQ(s.g->FrameStats().dropped, 1u) << c.what;
    EXPECT_TRUE(s.g->LatestFrame().isNull()) << c.what;
    // The buffer of a dropped frame must go back to the driver as well; if it did not, the stream
    // would run out of buffers after a few bad frames.
    ASSERT_TRUE(s.dev.WaitForQueuedBuffer());
    ASSERT_TRUE(s.dev.DeliverFrame()) << c.what;
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.count() == 1; }, 5000)) << c.what;
    const QImage frame = captured.at(0).at(0).value<QImage>();
    // Argument 7 tells whether the capture succeeded; argument 0 is the picture. A request made
    // without a stream gets false here.
    EXPECT_EQ(captured.at(0).at(7).toBool(), true);
    ASSERT_EQ(frame.size(), QSize(640, 480)) << c.what;
    EXPECT_LE(Distance(frame.pixel(40, 40), s.dev.PictureAt(640, 480).pixel(40, 40)), 2) << c.what;
    EXPECT_EQ(arrived.count(), 1) << c.what;
  }
}

TEST(VideoGrabberStream, DqbufFailingNowAndThenLosesNothingElse) {
  Streaming s;
  QSignalSpy arrived(s.g.get(), &VideoGrabber::FrameArrived);
  // Both failures are set before a frame exists, so the thread meets them while that frame is
  // waiting. A failed dequeue takes no buffer, so the same frame can still be fetched on the next
  // try.
  s.dev.FailNext(VIDIOC_DQBUF, EAGAIN);
  s.dev.FailNext(VIDIOC_DQBUF, EIO);
  ASSERT_TRUE(s.dev.DeliverFrame());
  EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 1; }, 5000));
  EXPECT_EQ(s.g->FrameStats().dqbufErrors, 1u) << "EIO counted, EAGAIN just retried";
  EXPECT_TRUE(s.g->IsPreviewing());
  EXPECT_FALSE(s.g->LatestFrame().isNull());
}

TEST(VideoGrabberStream, UnpluggedDeviceStopsCleanlyAndTellsIt) {
  Streaming s;
  QSignalSpy lost(s.g.get(), &VideoGrabber::DeviceLost);
  s.dev.Unplug(0);
  // The loss is noticed on the capture thread, so the test runs the event loop until the signal
  // arrives. By then the descriptor and the mappings must already be released, as checked below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }, 5000));
  EXPECT_FALSE(s.g->IsPreviewing());
  EXPECT_TRUE(s.g->IsDeviceLost());
  EXPECT_EQ(s.dev.openDescriptors(), 0);
  EXPECT_EQ(s.dev.mappedBuffers(), 0);
  EXPECT_FALSE(s.g->StartPreview());
  // A capture request without a stream is answered as failed at once.
  QSignalSpy captured(s.g.get(), &VideoGrabber::FrameCaptureCompleted);
  s.g->CaptureFrameTo(fc_TBitmap, QString());
  // No event loop runs between the request and this check: the answer comes from within the call,
  // so a caller is not left waiting for a frame that cannot come.
  ASSERT_EQ(captured.count(), 1);
  EXPECT_FALSE(captured.at(0).at(7).toBool());
}

// With a reported sizeimage of 0 the grabber cannot use that value as the length of a whole frame.
// Taken literally it would make the length check meaningless, so the picture itself is compared as
// well.
TEST(VideoGrabberStream, DriverReportingSizeimageZeroStillStreams) {
  Streaming s(true, [](Device &d) { d.node(0).reportsZeroSizeimage = true; });
  QSignalSpy arrived(s.g.get(), &VideoGrabber::FrameArrived);
  ASSERT_TRUE(s.dev.DeliverFrame());
  ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count() == 1; }, 5000));
  const QImage f = s.g->LatestFrame();
  EXPECT_EQ(f.size(), QSize(768, 576));
  EXPECT_LE(Distance(f.pixel(50, 50), s.dev.PictureAt(768, 576).pixel(50, 50)), 2);
}

TEST(VideoGrabberStream, PacedFramesKeepComingAndStopJoinsTheThread) {
  Streaming s;
  s.dev.SetPaced(60);
  int shown = 0;
  // As the preview does: take each frame when told.
  QObject::connect(s.g.get(), &VideoGrabber::FrameArrived, [&] { shown += !s.g->LatestFrame().isNull(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown >= 5; }, 5000));
  s.g->StopPreview();
  // Checked right after StopPreview with no wait between: when the call returns, streaming is off
  // and the buffers are unmapped.
  EXPECT_FALSE(s.dev.streaming());
  EXPECT_EQ(s.dev.mappedBuffers(), 0);
  EXPECT_TRUE(Contains(s.dev.ioctlLog(), "VIDIOC_STREAMOFF"));
}

}  // namespace

namespace {

// JPEG is lossy, so frames made here are compared with a limit of 3 instead of the 2 used for
// YUYV.
std::vector<uint8_t> UniformJpeg(int w, int h, int grey) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Grey(grey));
  return Device::EncodeJpeg(img);
}

// Relies on YUYV being the first format of the fake USB camera; removing it leaves MJPEG as the
// only choice.
void MjpegOnly(Device &d) { d.node(0).formats.erase(d.node(0).formats.begin()); }

// A frame whose JPEG header does not parse costs that frame only: the
// frames after it are shown and answer a capture click.
TEST(VideoGrabberStream, AGarbageJpegFrameCostsThatFrameOnly) {
  Streaming s(false, MjpegOnly);
  // The start marker, then bytes that are no marker: the header does not parse.
  std::vector<uint8_t> garbage = {0xFF, 0xD8};
  // The first byte is 11 and not 0xFF, so no marker follows the start marker. The end marker is
  // added afterwards, so that a check of the first and last two bytes alone would accept this
  // frame.
  for (int i = 0; i < 2000; ++i) garbage.push_back(uint8_t(i * 37 + 11));
  garbage.push_back(0xFF);
  garbage.push_back(0xD9);
  fakev4l2::FrameOverride bad;
  bad.bytes = garbage;
  ASSERT_TRUE(s.dev.DeliverFrame(bad));
  ASSERT_TRUE(s.WaitDone(1));
  EXPECT_EQ(s.g->FrameStats().dropped, 1u);
  // Starts at 1 because the garbage frame is already counted as done; the good frames then wait
  // for 2, 3 and 4.
  uint64_t frames = 1;
  for (int grey : {60, 140, 220}) {
    SCOPED_TRACE(grey);
    ASSERT_TRUE(s.dev.WaitForQueuedBuffer());
    fakev4l2::FrameOverride o;
    o.bytes = UniformJpeg(640, 480, grey);
    ASSERT_TRUE(s.dev.DeliverFrame(o));
    ASSERT_TRUE(s.WaitDone(++frames));
    const QImage frame = s.g->LatestFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_LE(Distance(frame.pixel(100, 100), Grey(grey)), 3);
  }
  EXPECT_EQ(s.g->FrameStats().converted, 3u);
  EXPECT_EQ(s.g->FrameStats().dropped, 1u);
}

// Only broken frames, or none: after a while the grabber says there are no
// frames; a capture click that no good frame answers in time is told and
// dropped, and a good frame that comes later is shown but never captured.
TEST(VideoGrabberStream, NoGoodFramesAreToldAndACaptureClickIsDropped) {
  for (bool brokenFrames : {true, false}) {
    SCOPED_TRACE(brokenFrames ? "only broken frames" : "no frames");
    Streaming s;
    QSignalSpy noFrames(s.g.get(), &VideoGrabber::NoFrames);
    QSignalSpy errors(s.g.get(), &VideoGrabber::ErrorOccurred);
    QSignalSpy captured(s.g.get(), &VideoGrabber::FrameCaptureCompleted);
    s.g->CaptureFrameTo(fc_TBitmap, QString());
    QElapsedTimer t;
    t.start();
    while (errors.isEmpty() && t.elapsed() < 6000) {
      // The wait for a buffer is short so that the loop keeps returning to the event loop, where
      // the error arrives. In the case without frames the condition ends at the flag and nothing
      // is delivered.
      if (brokenFrames && s.dev.WaitForQueuedBuffer(10)) {
        fakev4l2::FrameOverride o;
        o.flags = V4L2_BUF_FLAG_ERROR;
        s.dev.DeliverFrame(o);
      }
      QTest::qWait(20);
    }
    ASSERT_EQ(errors.count(), 1);
    // The clock starts just after the click, so it can read slightly less than the full period;
    // 100 ms are allowed for that.
    EXPECT_GE(t.elapsed(), VideoStream::kNoFramesMs - 100);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Видеокадр не получен: от устройства нет кадров"));
    // The notice counts from the capture thread's start, which may come a
    // little after the click on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return noFrames.count() >= 1; }, 1000));
    // Told once, although broken frames may have kept coming: the signal marks a change of state,
    // true when good frames stop and false when one arrives again.
    ASSERT_EQ(noFrames.count(), 1);
    EXPECT_TRUE(noFrames.at(0).at(0).toBool());
    // A good frame after all: shown, the notice goes, nothing is captured.
    ASSERT_TRUE(s.dev.WaitForQueuedBuffer());
    ASSERT_TRUE(s.dev.DeliverFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return noFrames.count() == 2; }, 5000));
    EXPECT_FALSE(noFrames.at(1).at(0).toBool());
    EXPECT_FALSE(s.g->LatestFrame().isNull());
    // Gives a wrongly kept request time to be answered, so that the zero below means more than a
    // signal not yet delivered.
    QTest::qWait(100);
    EXPECT_EQ(captured.count(), 0) << "a dropped click saved a later frame";
    EXPECT_TRUE(s.g->IsPreviewing());
  }
}

// Dequeuing that fails for good while the device still polls readable: the
// thread neither spins nor goes on silently; the stream ends and says why.
TEST(VideoGrabberStream, APersistentDequeueErrorEndsTheStreamWithoutSpinning) {
  Streaming s;
  QSignalSpy ended(s.g.get(), &VideoGrabber::StreamEnded);
  const double cpuBefore = s.g->CaptureThreadCpuSeconds();
  // Far more failures than the thread can use up during the test, which makes the error permanent
  // in practice.
  s.dev.FailNext(VIDIOC_DQBUF, EIO, 1000000);
  ASSERT_TRUE(s.dev.DeliverFrame());  // readable from now on
  QTest::qWait(1000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
  const double cpu = s.g->CaptureThreadCpuSeconds() - cpuBefore;
  // A thread retrying without a pause would use close to one CPU second in the second waited
  // above. Staying under a quarter of that requires pauses between tries, or an early end.
  EXPECT_LT(cpu, 0.25) << "capture thread CPU seconds over the second";
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended.at(0).at(0).toString(), QStringLiteral("Видеопоток остановлен: Ошибка ввода-вывода устройства"));
  EXPECT_FALSE(s.g->IsPreviewing());
  EXPECT_EQ(s.dev.mappedBuffers(), 0);
  // The counter outlives the stream and can still be read after it has ended. Reaching the limit
  // shows that the stream was given up only after that many failures, not at the first.
  EXPECT_GE(s.g->FrameStats().dqbufErrors, uint64_t(VideoStream::kMaxDqbufErrors));
}

}  // namespace
