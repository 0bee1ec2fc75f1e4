// The camera class over GigE Vision against Aravis's fake network camera, a
// separate process we start and kill. The program moves itself into a
// network of its own that holds only the loopback interface before anything
// else runs, and refuses every case unless that interface is all it sees:
// discovery broadcasts on every interface there is.
#include <arv.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "acquire/genicam/FakeCameraRamp.h"
#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamPixels.h"
#include "acquire/genicam/GenicamSource.h"
#include "acquire/source/CaptureSourceSet.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/VideoView.h"
#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "shell/WindowOrder.h"
#include "support/FakePlatform.h"
#include "support/FakeV4l2Device.h"
#include "support/GapMeter.h"
#include "support/LoopbackNetwork.h"
#include "support/TestSupport.h"

namespace {

// Before main: a user namespace can be made only while the process has a
// single thread.
const immtest::LoopbackNetwork kNetwork = immtest::EnterLoopbackOnlyNetwork();

using F = GenicamPixelFormat;
constexpr char kFakeProgram[] = "arv-fake-gv-camera-0.8";

// The longest the GUI thread may go without its event loop running while a
// camera is lost and let go.
constexpr qint64 kLongestGapMs = 100;

// The fake network camera, listening on the loopback interface; killed at
// the end whatever the case did.
class FakeNetworkCamera {
 public:
  ~FakeNetworkCamera() { Kill(); }

  // Starts it with `serial` (so a camera of an earlier case is never taken
  // for it) and waits until discovery finds it. Its id, or empty.
  QString Start(const QString &serial, const QStringList &more = {}) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QString::fromLatin1(kFakeProgram),
                   QStringList{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-s"), serial} + more);
    if (!process_.waitForStarted(10000)) return {};
    QString id;
    (void)QTest::qWaitFor(
        [&] {
          for (const GenicamDeviceInfo &c : genicam::ListCameras())
            if (c.serial == serial) id = c.id;
          return !id.isEmpty() || process_.state() != QProcess::Running;
        },
        15000);
    return id;
  }
  void Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

 private:
  QProcess process_;
};

class GenicamTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kNetwork.entered) GTEST_SKIP() << "no private network: " << kNetwork.why;
    if (QStandardPaths::findExecutable(QString::fromLatin1(kFakeProgram)).isEmpty())
      GTEST_SKIP() << kFakeProgram << " is not installed (Debian package aravis-tools)";
    // Checked again right before discovery may broadcast.
    std::string why;
    ASSERT_TRUE(immtest::OnlyLoopbackUp(&why)) << why;
    arv_enable_interface("GigEVision");
    arv_disable_interface("USB3Vision");
    arv_disable_interface("Fake");
  }
  void TearDown() override {
    // A camera of this case still being let go would talk to the next
    // case's fake camera, which listens at the same address.
    EXPECT_TRUE(genicam::WaitForClosing(30000));
  }
};

// Waits for frames until `enough` says so, checking each one seen against
// the ramp of its id. False on time-out.
template <class Enough>
bool CheckFrames(GenicamCamera &camera, F format, int *checked, int *wrong, Enough enough, int timeoutMs) {
  QMetaObject::Connection c = QObject::connect(&camera, &GenicamCamera::FrameReady, [&] {
    QImage deep;
    quint64 id = 0;
    const QImage frame = camera.LatestFrame(&deep, &id);
    ++*checked;
    if (fakeramp::RampMismatches(frame, deep, format, id) != 0) ++*wrong;
  });
  const bool done = QTest::qWaitFor(enough, timeoutMs);
  QObject::disconnect(c);
  return done;
}

TEST_F(GenicamTransportTest, WholeFramesArriveOverTheNetworkAsTheCameraRamp) {
  FakeNetworkCamera fake;
  const QString id = fake.Start(QStringLiteral("IMM01"));
  ASSERT_FALSE(id.isEmpty());
  GenicamCamera camera;
  QString why;
  ASSERT_TRUE(camera.Open(id, &why)) << why.toStdString();
  fakeramp::UnitRampScale(camera);
  ASSERT_TRUE(camera.SetSize({256, 256, 8}));
  for (F f : {F::Mono8, F::Mono16}) {
    SCOPED_TRACE(GenicamFormatName(f));
    ASSERT_TRUE(camera.SetPixelFormat(uint32_t(f)));
    ASSERT_TRUE(camera.Start(&why)) << why.toStdString();
    int checked = 0, wrong = 0;
    EXPECT_TRUE(CheckFrames(camera, f, &checked, &wrong, [&] { return checked >= 5; }, 20000));
    camera.Stop();
    EXPECT_FALSE(camera.IsLost());
    EXPECT_EQ(wrong, 0) << "of " << checked;
    EXPECT_EQ(camera.CurrentSize(), GenicamSize({256, 256, 8}));
  }
}

// GigE Vision's frame ids have 16 bits and skip 0: past 65535 comes 1. The
// fake camera starts close below, and at 1000 frames a second the wrap comes
// at once; frames go on, each whole and as the ramp of its id.
TEST_F(GenicamTransportTest, FramesGoOnPastTheSixteenBitFrameIdWrap) {
  FakeNetworkCamera fake;
  const QString id = fake.Start(QStringLiteral("IMM04"));
  ASSERT_FALSE(id.isEmpty());
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(id));
  fakeramp::UnitRampScale(camera);
  ASSERT_TRUE(camera.SetSize({128, 128, 16}));
  ASSERT_TRUE(camera.SetPixelFormat(uint32_t(F::Mono8)));
  ASSERT_TRUE(camera.SetFrameRate(1000.0));
  ASSERT_TRUE(camera.Start());
  quint64 highest = 0, afterWrap = 0;
  int checked = 0, wrong = 0;
  EXPECT_TRUE(CheckFrames(
      camera, F::Mono8, &checked, &wrong,
      [&] {
        const quint64 last = camera.LastFrameId();
        if (last < highest && afterWrap == 0) afterWrap = camera.Sequence();
        highest = std::max(highest, last);
        return afterWrap > 0 && camera.Sequence() > afterWrap + 20;
      },
      20000))
      << "highest id " << highest << ", frames " << camera.FramesTaken();
  camera.Stop();
  EXPECT_GT(highest, 65400u);
  EXPECT_LE(highest, 65535u);
  EXPECT_EQ(wrong, 0) << "of " << checked;
  EXPECT_EQ(camera.Sequence(), camera.FramesTaken());
}

// One packet in a hundred is lost and the fake camera sends none again, so
// most frames of about 190 packets are incomplete.
TEST_F(GenicamTransportTest, FramesWithLostPacketsAreDroppedAndCountedAndNoBrokenOneIsDelivered) {
  FakeNetworkCamera fake;
  const QString id = fake.Start(QStringLiteral("IMM02"), {QStringLiteral("-r"), QStringLiteral("10")});
  ASSERT_FALSE(id.isEmpty());
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(id));
  fakeramp::UnitRampScale(camera);
  ASSERT_TRUE(camera.SetSize({512, 512, 4}));
  ASSERT_TRUE(camera.SetPixelFormat(uint32_t(F::Mono8)));
  ASSERT_TRUE(camera.SetFrameRate(50.0));
  ASSERT_TRUE(camera.Start());
  int checked = 0, wrong = 0;
  EXPECT_TRUE(CheckFrames(
      camera, F::Mono8, &checked, &wrong, [&] { return checked >= 3 && camera.FramesDropped() >= 10; }, 30000))
      << "delivered " << checked << ", dropped " << camera.FramesDropped();
  camera.Stop();
  EXPECT_EQ(wrong, 0) << "of " << checked;
  EXPECT_EQ(camera.Sequence(), camera.FramesTaken());
  EXPECT_FALSE(camera.IsLost());
}

// A camera that sends a frame a second only is slower than the silence that
// makes us ask, and answers: it is never taken as lost.
TEST_F(GenicamTransportTest, ASlowCameraThatAnswersIsNotTakenAsLost) {
  FakeNetworkCamera fake;
  const QString id = fake.Start(QStringLiteral("IMM03"));
  ASSERT_FALSE(id.isEmpty());
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(id));
  ASSERT_TRUE(camera.SetSize({128, 128, 16}));
  ASSERT_TRUE(camera.SetFrameRate(0.5));
  QSignalSpy lost(&camera, &GenicamCamera::CameraLost);
  ASSERT_TRUE(camera.Start());
  EXPECT_TRUE(QTest::qWaitFor([&] { return camera.FramesTaken() >= 3 || !lost.isEmpty(); }, 20000));
  EXPECT_GE(camera.FramesTaken(), 3u);
  EXPECT_TRUE(lost.isEmpty());
  EXPECT_TRUE(camera.IsStreaming());
  camera.Stop();
  EXPECT_FALSE(camera.IsLost());
  EXPECT_TRUE(lost.isEmpty());
}

// The fake camera is killed while it streams, as a camera whose cable is
// pulled: nothing more comes and nothing answers.
struct LossCase {
  const char *name;
  enum { Wait, CloseAtOnce, StopAtOnce } then;
  friend void PrintTo(const LossCase &c, std::ostream *os) { *os << c.name; }
};

class GenicamCameraLossTest : public GenicamTransportTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(GenicamCameraLossTest, AKilledCameraIsLetGoOffTheGuiThread) {
  const LossCase c = GetParam();
  FakeNetworkCamera fake;
  const QString id = fake.Start(QStringLiteral("IMM1%1").arg(int(c.then)));
  ASSERT_FALSE(id.isEmpty());
  GenicamCamera camera;
  ASSERT_TRUE(camera.Open(id));
  ASSERT_TRUE(camera.SetSize({256, 256, 8}));
  ASSERT_TRUE(camera.Start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return camera.FramesTaken() > 0; }, 10000));
  QSignalSpy lost(&camera, &GenicamCamera::CameraLost);
  immtest::GapMeter gaps;
  QElapsedTimer clock;
  clock.start();
  fake.Kill();
  switch (c.then) {
    case LossCase::Wait:
      ASSERT_TRUE(lost.wait(10000)) << "no loss told after " << clock.elapsed() << " ms";
      RecordProperty("lost_after_ms", int(clock.elapsed()));
      EXPECT_TRUE(camera.IsLost());
      EXPECT_FALSE(camera.IsOpen());
      EXPECT_FALSE(camera.IsStreaming());
      camera.Stop();
      camera.Close();
      EXPECT_LE(gaps.Longest(), kLongestGapMs);
      break;
    case LossCase::CloseAtOnce:
      camera.Close();
      EXPECT_LE(gaps.Longest(), kLongestGapMs);
      EXPECT_FALSE(camera.IsOpen());
      break;
    case LossCase::StopAtOnce:
      // Not yet known as lost: the stop waits for the camera's answer that
      // long at most, and then tells the loss.
      camera.Stop();
      EXPECT_TRUE(camera.IsLost());
      EXPECT_FALSE(camera.IsOpen());
      EXPECT_TRUE(lost.wait(5000));
      break;
  }
  RecordProperty("longest_gap_ms", int(gaps.Longest()));
  EXPECT_TRUE(genicam::WaitForClosing(30000));
  RecordProperty("let_go_after_ms", int(clock.elapsed()));
  QCoreApplication::processEvents();
  // Told once at most, and not at all once closed by us.
  EXPECT_EQ(lost.size(), c.then == LossCase::CloseAtOnce ? 0 : 1);
  EXPECT_EQ(camera.IsLost(), c.then != LossCase::CloseAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Loss, GenicamCameraLossTest,
                         ::testing::Values(LossCase{"ToldThenClosed", LossCase::Wait},
                                           LossCase{"ClosedAtOnce", LossCase::CloseAtOnce},
                                           LossCase{"StoppedAtOnce", LossCase::StopAtOnce}),
                         [](const auto &info) { return std::string(info.param.name); });

// The capture window over the network camera, as a user has it: no video
// device, so the first camera the search finds is taken.
class GenicamTransportWindowTest : public GenicamTransportTest {
 protected:
  QString home;
  fakev4l2::Device dev;
  FakePlatform platform;

  void SetUp() override {
    GenicamTransportTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    home = immtest::freshProgramFolder() + QLatin1Char('/');
    PlatformBundle b = platform.Bundle();
    b.VideoCalls = &dev.Calls();
    b.MakeCameraSource = [](QObject *owner) { return new GenicamSource(owner); };
    CreateWindows(b);
    MainForm->resize(1200, 800);
    MainForm->show();
    windows_ = true;
  }
  void TearDown() override {
    if (windows_) {
      if (CupMaster && CupMaster->isVisible()) CupMaster->reject();
      DestroyWindows();
    }
    GenicamTransportTest::TearDown();
  }
  GenicamSource *genicam() const { return qobject_cast<GenicamSource *>(CupMaster->Sources->Sources().value(1)); }

  // Opens the capture window as the main window's button does, without its
  // modal loop, and waits until it streams the camera at its smallest size.
  void openOnTheCamera() {
    CupMaster->MainWindow = MainForm;
    CupMaster->AddImage = [](const QString &path, const QImage &picture, const base::PictureScale &) {
      MainForm->AddImageFile(path, picture);
    };
    CupMaster->ConfigPath = MainForm->CaptureConfigPath;
    CupMaster->FileTemplate = home + QStringLiteral("Image/Кадр.png");
    CupMaster->resize(1000, 675);
    CupMaster->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return CupMaster->Sources->Active() == genicam(); }, 20000));
    QComboBox *sizes = CupMaster->VideoSizeBox;
    sizes->setCurrentIndex(sizes->count() - 1);
    emit sizes->activated(sizes->count() - 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return CupMaster->VideoGrabber1->FramesShown() > 1 && CupMaster->VideoGrabber1->Frame().size() == QSize(128, 128); },
        10000));
  }

 private:
  bool windows_ = false;
};

// Captures into the working list, each saved file checked against the ramp
// of the frame id the capture reports; with packets lost on the way too,
// where most frames are dropped and none of them may be saved.
struct CaptureCase {
  const char *name;
  const char *lostPerThousand;  // null for none
  friend void PrintTo(const CaptureCase &c, std::ostream *os) { *os << c.name; }
};

class GenicamTransportCaptureTest : public GenicamTransportWindowTest,
                                    public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(GenicamTransportCaptureTest, CapturesGoIntoTheWorkingListAsTheCameraSentThem) {
  const CaptureCase c = GetParam();
  FakeNetworkCamera fake;
  QStringList options;
  if (c.lostPerThousand) options << QStringLiteral("-r") << QString::fromLatin1(c.lostPerThousand);
  ASSERT_FALSE(fake.Start(QStringLiteral("IMM2%1").arg(c.lostPerThousand ? 1 : 0), options).isEmpty());
  openOnTheCamera();
  genicam()->StopPreview();
  fakeramp::UnitRampScale(genicam()->Camera());
  ASSERT_TRUE(genicam()->Camera().SetPixelFormat(uint32_t(F::Mono8)));
  // 512 x 512 (about 190 packets a frame), so that with loss most frames
  // miss one.
  ASSERT_TRUE(genicam()->Camera().SetSize({512, 512, 4}));
  ASSERT_TRUE(genicam()->StartPreview());
  QSignalSpy captured(CupMaster->Sources, &CaptureSource::FrameCaptureCompleted);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainForm->ImagePaths.size() == n + 1; }, 10000));
    ASSERT_FALSE(captured.isEmpty());
    const quint64 id = captured.takeLast().at(8).toULongLong();
    EXPECT_EQ(MainForm->ImagePaths.back(), home + QStringLiteral("Image/Кадр%1.png").arg(n));
    QImage file;
    ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths.back(), file));
    ASSERT_EQ(file.size(), QSize(512, 512));
    EXPECT_EQ(fakeramp::RampMismatches(file.convertToFormat(QImage::Format_RGB32), {}, F::Mono8, id), 0)
        << "frame id " << id;
  }
  if (c.lostPerThousand) {
    EXPECT_GT(genicam()->Camera().FramesDropped(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Capture, GenicamTransportCaptureTest,
                         ::testing::Values(CaptureCase{"Whole", nullptr}, CaptureCase{"LosingPackets", "10"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The camera killed while the window streams it: the picture area says the
// device is gone, the GUI thread never waiting, and the window closes at once.
TEST_F(GenicamTransportWindowTest, AKilledCameraIsToldInThePictureAreaAndTheWindowClosesAtOnce) {
  FakeNetworkCamera fake;
  ASSERT_FALSE(fake.Start(QStringLiteral("IMM21")).isEmpty());
  openOnTheCamera();
  immtest::GapMeter gaps;
  QElapsedTimer clock;
  clock.start();
  fake.Kill();
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return CupMaster->VideoGrabber1->Message() == QStringLiteral("Устройство отключено"); }, 10000))
      << "after " << clock.elapsed() << " ms: " << CupMaster->VideoGrabber1->Message().toStdString();
  RecordProperty("told_after_ms", int(clock.elapsed()));
  CupMaster->reject();
  EXPECT_LE(gaps.Longest(), kLongestGapMs);
  RecordProperty("longest_gap_ms", int(gaps.Longest()));
}

}  // namespace
