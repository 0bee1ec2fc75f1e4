// The capture window's aids to focusing and framing, over the fake device:
// the magnified preview and its settings.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QToolButton>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "acquire/video/CaptureAids.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/CuptureLogic.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "imagelib/ImageLib.h"
#include "scales/ScaleOfPicture.h"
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

  // With `plain` false the main window's own hand-over (PrepareCapture) stands.
  void openCapture(bool plain = true) {
    if (!plain) {
      show();
      return;
    }
    CupMaster->MainWindow = MainForm;
    CupMaster->AddImage = [](const QString &path, const QImage &picture, const base::PictureScale &) {
      MainForm->AddImageFile(path, picture);
    };
    CupMaster->FrameScale = [] { return ActivePictureScale(MainForm->MastBase); };
    CupMaster->Catalogue = &MainForm->MastBase;
    CupMaster->SettingsFolder = home;
    CupMaster->ConfigPath = MainForm->CaptureConfigPath;
    CupMaster->FileTemplate = MainForm->CaptureTemplate;
    show();
  }
  void show() {
    CupMaster->resize(1000, 675);
    CupMaster->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->FramesShown() > 0; }, 5000));
  }

  QString configPath() const { return home + QStringLiteral("Capture.cfg"); }

  bool capture(int listSizeAfter) {
    QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
    return QTest::qWaitFor([&] { return MainForm->ImagePaths.size() == listSizeAfter; }, 5000);
  }
};

QImage Flat(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

int Distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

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

// The still holds the shown frame while the device keeps delivering; a
// capture then saves the held frame, not the newest; let go, the picture
// follows the stream again.
TEST_F(CaptureAidsTest, StillHoldsTheFrameAndACaptureSavesIt) {
  dev.AddUsbCamera();
  dev.SetPicture(Flat(640, 480, qRgb(40, 90, 160)));
  createWindows();
  openCapture();
  TVideoView *view = CupMaster->VideoGrabber1;
  QTest::mouseClick(CupMaster->Aids->StillButton, Qt::LeftButton);
  ASSERT_TRUE(CupMaster->Aids->StillOn());
  const qint64 key = view->Frame().cacheKey();
  const qint64 shown = view->FramesShown(), arrived = view->FramesArrived();
  const uint64_t delivered = dev.framesDelivered();
  dev.SetPicture(Flat(640, 480, qRgb(220, 200, 30)));
  // The device's count may already hold a frame still on its way to the
  // window when the counts are read, so both are waited for.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return view->FramesArrived() >= arrived + 5 && dev.framesDelivered() >= delivered + 5; }, 5000));
  EXPECT_EQ(view->Frame().cacheKey(), key);
  EXPECT_EQ(view->FramesShown(), shown);
  EXPECT_LE(Distance(view->grab().toImage().pixel(320, 100), qRgb(40, 90, 160)), 3);
  EXPECT_LE(Distance(CupMaster->Video->LatestFrame().pixel(320, 100), qRgb(220, 200, 30)), 3) << "the stream runs";
  ASSERT_TRUE(capture(1));
  QImage file;
  ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths[0], file));
  EXPECT_LE(Distance(file.pixel(320, 240), qRgb(40, 90, 160)), 4) << "the held frame, not the newest";
  QTest::mouseClick(CupMaster->Aids->StillButton, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->FramesShown() > shown; }, 5000));
  EXPECT_LE(Distance(view->Frame().pixel(320, 100), qRgb(220, 200, 30)), 3);
  ASSERT_TRUE(capture(2));
  ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths[1], file));
  EXPECT_LE(Distance(file.pixel(320, 240), qRgb(220, 200, 30)), 4);
  // A still left on at closing does not greet the next opening.
  QTest::mouseClick(CupMaster->Aids->StillButton, Qt::LeftButton);
  CupMaster->reject();
  dev.SetPicture(Flat(640, 480, qRgb(30, 200, 60)));
  openCapture();
  EXPECT_FALSE(CupMaster->Aids->StillOn());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Distance(view->Frame().pixel(320, 100), qRgb(30, 200, 60)) <= 3; }, 5000));
}

// The still's key reaches the window whichever control has the focus, the
// capture button and the check boxes (which take Space) included.
TEST_F(CaptureAidsTest, StillKeyWorksWhateverHasTheFocus) {
  dev.AddUsbCamera();
  createWindows();
  openCapture();
  CupMaster->activateWindow();
  QWidget *focused[] = {CupMaster->CupButton, CupMaster->CheckAutoNum, CupMaster->CheckCrop,
                        CupMaster->Aids->StillButton, CupMaster->CropW};
  bool expected = false;
  for (QWidget *w : focused) {
    SCOPED_TRACE(w->objectName().toStdString());
    w->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }, 2000));
    const bool autoNum = CupMaster->CheckAutoNum->isChecked(), crop = CupMaster->CheckCrop->isChecked();
    QTest::keyClick(w, Qt::Key(CaptureAids::kStillKey));
    expected = !expected;
    EXPECT_EQ(CupMaster->Aids->StillOn(), expected);
    EXPECT_EQ(CupMaster->VideoGrabber1->Held(), expected);
    EXPECT_EQ(CupMaster->CheckAutoNum->isChecked(), autoNum);
    EXPECT_EQ(CupMaster->CheckCrop->isChecked(), crop);
    EXPECT_TRUE(MainForm->ImagePaths.isEmpty()) << "the key is not a capture";
  }
}

// Starts of the runs of `colour` along a row (vertical = false) or a
// column, each given as the line's coordinate: a 2-pixel band covers c - 1
// and c, so its line is at its first pixel + 1.
std::vector<int> LinesAlong(const QImage &img, int at, bool vertical, QRgb colour) {
  std::vector<int> lines;
  const int n = vertical ? img.height() : img.width();
  bool in = false;
  for (int i = 0; i < n; ++i) {
    const bool on = (vertical ? img.pixel(at, i) : img.pixel(i, at)) == colour;
    if (on && !in)
      lines.push_back(i + 1);
    in = on;
  }
  return lines;
}

// The longest run of `colour` on a row.
int LongestRun(const QImage &img, int row, QRgb colour) {
  int best = 0, run = 0;
  for (int x = 0; x < img.width(); ++x) {
    run = img.pixel(x, row) == colour ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

QImage Transparent(QSize size) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// The overlay over the live picture against the main window's drawing of the
// saved frame at zoom 1 with the saved frame's scale: the segment's length,
// the cross-hair's and grid's centre and steps, mapped through the save
// percent and the crop, agree to a pixel; at two frame sizes, both save
// percents, crop on and off, preview at 100 % and 200 %.
TEST_F(CaptureAidsTest, OverlaySpansInThePreviewWhatItSpansInTheSavedFrame) {
  dev.AddUsbCamera();  // 640 x 480 and 1280 x 720
  createWindows();
  ScaleEntry e;
  e.SetName(QStringLiteral("Объектив 10x"));
  e.UnitsPerPixel = 0.5f;
  e.UnitCode = -6;
  e.BarLength = 23.0f;  // 46 camera pixels
  MainForm->MastBase.AddEntry(e);
  openCapture();
  const QRgb red = qRgb(255, 0, 0);
  MainForm->MastBase.OverlayRed = 255;
  MainForm->MastBase.OverlayGreen = MainForm->MastBase.OverlayBlue = 0;
  int checked = 0;
  for (int size : {0, 1})
    for (int save : {0, 1})          // 100 %, 50 %
      for (int view : {0, 4})        // 100 %, 200 %
        for (bool crop : {false, true})
          for (int kind : {int(okSegment), int(okCrossHair), int(okGrid)}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " save " << save << " view " << view << " crop "
                                            << crop << " kind " << kind);
            CupMaster->VideoSizeBox->setCurrentIndex(size);
            CupMaster->VideoSizeBoxChange();
            CupMaster->ComboSave->setCurrentIndex(save);
            CupMaster->ComboSaveChange();
            CupMaster->ComboView->setCurrentIndex(view);
            CupMaster->ComboViewChange();
            CupMaster->CheckCrop->setChecked(crop);
            CupMaster->CropW->setValue(4);
            CupMaster->Aids->OverlayBox->setCurrentIndex(kind);
            const QSize frame = size == 0 ? QSize(640, 480) : QSize(1280, 720);
            ASSERT_TRUE(QTest::qWaitFor([&] { return CupMaster->VideoGrabber1->Frame().size() == frame; }, 5000));
            CupMaster->Aids->Refresh();
            ASSERT_TRUE(CupMaster->Aids->Shown().has_value());
            const float s = save == 0 ? 1.0f : 0.5f, k = view == 0 ? 1.0f : 2.0f;
            const int c = crop ? 5 : 0;

            // The main window: the saved frame's size and scale, zoom 1.
            const QSize saved(int((frame.width() - 2 * c) * s), int((frame.height() - 2 * c) * s));
            ::MastBase main = MainForm->MastBase;
            ScaleEntry savedEntry = e;
            savedEntry.UnitsPerPixel = e.UnitsPerPixel / s;
            main.AddEntry(savedEntry);
            main.Overlay = quint8(kind);
            QImage ref = Transparent(saved);
            {
              QPainter p(&ref);
              main.DrawOverlay(p, saved, 1.0f, ref.rect());
            }
            // The live picture, painted as the view paints it.
            QImage live = Transparent(CupMaster->VideoGrabber1->size());
            ASSERT_EQ(live.size(), QSize(int(frame.width() * k), int(frame.height() * k)));
            {
              QPainter p(&live);
              CupMaster->Aids->Paint(p, live.rect());
            }
            const double zoom = k / s;
            const QPointF origin(c * k, c * k);
            const int stepSaved = int(23.0 / (0.5 / s));
            if (kind == okSegment) {
              const int refLen = LongestRun(ref, saved.height() - 10, red);
              // The bar keeps its screen distance from the saved frame's
              // lower edge (within one saved pixel: an odd height's middle
              // row decides the drawing's size).
              const LiveOverlayPlace place = CupMaster->Aids->Place();
              EXPECT_NEAR(place.origin.y() + place.display.height(), origin.y() + saved.height() * zoom,
                          std::max(1.0, zoom - 1));
              const int liveRow = place.origin.y() + place.display.height() - 10;
              const int liveLen = LongestRun(live, liveRow, red);
              EXPECT_EQ(refLen, stepSaved + 2) << "the bar and its two end ticks";
              EXPECT_NEAR(liveLen - 2, (refLen - 2) * zoom, 1.0);
            } else {
              for (bool vertical : {false, true}) {
                // Lines across the row (or column) just past the centre.
                const int refAt = (vertical ? saved.width() : saved.height()) / 2 + 1;
                const std::vector<int> refLines = LinesAlong(ref, refAt, vertical, red);
                const double o = vertical ? origin.y() : origin.x();
                // Across the live picture's own axis (checked against the
                // mapping in the other direction).
                const LiveOverlayPlace place = CupMaster->Aids->Place();
                const int liveAt = (vertical ? place.origin.x() + place.display.width() / 2
                                             : place.origin.y() + place.display.height() / 2) + 1;
                const std::vector<int> liveLines = LinesAlong(live, liveAt, vertical, red);
                ASSERT_GE(refLines.size(), 5u);
                // The centre line and the ones either side of it, mapped.
                const int refCentre = (vertical ? saved.height() : saved.width()) / 2;
                const auto centreOf = [](const std::vector<int> &l, double want) {
                  return *std::min_element(l.begin(), l.end(), [want](int a, int b) {
                    return std::abs(a - want) < std::abs(b - want);
                  });
                };
                const double wantCentre = o + refCentre * zoom;
                const int liveCentre = centreOf(liveLines, wantCentre);
                EXPECT_NEAR(liveCentre, wantCentre, 1.0) << (vertical ? "rows" : "columns");
                for (int i : {-2, -1, 1, 2}) {
                  const double want = o + (refCentre + i * stepSaved) * zoom;
                  EXPECT_NE(std::find(refLines.begin(), refLines.end(), refCentre + i * stepSaved), refLines.end());
                  EXPECT_NEAR(centreOf(liveLines, want), want, 1.0) << "line " << i;
                }
              }
            }
            ++checked;
          }
  EXPECT_EQ(checked, 2 * 2 * 2 * 2 * 3);
  // The view paints it: the grid's centre column in the picture shown.
  const QImage shown = CupMaster->VideoGrabber1->grab().toImage();
  const LiveOverlayPlace place = CupMaster->Aids->Place();
  const QPoint centre = place.origin + QPoint(place.display.width() / 2, place.display.height() / 2 + 3);
  EXPECT_EQ(shown.pixel(centre.x() - 1, centre.y()), red);
  EXPECT_EQ(shown.pixel(centre.x(), centre.y()), red);
}

// The overlay is the view's only: the saved frame holds the camera's pixels
// where the grid is drawn over the picture.
TEST_F(CaptureAidsTest, SavedFrameHasNoOverlay) {
  dev.AddUsbCamera();
  dev.SetPicture(Flat(640, 480, qRgb(128, 128, 128)));
  createWindows();
  ScaleEntry e;
  e.UnitsPerPixel = 1.0f;
  e.UnitCode = -6;
  e.BarLength = 20.0f;
  MainForm->MastBase.AddEntry(e);
  openCapture();
  CupMaster->Aids->OverlayBox->setCurrentIndex(okGrid);
  const QImage shown = CupMaster->VideoGrabber1->grab().toImage();
  ASSERT_EQ(shown.pixel(320, 250), qRgb(255, 0, 0)) << "the grid is on the picture";
  ASSERT_TRUE(capture(1));
  QImage file;
  ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths[0], file));
  ASSERT_EQ(file.size(), QSize(640, 480));
  int off = 0;
  for (int y = 0; y < file.height(); ++y)
    for (int x = 0; x < file.width(); ++x)
      off += Distance(file.pixel(x, y), qRgb(128, 128, 128)) > 4;
  EXPECT_EQ(off, 0);
}

// «Без сжатия»: at 1280 x 720 the camera is faster in MJPEG, so that is what
// streams with the box off; on, YUYV streams, the choice is kept for the
// camera in the settings file and comes back at the next opening; a camera
// with MJPEG only leaves the box disabled (whatever is stored).
TEST_F(CaptureAidsTest, UncompressedBoxChoosesTheRawFormatAndIsKept) {
  const int node = dev.AddUsbCamera();
  const int mjpegOnly = dev.AddUsbCamera("MJPEG Camera");
  auto &formats = dev.node(mjpegOnly).formats;
  formats.erase(std::remove_if(formats.begin(), formats.end(),
                               [](const fakev4l2::Format &f) { return f.fourcc != V4L2_PIX_FMT_MJPEG; }),
                formats.end());
  ASSERT_EQ(formats.size(), 1u);
  createWindows();
  CaptureConfigRecord r;
  r.DeviceIndex = 0;
  r.VideoSizeIndex = 1;  // 1280 x 720
  ASSERT_TRUE(WriteCaptureConfig(configPath(), r));
  openCapture();
  QCheckBox *box = CupMaster->Aids->CheckUncompressed;
  EXPECT_TRUE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(dev.node(node).fmt.pixelformat, uint32_t(V4L2_PIX_FMT_MJPEG));
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(dev.node(node).fmt.pixelformat, uint32_t(V4L2_PIX_FMT_YUYV));
  EXPECT_EQ(CupMaster->Video->PixelFormat(), uint32_t(V4L2_PIX_FMT_YUYV));
  EXPECT_EQ(CupMaster->VideoSizeBox->currentText(), QStringLiteral("1280 x 720"));
  const qint64 shown = CupMaster->VideoGrabber1->FramesShown();
  EXPECT_TRUE(QTest::qWaitFor([&] { return CupMaster->VideoGrabber1->FramesShown() > shown + 2; }, 5000));
  EXPECT_EQ(CupMaster->VideoGrabber1->Frame().size(), QSize(1280, 720));
  CupMaster->reject();
  EXPECT_FALSE(dev.streaming());

  // Kept: the next opening streams YUYV at once.
  dev.clearLog();
  openCapture();
  EXPECT_TRUE(CupMaster->Aids->CheckUncompressed->isChecked());
  EXPECT_EQ(dev.node(node).fmt.pixelformat, uint32_t(V4L2_PIX_FMT_YUYV));
  // The MJPEG-only camera: disabled and off, its frames MJPEG.
  CupMaster->DeviceBox->setCurrentIndex(1);
  CupMaster->DeviceBoxChange();
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(dev.node(mjpegOnly).fmt.pixelformat, uint32_t(V4L2_PIX_FMT_MJPEG));
  // Back to the first camera: its own choice again; off is kept as well.
  CupMaster->DeviceBox->setCurrentIndex(0);
  CupMaster->DeviceBoxChange();
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton);
  CupMaster->VideoSizeBox->setCurrentIndex(1);
  CupMaster->VideoSizeBoxChange();
  EXPECT_EQ(dev.node(node).fmt.pixelformat, uint32_t(V4L2_PIX_FMT_MJPEG));
  CupMaster->reject();
  openCapture();
  EXPECT_FALSE(CupMaster->Aids->CheckUncompressed->isChecked());
}

// The overlay is in the scale the next saved frame gets: the active one
// while the set-up has none bound, the bound one once it has (the label says
// which), the active one again for a set-up (here another save percent)
// without a binding; the grid's step follows.
TEST_F(CaptureAidsTest, OverlayFollowsTheScaleOfTheNextFrame) {
  dev.AddUsbCamera();
  createWindows();
  ScaleEntry b;
  b.SetName(QStringLiteral("Объектив 40x"));
  b.UnitsPerPixel = 2.0f;
  b.UnitCode = -6;
  b.BarLength = 40.0f;  // 20 camera pixels
  MainForm->MastBase.AddEntry(b);
  ScaleEntry a;
  a.SetName(QStringLiteral("Объектив 10x"));
  a.UnitsPerPixel = 0.5f;
  a.UnitCode = -6;
  a.BarLength = 23.0f;  // 46 camera pixels
  MainForm->MastBase.AddEntry(a);  // the active one
  MainForm->PrepareCapture();
  openCapture(false);
  CupMaster->Aids->OverlayBox->setCurrentIndex(okGrid);
  const QRgb red = MainForm->MastBase.OverlayColor().rgb();
  auto gridStep = [&] {
    QImage img = Transparent(CupMaster->VideoGrabber1->size());
    {
      QPainter p(&img);
      CupMaster->Aids->Paint(p, img.rect());
    }
    const LiveOverlayPlace place = CupMaster->Aids->Place();
    const std::vector<int> lines = LinesAlong(img, place.origin.y() + place.display.height() / 2 + 1, false, red);
    return lines.size() >= 3 ? lines[2] - lines[1] : -1;
  };
  EXPECT_EQ(CupMaster->Aids->OverlayScaleLabel->text(), QStringLiteral("Активный: Объектив 10x, 0,5 мкм"));
  EXPECT_EQ(gridStep(), 46);
  const int i = CupMaster->SetupScaleBox->findText(QStringLiteral("Объектив 40x"));
  ASSERT_GE(i, 1);
  CupMaster->SetupScaleBox->setCurrentIndex(i);
  emit CupMaster->SetupScaleBox->activated(i);
  QCoreApplication::processEvents();
  EXPECT_EQ(CupMaster->Aids->OverlayScaleLabel->text(), QStringLiteral("Привязанный: Объектив 40x, 2 мкм"));
  EXPECT_EQ(gridStep(), 20);
  // Save at 50 %: another set-up, nothing bound to it.
  CupMaster->ComboSave->setCurrentIndex(1);
  emit CupMaster->ComboSave->activated(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(CupMaster->Aids->OverlayScaleLabel->text(), QStringLiteral("Активный: Объектив 10x, 0,5 мкм"));
  EXPECT_EQ(gridStep(), 46);
  EXPECT_FLOAT_EQ(CupMaster->Aids->Shown()->GetEntry(0).UnitsPerPixel, 1.0f) << "the saved frame's pixels";
}

}  // namespace
