// The camera class against Aravis's in-process fake camera. Only the Fake
// transport is enabled, before any discovery: nothing here reaches a network
// interface or a USB bus.
#include <arv.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamPixels.h"
#include "acquire/genicam/FakeCameraRamp.h"

namespace {

using F = GenicamPixelFormat;

class GenicamCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { genicam::UseTransports(genicam::Transports::FakeOnly); }
};

void UnitRampScale(GenicamCamera &camera) {
  ASSERT_TRUE(ARV_IS_FAKE_DEVICE(camera.AravisDevice()));
  fakeramp::UnitRampScale(camera);
}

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

TEST_F(GenicamCameraTest, SizesAreTheFullSensorAndItsBinningSteps) {
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
  const QList<GenicamSize> expected{{2048, 2048, 1}, {1024, 1024, 2}, {512, 512, 4}, {256, 256, 8}, {128, 128, 16}};
  EXPECT_EQ(camera.Sizes(), expected);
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
  UnitRampScale(camera);
  ASSERT_TRUE(camera.SetSize({256, 256, 8}));
  for (F f : all) {
    SCOPED_TRACE(GenicamFormatName(f));
    ASSERT_TRUE(camera.SetPixelFormat(uint32_t(f)));
    ASSERT_TRUE(camera.Start());
    ASSERT_FALSE(NextFrame(camera).isNull());
    QImage deep;
    quint64 id = 0;
    const QImage frame = camera.LatestFrame(&deep, &id);
    camera.Stop();
    ASSERT_EQ(frame.size(), QSize(256, 256));
    EXPECT_EQ(camera.FramesDropped(), 0u);
    EXPECT_EQ(deep.isNull(), f != F::Mono16);
    if (f != F::Mono8 && f != F::Mono16) continue;  // colours from the fake's own colour table
    const int wrong = fakeramp::RampMismatches(frame, deep, f, id);
    EXPECT_EQ(wrong, 0) << "frame id " << id;
  }
}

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
        if (id < highest) wrapped = true;
        highest = std::max(highest, id);
        return wrapped && camera.Sequence() > 5;
      },
      20000);
  EXPECT_TRUE(done && wrapped) << "highest id " << highest;
  EXPECT_GT(highest, 65000u);
  EXPECT_EQ(camera.Sequence(), camera.FramesTaken());
  const quint64 before = camera.FramesTaken();
  EXPECT_TRUE(QTest::qWaitFor([&] { return camera.FramesTaken() > before + 10; }, 5000));
  EXPECT_EQ(camera.FramesDropped(), 0u);
}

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

}  // namespace
