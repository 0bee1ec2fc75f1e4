// The camera class against Aravis's in-process fake camera. Only the Fake
// transport is enabled, before any discovery: nothing here reaches a network
// interface or a USB bus.
#include <arv.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamPixels.h"
#include "acquire/genicam/FakeCameraRamp.h"

namespace {

using F = GenicamPixelFormat;

class GenicamCameraTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the suite's first test, so that no test can list or open cameras before
  // the choice of transports is made.
  static void SetUpTestSuite() { genicam::UseTransports(genicam::Transports::FakeOnly); }
};

// The camera must be open. A failed assertion here leaves just this helper, and the calling test
// goes on.
void UnitRampScale(GenicamCamera &camera) {
  ASSERT_TRUE(ARV_IS_FAKE_DEVICE(camera.AravisDevice()));
  fakeramp::UnitRampScale(camera);
}

// Waits for a frame announced after the call, running the event loop for up to 5 seconds, and
// gives a null image on timeout. The picture returned is the latest one, which may be newer than
// the frame that ended the wait.
QImage NextFrame(GenicamCamera &camera) {
  QSignalSpy spy(&camera, &GenicamCamera::FrameReady);
  if (!spy.wait(5000)) return {};
  return camera.LatestFrame();
}

TEST_F(GenicamCameraTest, DiscoveryFindsTheFakeCameraAndNothingElse) {
  const QList<GenicamDeviceInfo> cameras = genicam::ListCameras();
  ASSERT_FALSE(cameras.isEmpty());
  for (const auto &c : cameras) EXPECT_EQ(c.protocol, QStringLiteral("Fake")) << c.id.toStdString();
  EXPECT_EQ(cameras.front().id, QStringLiteral("Fake_1"));
  EXPECT_EQ(cameras.front().label(), QStringLiteral("Aravis Fake (1)"));
}

TEST_F(GenicamCameraTest, OpeningAnUnknownCameraFailsWithAReason) {
  GenicamCamera camera;
  QString why;
  EXPECT_FALSE(camera.Open(QStringLiteral("NoSuchCamera_7"), &why));
  EXPECT_FALSE(camera.IsOpen());
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(camera.Start());
}

// Each size is the 2048-pixel side divided by its binning: 2048 / 16 = 128.
TEST_F(GenicamCameraTest, SizesAreTheFullSensorAndItsBinningSteps) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  const QList<GenicamSize> expected{{2048, 2048, 1}, {1024, 1024, 2}, {512, 512, 4}, {256, 256, 8}, {128, 128, 16}};
  EXPECT_EQ(camera.Sizes(), expected);
  // The order goes to binning 2, back to 1 and then to 16, so the size has to grow as well as
  // shrink.
  for (const GenicamSize &s : {expected[1], expected[0], expected[4]}) {
    SCOPED_TRACE(s.binning);
    ASSERT_TRUE(camera.SetSize(s));
    EXPECT_EQ(camera.CurrentSize(), s);
  }
  // The frames come at the size chosen.
  ASSERT_TRUE(camera.SetSize(expected[3]));
  ASSERT_TRUE(camera.Start());
  EXPECT_FALSE(camera.SetSize(expected[2]));  // not while streaming
  EXPECT_EQ(NextFrame(camera).size(), QSize(256, 256));
}

TEST_F(GenicamCameraTest, EachFormatOfTheFakeCameraArrivesWholeAndGreyOnesAsItsRamp) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  const QList<uint32_t> formats = camera.PixelFormats();
  const F all[] = {F::Mono8, F::Mono16, F::RGB8, F::BayerRG8, F::BayerGR8, F::BayerGB8, F::BayerBG8};
  EXPECT_EQ(formats.size(), int(std::size(all)));
  for (F f : all) EXPECT_TRUE(formats.contains(uint32_t(f))) << GenicamFormatName(f);
  // The ramp formula holds only at a scale of 1, so exposure and gain are set before any frame is
  // compared.
  UnitRampScale(camera);
  ASSERT_TRUE(camera.SetSize({256, 256, 8}));
  for (F f : all) {
    SCOPED_TRACE(GenicamFormatName(f));
    ASSERT_TRUE(camera.SetPixelFormat(uint32_t(f)));
    ASSERT_TRUE(camera.Start());
    ASSERT_FALSE(NextFrame(camera).isNull());
    QImage deep;
    quint64 id = 0;
    // Takes the picture, its deep version and the frame id in one call, so that they belong
    // together. The frame NextFrame returned may already be out of date.
    const QImage frame = camera.LatestFrame(&deep, &id);
    camera.Stop();
    ASSERT_EQ(frame.size(), QSize(256, 256));
    EXPECT_EQ(camera.FramesDropped(), 0u);
    EXPECT_EQ(deep.isNull(), f != F::Mono16);
    if (f != F::Mono8 && f != F::Mono16) continue;  // colours from the fake's own colour table
    // The expected values depend on the id. For Mono16 at x + y = 30 and id 5 the sample is 256 *
    // 35 = 8960, and its 8-bit picture shows 8960 >> 8 = 35.
    const int wrong = fakeramp::RampMismatches(frame, deep, f, id);
    EXPECT_EQ(wrong, 0) << "frame id " << id;
  }
}

// The camera's ids fall back to a low number after about 65535, while the class's own counts must
// go on rising. At 1000 frames a second, 20 seconds bring some 20000 frames, so the test relies on
// the fake camera starting its ids not far below the wrap.
TEST_F(GenicamCameraTest, FramesGoOnPastTheCameraFrameIdWrap) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  ASSERT_TRUE(camera.SetSize({128, 128, 16}));
  ASSERT_TRUE(camera.SetFrameRate(1000.0));
  ASSERT_TRUE(camera.Start());
  quint64 highest = 0;
  bool wrapped = false;
  const bool done = QTest::qWaitFor(
      [&] {
        const quint64 id = camera.LastFrameId();
        // An id lower than the highest one seen so far is taken as the wrap.
        if (id < highest) wrapped = true;
        highest = std::max(highest, id);
        return wrapped && camera.Sequence() > 5;
      },
      20000);
  EXPECT_TRUE(done && wrapped) << "highest id " << highest;
  // Shows that the ids fell back from the top of the 16-bit range, not from a restart somewhere
  // lower.
  EXPECT_GT(highest, 65000u);
  EXPECT_EQ(camera.Sequence(), camera.FramesTaken());
  const quint64 before = camera.FramesTaken();
  // Ten more frames show that the stream did not stall once the ids were low again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return camera.FramesTaken() > before + 10; }, 5000));
  EXPECT_EQ(camera.FramesDropped(), 0u);
}

// Three rounds on one open camera show that Stop leaves it fit for another Start. The last stream
// is ended by Close alone, with no Stop before it.
TEST_F(GenicamCameraTest, StopAndCloseWhileStreamingReturnAndCanStartAgain) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  ASSERT_TRUE(camera.SetSize({128, 128, 16}));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(camera.Start());
    EXPECT_FALSE(NextFrame(camera).isNull()) << round << " taken " << camera.FramesTaken() << " dropped " << camera.FramesDropped();
    camera.Stop();
    EXPECT_FALSE(camera.IsStreaming());
  }
  ASSERT_TRUE(camera.Start());
  camera.Close();
  EXPECT_FALSE(camera.IsOpen());
  EXPECT_FALSE(camera.IsStreaming());
}

// Frames go through a few pictures used again: a reader that lets each
// frame go costs no allocation per frame, one that keeps frames keeps them
// unchanged while later frames arrive.
TEST_F(GenicamCameraTest, FramesReuseAFewPicturesAndNeverOneStillHeld) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  ASSERT_TRUE(camera.SetSize({256, 256, 8}));
  ASSERT_TRUE(camera.SetPixelFormat(uint32_t(F::Mono16)));
  ASSERT_TRUE(camera.SetFrameRate(200.0));
  ASSERT_TRUE(camera.Start());
  // Let go at once: the pool of pictures and of samples is all there is.
  for (int i = 0; i < 40; ++i) ASSERT_FALSE(NextFrame(camera).isNull()) << i;
  ASSERT_GE(camera.FramesTaken(), 40u);
  // Over 40 frames the count stays at 6 or less, though a Mono16 frame needs two pictures, one to
  // show and one for its samples.
  EXPECT_LE(camera.PicturesAllocated(), 6u);

  // Kept: each frame kept is a picture of its own, and stays as it came.
  struct Kept {
    // The frame shares its pixels with what the camera handed out, while the copy has pixels of
    // its own to compare with later.
    imagelib::DeepFrame frame, copy;
  };
  std::vector<Kept> kept;
  quint64 lastId = 0;
  while (kept.size() < 12) {
    ASSERT_FALSE(NextFrame(camera).isNull());
    quint64 id = 0;
    imagelib::DeepFrame f = camera.LatestDeepFrame(&id);
    // The same frame can be the latest one twice. Keeping it again would add no new pictures and
    // spoil the count below.
    if (id == lastId) continue;
    lastId = id;
    ASSERT_TRUE(f.IsDeep());
    EXPECT_EQ(f.bits, 16);
    // copy() is needed on both images: assigning a QImage only shares its pixels, so an
    // overwritten frame would then be compared with itself.
    kept.push_back({f, {f.picture.copy(), f.samples.copy(), f.bits}});
  }
  const quint64 before = camera.FramesTaken();
  // Gives the camera time to overwrite a picture that is still held, should it reuse one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return camera.FramesTaken() > before + 10; }, 5000));
  camera.Stop();
  // Twelve kept frames of two pictures each make at least 24.
  EXPECT_GE(camera.PicturesAllocated(), 2 * kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].frame.picture, kept[i].copy.picture) << i;
    EXPECT_EQ(kept[i].frame.samples, kept[i].copy.samples) << i;
  }
}

// A Mono16 frame of the camera to a file: PNG and TIFF hold its samples as
// the camera's ramp gave them, a JPEG its 8-bit picture.
TEST_F(GenicamCameraTest, ASixteenBitFrameIsSavedAtSixteenBits) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  UnitRampScale(camera);
  ASSERT_TRUE(camera.SetSize({256, 256, 8}));
  ASSERT_TRUE(camera.SetPixelFormat(uint32_t(F::Mono16)));
  ASSERT_TRUE(camera.Start());
  ASSERT_FALSE(NextFrame(camera).isNull());
  quint64 id = 0;
  // The id is taken together with the frame, since the ramp expected in the files is worked out
  // from it.
  const imagelib::DeepFrame frame = camera.LatestDeepFrame(&id);
  camera.Stop();
  ASSERT_TRUE(frame.IsDeep());
  QTemporaryDir dir;
  for (const char *ext : {"png", "tif", "jpg"}) {
    SCOPED_TRACE(ext);
    // The Cyrillic name also checks that saving copes with paths outside ASCII.
    const QString file = dir.filePath(QStringLiteral("Кадр.%1").arg(QLatin1String(ext)));
    QString error;
    ASSERT_TRUE(imagelib::SaveFrameFile(file, frame, &error)) << error.toStdString();
    const QImage back(file);
    ASSERT_EQ(back.size(), QSize(256, 256));
    const bool deep = QByteArray(ext) != "jpg";
    // Checked both ways: PNG and TIFF must come back as 16-bit grey, and JPEG must not.
    EXPECT_EQ(back.format() == QImage::Format_Grayscale16, deep);
    // JPEG is lossy, so its pixels can't be compared one by one with the ramp.
    if (!deep) continue;
    int wrong = 0;
    for (int y = 0; y < back.height(); ++y)
      for (int x = 0; x < back.width(); ++x)
        if (reinterpret_cast<const uint16_t *>(back.constScanLine(y))[x] != fakeramp::Ramp16(x, y, id)) ++wrong;
    EXPECT_EQ(wrong, 0) << "frame id " << id;
  }
}

}  // namespace
