// The capture window's aids to focusing and framing, over the fake device:
// the magnified preview and its settings.
#include <QCheckBox>
#include <QComboBox>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include "acquire/video/Cupture.h"
#include "acquire/video/CuptureLogic.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "shell/MainWind.h"
#include "shell/WindowOrder.h"
#include "support/FakePlatform.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"

using fakev4l2::Device;

namespace {

class CaptureAidsTest : public ::testing::Test {
 protected:
  QString home;
  Device dev;
  FakePlatform platform;

  void SetUp() override { home = immtest::freshProgramFolder() + QLatin1Char('/'); }
  void TearDown() override {
    if (CupMaster && CupMaster->isVisible())
      CupMaster->reject();
    DestroyWindows();
  }

  void createWindows() {
    PlatformBundle b = platform.Bundle();
    b.VideoCalls = &dev.Calls();
    CreateWindows(b);
    MainForm->resize(1200, 800);
    MainForm->show();
    dev.SetPaced(50);
  }

  void openCapture() {
    CupMaster->MainWindow = MainForm;
    CupMaster->AddImage = [](const QString &path, const QImage &picture) { MainForm->AddImageFile(path, picture); };
    CupMaster->ConfigPath = MainForm->CaptureConfigPath;
    CupMaster->FileTemplate = MainForm->CaptureTemplate;
    CupMaster->resize(1000, 675);
    CupMaster->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->FramesShown() > 0; }, 5000));
  }

  QString configPath() const { return home + QStringLiteral("Capture.cfg"); }
};

// A picture of single-pixel detail: no two neighbours alike, nothing red.
QImage NoisePicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(29);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(int(rng.bounded(40, 200)), int(rng.bounded(40, 200)), int(rng.bounded(40, 200))));
  return img;
}

// 200 % and 400 %: every shown pixel is the frame pixel under it, in blocks
// of 2 x 2 and 4 x 4 with no blending at their edges; the mark's bars stay
// 1 frame pixel thick.
TEST_F(CaptureAidsTest, MagnifiedPreviewShowsFramePixelsAsBlocks) {
  dev.AddAnalogGrabber();  // 768 x 576
  dev.SetPicture(NoisePicture(768, 576));
  createWindows();
  openCapture();
  CupMaster->CheckBox->setChecked(true);
  CupMaster->CheckBoxClick();
  const struct {
    int entry, factor;
  } cases[] = {{4, 2}, {5, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entry);
    CupMaster->ComboView->setCurrentIndex(c.entry);
    CupMaster->ComboViewChange();
    EXPECT_EQ(CupMaster->ComboView->currentText(), QString::number(100 * c.factor));
    EXPECT_EQ(CupMaster->PreviewPercent, float(100 * c.factor));
    ASSERT_EQ(CupMaster->VideoGrabber1->size(), QSize(768 * c.factor, 576 * c.factor));
    EXPECT_EQ(CupMaster->Shape->width(), 1);
    EXPECT_EQ(CupMaster->Shape1->height(), 1);
    // A region away from the mark, then the mark's centre.
    const QRect region(40 * c.factor, 40 * c.factor, 120 * c.factor, 90 * c.factor);
    const QImage shown = CupMaster->VideoGrabber1->grab(region).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage frame = CupMaster->VideoGrabber1->Frame().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(frame.size(), QSize(768, 576));
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        wrong += shown.pixel(x, y) != frame.pixel((region.x() + x) / c.factor, (region.y() + y) / c.factor);
    EXPECT_EQ(wrong, 0) << "of " << shown.width() * shown.height() << " pixels";
    // The vertical bar at the frame's column 383 (centred, 1 wide) covers
    // exactly `factor` display columns on a row above the centre.
    const QImage mark = CupMaster->VideoGrabber1->grab(QRect(370 * c.factor, 270 * c.factor, 30 * c.factor, 1))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int red = 0, first = -1;
    for (int x = 0; x < mark.width(); ++x)
      if (mark.pixel(x, 0) == qRgb(255, 0, 0)) {
        red += 1;
        if (first < 0)
          first = x;
      }
    EXPECT_EQ(red, c.factor);
    EXPECT_EQ(first, (383 - 370) * c.factor);
  }
}

// "Capture.cfg" stays 40 bytes: the magnifying entries are stored as 4 and 5
// and come back; the indices of the four scales mean what they meant; one
// outside the list gives no selection and 100 %. The save list keeps four.
TEST_F(CaptureAidsTest, ViewScaleIndicesInTheSettingsFile) {
  dev.AddUsbCamera();
  createWindows();
  const struct {
    int stored;
    int shownIndex;
    float percent;
  } cases[] = {{0, 0, 100.0f}, {1, 1, 50.0f}, {3, 3, 10.0f}, {4, 4, 200.0f},
               {5, 5, 400.0f}, {6, -1, 100.0f}, {-1, -1, 100.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    CaptureConfigRecord r;
    r.DeviceIndex = 0;
    r.VideoSizeIndex = 0;
    r.ViewScaleIndex = c.stored;
    r.SaveScaleIndex = 4;
    r.CropWidth = 2;
    ASSERT_TRUE(WriteCaptureConfig(configPath(), r));
    openCapture();
    EXPECT_EQ(CupMaster->ComboView->currentIndex(), c.shownIndex);
    EXPECT_EQ(CupMaster->PreviewPercent, c.percent);
    const QSize f = CupMaster->VideoGrabber1->Frame().size();
    EXPECT_EQ(CupMaster->VideoGrabber1->size(), QSize(int(f.width() * c.percent / 100), int(f.height() * c.percent / 100)));
    EXPECT_EQ(CupMaster->ComboSave->count(), 4);
    EXPECT_EQ(CupMaster->ComboSave->currentIndex(), -1);
    EXPECT_EQ(CupMaster->SavePercent, 100.0f);
    CupMaster->reject();
    const QByteArray bytes = immtest::readFileOrFail(configPath());
    EXPECT_EQ(bytes.size(), 40);
    EXPECT_EQ(CaptureConfigRecord::FromBytes(bytes).ViewScaleIndex, c.shownIndex);
  }
}

}  // namespace
