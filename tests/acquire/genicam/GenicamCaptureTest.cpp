// The capture window with a fake Video4Linux2 camera and Aravis's
// in-process fake GenICam camera side by side. Only the Fake transport is
// enabled, before any search: nothing here reaches a network interface or a
// USB bus.
#include <arv.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "acquire/genicam/GenicamFeatureDialog.h"
#include "acquire/genicam/GenicamPixels.h"
#include "acquire/genicam/GenicamSource.h"
#include "acquire/source/CaptureSourceSet.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/CuptureLogic.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "shell/WindowOrder.h"
#include "support/FakePlatform.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"

namespace {

using F = GenicamPixelFormat;

// The fake camera's own picture, a diagonal ramp that moves on with the
// frame id, at unit scale (the exposure and gain set below): grey
// (x + y + id) mod 255 for Mono8, 256 (x + y + id) mod 65535 for Mono16, and
// colour number (x + y + id) mod 255 of the fake's colour table for RGB8 and
// the Bayer patterns.
int RampIndex(int x, int y, qint64 id) { return int((qint64(x + y) + id) % 255); }
int Ramp16(int x, int y, qint64 id) { return int((256 * (qint64(x + y) + id)) % 65535); }

void UnitRampScale(GenicamSource &source) {
  auto *device = static_cast<ArvDevice *>(source.Camera().AravisDevice());
  ASSERT_TRUE(device && ARV_IS_FAKE_DEVICE(device));
  GError *error = nullptr;
  arv_device_set_float_feature_value(device, "ExposureTimeAbs", 10000.0, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  arv_device_set_integer_feature_value(device, "GainRaw", 0, &error);
  ASSERT_EQ(error, nullptr) << error->message;
}

// Which colour a Bayer layout (its top two rows, "RGGB") samples at a
// pixel: 0 red, 1 green, 2 blue.
int SiteChannel(const char *layout, int x, int y) {
  const char c = layout[(y & 1) * 2 + (x & 1)];
  return c == 'R' ? 0 : c == 'G' ? 1 : 2;
}
// The layout each pattern is read with, and the one the fake camera fills
// it with: its ramp swaps BayerRG8 and BayerBG8.
const char *ReadLayout(F f) {
  return f == F::BayerRG8 ? "RGGB" : f == F::BayerGR8 ? "GRBG" : f == F::BayerGB8 ? "GBRG" : "BGGR";
}
const char *FakeLayout(F f) {
  return f == F::BayerRG8 ? "BGGR" : f == F::BayerBG8 ? "RGGB" : ReadLayout(f);
}
int Channel(QRgb c, int channel) { return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c); }

class GenicamCaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { genicam::UseTransports(genicam::Transports::FakeOnly); }

  QString home;
  fakev4l2::Device dev;
  FakePlatform platform;

  void SetUp() override { home = immtest::freshProgramFolder() + QLatin1Char('/'); }
  void TearDown() override {
    if (CupMaster && CupMaster->isVisible()) CupMaster->reject();
    DestroyWindows();
  }

  void createWindows() {
    PlatformBundle b = platform.Bundle();
    b.VideoCalls = &dev.Calls();
    b.MakeCameraSource = [](QObject *owner) { return new GenicamSource(owner); };
    CreateWindows(b);
    MainForm->resize(1200, 800);
    MainForm->show();
    dev.SetPaced(50);
  }
  GenicamSource *genicam() const { return qobject_cast<GenicamSource *>(CupMaster->Sources->Sources().value(1)); }

  // Opens the window as the main window's button does, without its modal
  // loop; returns with the list as it stands before any event is handled.
  QStringList openCapture() {
    CupMaster->MainWindow = MainForm;
    CupMaster->AddImage = [](const QString &path, const QImage &picture, const base::PictureScale &) {
      MainForm->AddImageFile(path, picture);
    };
    CupMaster->ConfigPath = MainForm->CaptureConfigPath;
    CupMaster->FileTemplate = home + QStringLiteral("Image/Кадр.png");
    CupMaster->resize(1000, 675);
    CupMaster->show();
    QStringList items;
    for (int i = 0; i < CupMaster->DeviceBox->count(); ++i) items << CupMaster->DeviceBox->itemText(i);
    return items;
  }
  static void choose(QComboBox *box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  static QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  static bool framesShownAtSize(QSize size) {
    const qint64 before = CupMaster->VideoGrabber1->FramesShown();
    return QTest::qWaitFor(
        [&] { return CupMaster->VideoGrabber1->FramesShown() > before + 1 && CupMaster->VideoGrabber1->Frame().size() == size; },
        5000);
  }
  // The GenICam camera (last in the list) at its smallest size, streaming.
  void selectGenicam() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !genicam()->VideoDevices().isEmpty(); }, 5000));
    choose(CupMaster->DeviceBox, CupMaster->DeviceBox->count() - 1);
    ASSERT_EQ(CupMaster->Sources->Active(), genicam());
    choose(CupMaster->VideoSizeBox, CupMaster->VideoSizeBox->count() - 1);
    ASSERT_TRUE(framesShownAtSize(QSize(128, 128)));
  }
};

TEST_F(GenicamCaptureTest, DeviceListShowsBothKindsAndTheCameraTakesTheWindowsLists) {
  dev.AddUsbCamera();
  createWindows();
  // The window opens on the video device at once; the search answers later.
  EXPECT_EQ(openCapture(), QStringList{QStringLiteral("USB Camera: HD Webcam")});
  ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->DeviceBox->count() == 2; }, 5000));
  EXPECT_EQ(items(CupMaster->DeviceBox),
            (QStringList{QStringLiteral("USB Camera: HD Webcam"), QStringLiteral("Aravis Fake (1)")}));
  EXPECT_EQ(CupMaster->DeviceBox->currentIndex(), 0);
  EXPECT_TRUE(framesShownAtSize(QSize(640, 480)));

  choose(CupMaster->DeviceBox, 1);
  EXPECT_FALSE(dev.streaming()) << "the video device closes for the camera";
  EXPECT_EQ(items(CupMaster->VideoSizeBox),
            (QStringList{QStringLiteral("2048 x 2048"), QStringLiteral("1024 x 1024, биннинг 2"),
                         QStringLiteral("512 x 512, биннинг 4"), QStringLiteral("256 x 256, биннинг 8"),
                         QStringLiteral("128 x 128, биннинг 16")}));
  for (QComboBox *box : {CupMaster->CrossBox, CupMaster->VideoStandBox}) {
    EXPECT_EQ(items(box), QStringList{QStringLiteral("—")}) << box->objectName().toStdString();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_FALSE(box->isEnabled());
  }
  // The pop-up menu's items open the dialog of the camera's own features.
  for (QAction *item : {CupMaster->MenuDevSetup, CupMaster->MenuStreamSetup, CupMaster->CrossDialog}) {
    ASSERT_TRUE(item->isEnabled());
    QString title;
    auto answer = immtest::answerModal<GenicamFeatureDialog>([&](GenicamFeatureDialog *d) {
      title = d->windowTitle();
      EXPECT_NE(d->Editor(QStringLiteral("ExposureTimeAbs")), nullptr);
      d->reject();
    });
    item->trigger();
    EXPECT_TRUE(*answer) << item->objectName().toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("Aravis Fake (1)"))) << title.toStdString();
  }
  EXPECT_TRUE(framesShownAtSize(QSize(2048, 2048))) << "the camera streams again after the dialog";
  const QString key = CupMaster->SetupKey();
  EXPECT_TRUE(key.contains(QStringLiteral("Aravis"))) << key.toStdString();
  for (int size : {3, 4}) {
    choose(CupMaster->VideoSizeBox, size);
    const int side = 2048 >> size;
    EXPECT_TRUE(framesShownAtSize(QSize(side, side))) << side;
    EXPECT_EQ(genicam()->Camera().CurrentSize(), (GenicamSize{side, side, 1 << size}));
  }

  // Back to the video device: the camera stops, the lists are the device's.
  choose(CupMaster->DeviceBox, 0);
  EXPECT_FALSE(genicam()->Camera().IsOpen());
  EXPECT_TRUE(framesShownAtSize(QSize(640, 480)));
  EXPECT_EQ(items(CupMaster->CrossBox).size(), 1);
  EXPECT_TRUE(CupMaster->MenuStreamSetup->isEnabled());

  // The stored choice of the camera and its size come back at the next
  // opening, once the search has found it again.
  choose(CupMaster->DeviceBox, 1);
  choose(CupMaster->VideoSizeBox, 4);
  CupMaster->reject();
  EXPECT_FALSE(genicam()->IsPreviewing());
  openCapture();
  ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->Sources->Active() != CupMaster->Video; }, 5000));
  EXPECT_EQ(CupMaster->DeviceBox->currentIndex(), 1);
  EXPECT_EQ(CupMaster->VideoSizeBox->currentIndex(), 4);
  EXPECT_TRUE(framesShownAtSize(QSize(128, 128)));
}

// Each format through the window to the saved file: grey ones pixel by
// pixel against the ramp; RGB8 as one colour per ramp step, which gives the
// colour table; each Bayer pattern as the table's colour the fake put at each
// pixel, in the channel the pattern samples there (a demosaic keeps the
// sample), which a pattern read with the wrong phase fails.
TEST_F(GenicamCaptureTest, EachPixelFormatIsSavedAsTheCameraFilledIt) {
  createWindows();
  openCapture();
  EXPECT_EQ(CupMaster->VideoGrabber1->Message(), QStringLiteral("Нет видеоустройства"));
  // With no video device the first camera found is taken.
  ASSERT_TRUE(QTest::qWaitFor([this] { return CupMaster->Sources->Active() == genicam(); }, 5000));
  EXPECT_TRUE(CupMaster->VideoGrabber1->Message().isEmpty());
  selectGenicam();
  UnitRampScale(*genicam());
  QSignalSpy captured(CupMaster->Sources, &CaptureSource::FrameCaptureCompleted);
  const F formats[] = {F::Mono8, F::Mono16, F::RGB8, F::BayerRG8, F::BayerGR8, F::BayerGB8, F::BayerBG8};
  std::vector<QRgb> table(255, 0);
  int listed = 0;
  for (F f : formats) {
    SCOPED_TRACE(GenicamFormatName(f));
    genicam()->StopPreview();
    ASSERT_TRUE(genicam()->Camera().SetPixelFormat(uint32_t(f)));
    ASSERT_TRUE(genicam()->StartPreview());
    QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MainForm->ImagePaths.size() == listed + 1; }, 5000));
    ++listed;
    ASSERT_FALSE(captured.isEmpty());
    const qint64 id = captured.takeLast().at(8).toLongLong();
    const QString saved = MainForm->ImagePaths.back();
    EXPECT_EQ(saved, home + QStringLiteral("Image/Кадр%1.png").arg(listed - 1));
    QImage file;
    ASSERT_TRUE(imagelib::LoadImageFile(saved, file));
    ASSERT_EQ(file.size(), QSize(128, 128));
    int wrong = 0;
    for (int y = 0; y < file.height(); ++y)
      for (int x = 0; x < file.width(); ++x) {
        const QRgb got = file.pixel(x, y) & 0xffffff;
        const int i = RampIndex(x, y, id);
        if (f == F::Mono8 || f == F::Mono16) {
          const int v = f == F::Mono8 ? i : Ramp16(x, y, id) >> 8;
          wrong += got != (qRgb(v, v, v) & 0xffffff);
        } else if (f == F::RGB8) {
          // The frame's 128 + 127 ramp steps cover the whole table.
          if (x + y < 255) table[size_t(i)] = got;
          wrong += got != table[size_t(i)];
        } else {
          wrong += Channel(got, SiteChannel(ReadLayout(f), x, y)) !=
                   Channel(table[size_t(i)], SiteChannel(FakeLayout(f), x, y));
        }
      }
    EXPECT_EQ(wrong, 0) << "frame id " << id;
    EXPECT_EQ(genicam()->LastCaptureAtDepth().IsDeep(), f == F::Mono16);
    if (f == F::Mono16) {
      // Saved at its depth: the samples as the camera gave them.
      const QImage samples(saved);
      ASSERT_EQ(samples.format(), QImage::Format_Grayscale16);
      int wrongSamples = 0;
      for (int y = 0; y < samples.height(); ++y)
        for (int x = 0; x < samples.width(); ++x)
          wrongSamples += reinterpret_cast<const quint16 *>(samples.constScanLine(y))[x] != Ramp16(x, y, id);
      EXPECT_EQ(wrongSamples, 0);
    }
  }
  // The colour table is a table of colours, not one grey.
  EXPECT_GT(std::count_if(table.begin(), table.end(), [](QRgb c) { return qRed(c) != qBlue(c); }), 200);
  EXPECT_EQ(CupMaster->CaptureCounter, listed);
}

// The window's crop and save scale, and the mirror of the camera settings,
// apply to the camera's frames (the fake camera has no ReverseX: the frame
// is mirrored as it comes).
TEST_F(GenicamCaptureTest, CropSaveScaleAndMirrorApplyToTheCamerasFrames) {
  createWindows();
  openCapture();
  selectGenicam();
  UnitRampScale(*genicam());
  CupMaster->Sources->CameraSettings().SetVideoProcessing_FlipHorizontal(true);
  CupMaster->CheckCrop->setChecked(true);
  CupMaster->CropW->setValue(4);
  choose(CupMaster->ComboSave, int(std::find(kScalePercents.begin(), kScalePercents.end(), 50.0f) -
                                   kScalePercents.begin()));
  ASSERT_EQ(CupMaster->SavePercent, 50.0f);
  QSignalSpy captured(CupMaster->Sources, &CaptureSource::FrameCaptureCompleted);
  QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return MainForm->ImagePaths.size() == 1; }, 5000));
  const qint64 id = captured.takeLast().at(8).toLongLong();
  QImage file;
  ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths.back(), file));
  QImage expected(128, 128, QImage::Format_RGB32);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const int v = RampIndex(127 - x, y, id);
      expected.setPixel(x, y, qRgb(v, v, v));
    }
  const QImage want = ScaleFrame(CropFrame(expected, 4), 50.0f);
  ASSERT_EQ(file.size(), want.size());
  int wrong = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if ((file.pixel(x, y) & 0xffffff) != (want.pixel(x, y) & 0xffffff)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

}  // namespace
