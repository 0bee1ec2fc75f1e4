// The capture window driven through its controls, over the fake device:
// the whole capture flow into the working list, "Capture.cfg", the lists,
// the mark and crop strips, the dialogs, failures.
#include <QApplicationStateChangeEvent>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "acquire/video/Cupture.h"
#include "acquire/video/CuptureLogic.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "support/FakeV4l2Device.h"
#include "support/FakePlatform.h"
#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "support/TestSupport.h"
#include "acquire/video/VideoDialogs.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "imagelib/FileTags.h"
#include "scales/ScaleOfPicture.h"
#include "support/ScaleFixtures.h"
#include "shell/WindowOrder.h"
#include "workspace/Serviceunit.h"
#include <QListWidget>

using fakev4l2::Device;

namespace {

int Distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class CuptureTest : public ::testing::Test {
 protected:
  QString home;
  Device dev;

  void SetUp() override { home = immtest::freshProgramFolder() + QLatin1Char('/'); }
  void TearDown() override {
    if (CupMaster && CupMaster->isVisible())
      CupMaster->reject();
    DestroyWindows();
  }

  // The program's windows, with the capture window on the fake device.
  FakePlatform platform;
  void createWindows() {
    PlatformBundle b = platform.Bundle();
    b.VideoCalls = &dev.Calls();
    CreateWindows(b);
    MainForm->resize(1200, 800);
    MainForm->show();
    dev.SetPaced(50);
  }

  // Opens the capture window without the modal loop, as VideoButtonClick
  // hands it its values.
  // With `plain` false the main window's own hand-over (PrepareCapture) stands.
  void openCapture(bool plain = true) {
    if (plain) {
      CupMaster->MainWindow = MainForm;
      CupMaster->AddImage = [](const QString &path, const QImage &picture, const base::PictureScale &) {
        MainForm->AddImageFile(path, picture);
      };
      CupMaster->ConfigPath = MainForm->CaptureConfigPath;
      CupMaster->FileTemplate = MainForm->CaptureTemplate;
    }
    CupMaster->resize(1000, 675);
    CupMaster->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->FramesShown() > 0; }, 5000));
  }
  void closeCapture() {
    CupMaster->reject();
    MainForm->CaptureTemplate = CupMaster->FileTemplate;
  }

  bool capture(int listSizeAfter) {
    QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
    return QTest::qWaitFor([&] { return MainForm->ImagePaths.size() == listSizeAfter; }, 5000);
  }

  void writeConfig(const std::function<void(CaptureConfigRecord &)> &edit) {
    CaptureConfigRecord r;
    r.DeviceIndex = 0;
    r.VideoSizeIndex = 0;
    r.InputIndex = 0;
    r.StandardIndex = 0;
    r.ViewScaleIndex = 0;
    r.SaveScaleIndex = 0;
    r.AutoNumber = true;
    r.MarkOn = false;
    r.MarkSize = 10;
    r.CropOn = false;
    r.CropWidth = 2;
    edit(r);
    ASSERT_TRUE(WriteCaptureConfig(home + QStringLiteral("Capture.cfg"), r));
  }
};

// The main window's button opens the window modally; a click on the capture
// button saves the next frame under the first free number, the working list
// takes it and shows it, and the settings are written at closing.
TEST_F(CuptureTest, CapturedFrameGoesThroughTheWindowIntoTheWorkingList) {
  dev.AddUsbCamera();
  createWindows();
  QDir().mkpath(home + QStringLiteral("Image"));
  for (const char *n : {"Кадр0.jpg", "Кадр1.jpg"})
    immtest::writeImageOrFail(home + QStringLiteral("Image/") + QString::fromUtf8(n), QImage(8, 8, QImage::Format_RGB32));
  bool flowed = false;
  auto answer = immtest::answerModal<TCupMaster>([&](TCupMaster *w) {
    EXPECT_TRUE(w->isMaximized() || w->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->VideoGrabber1->FramesShown() > 0; }, 5000));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Мастер съёмки [ ") + home + QStringLiteral("Image/ ]"));
    EXPECT_EQ(w->FileLabel->text(), QStringLiteral("Кадр"));
    QTest::mouseClick(w->CupButton, Qt::LeftButton);
    flowed = QTest::qWaitFor([] { return MainForm->ImagePaths.size() == 1; }, 5000);
    w->reject();
  }, 10000);
  MainForm->VideoButtonClick();
  ASSERT_TRUE(*answer);
  ASSERT_TRUE(flowed);
  const QString saved = home + QStringLiteral("Image/Кадр2.jpg");
  EXPECT_EQ(MainForm->ImagePaths.value(0), saved);
  EXPECT_EQ(CupMaster->CaptureCounter, 3);
  // The saved pixels are the fake's picture (JPEG at high quality: flat
  // patches within a few levels).
  QImage file;
  ASSERT_TRUE(imagelib::LoadImageFile(saved, file));
  ASSERT_EQ(file.size(), QSize(640, 480));
  const QImage picture = dev.PictureAt(640, 480);
  for (QPoint p : {QPoint(40, 40), QPoint(200, 100), QPoint(600, 300), QPoint(300, 420)})
    EXPECT_LE(Distance(file.pixel(p), picture.pixel(p)), 4) << p.x() << "," << p.y();
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(640, 480));
  EXPECT_EQ(immtest::readFileOrFail(home + QStringLiteral("Capture.cfg")).size(), 40);
  EXPECT_FALSE(dev.streaming()) << "the preview runs only while the window is open";
}

// With numbering off every frame replaces the template's file: the entry
// already holding it shows the new frame, selected, and no second entry of
// the same file comes, whose tile would show a picture the file no longer
// holds.
TEST_F(CuptureTest, AFrameThatReplacesAListedFileReloadsItsEntry) {
  dev.AddUsbCamera();
  createWindows();
  QDir().mkpath(home + QStringLiteral("Image"));
  const QString frame = home + QStringLiteral("Image/Кадр.jpg");
  const QString other = home + QStringLiteral("Image/other.png");
  immtest::writeImageOrFail(frame, immtest::makePhotoLike(100, 80, 4));
  immtest::writeImageOrFail(other, immtest::makePhotoLike(60, 40, 5));
  MainForm->AddImageFile(frame);
  MainForm->AddImageFile(other);
  ASSERT_EQ(MainForm->SelectedIndex(), 1);
  const QImage oldTile = MainForm->BtnImageList[0];
  openCapture();
  CupMaster->CheckAutoNum->setChecked(false);
  for (int shot = 0; shot < 2; ++shot) {
    SCOPED_TRACE(shot);
    if (shot == 1) MainForm->SelectEntry(1), MainForm->LoadSelectedImage();
    QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return MainForm->WorkBitmap.size() == QSize(640, 480); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(MainForm->ImagePaths, (QStringList{frame, other}));
    EXPECT_EQ(MainForm->WorkImageList->count(), 2);
    EXPECT_EQ(MainForm->SelectedIndex(), 0);
    EXPECT_EQ(MainForm->WorkImageList->currentRow(), 0);
    EXPECT_NE(MainForm->BtnImageList[0], oldTile);
    QImage file;
    ASSERT_TRUE(imagelib::LoadImageFile(frame, file));
    EXPECT_EQ(file.size(), QSize(640, 480));
    const QImage tile = MainForm->BtnImageList[0];
    const QImage expected = MakeThumbnailTile(file, kTileW, kTileH);
    ASSERT_EQ(tile.size(), expected.size());
    for (QPoint p : {QPoint(20, 20), QPoint(60, 45), QPoint(100, 70)})
      EXPECT_LE(Distance(tile.pixel(p), expected.pixel(p)), 8) << p.x() << "," << p.y();
    // Tell the next frame apart from this one.
    MainForm->WorkBitmap = QImage();
  }
}

// The window says what the last capture saved, whether it replaced a file,
// and how many frames this opening saved; a new opening starts at none.
TEST_F(CuptureTest, TheWindowTellsWhatTheLastCaptureSaved) {
  dev.AddUsbCamera();
  createWindows();
  QDir().mkpath(home + QStringLiteral("Image"));
  immtest::writeImageOrFail(home + QStringLiteral("Image/Кадр1.jpg"), QImage(8, 8, QImage::Format_RGB32));
  openCapture();
  EXPECT_EQ(CupMaster->LastCaptureLabel->text(), QStringLiteral("Кадры не сохранялись"));
  ASSERT_TRUE(capture(1));
  EXPECT_EQ(CupMaster->LastCaptureLabel->text(), QStringLiteral("Сохранён Кадр0.jpg · за это открытие: 1"));
  ASSERT_TRUE(capture(2));  // Кадр1.jpg is taken: numbering goes on to 2
  EXPECT_EQ(CupMaster->LastCaptureLabel->text(), QStringLiteral("Сохранён Кадр2.jpg · за это открытие: 2"));
  CupMaster->CheckAutoNum->setChecked(false);
  QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->LastCaptureLabel->text().contains(QStringLiteral("3")); }, 5000));
  EXPECT_EQ(CupMaster->LastCaptureLabel->text(), QStringLiteral("Сохранён Кадр.jpg · за это открытие: 3"));
  QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->LastCaptureLabel->text().contains(QStringLiteral("4")); }, 5000));
  EXPECT_EQ(CupMaster->LastCaptureLabel->text(), QStringLiteral("Сохранён Кадр.jpg (заменён) · за это открытие: 4"));
  EXPECT_TRUE(CupMaster->LastCaptureLabel->isVisible());
  closeCapture();
  openCapture();
  EXPECT_EQ(CupMaster->LastCaptureLabel->text(), QStringLiteral("Кадры не сохранялись"));
}

// With numbering off an older file of the template's name would be shown as
// the new frame: a save that fails is told and nothing is added.
TEST_F(CuptureTest, FailedSaveIsToldAndNothingIsAdded) {
  dev.AddUsbCamera();
  createWindows();
  // A folder in the place of the file: it exists, yet cannot be written.
  QDir().mkpath(home + QStringLiteral("Image/Кадр.jpg"));
  openCapture();
  CupMaster->CheckAutoNum->setChecked(false);
  QString text;
  auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *m) {
    text = m->text();
    m->accept();
  });
  QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  EXPECT_TRUE(text.contains(home + QStringLiteral("Image/Кадр.jpg"))) << text.toStdString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось сохранить видеокадр"))) << text.toStdString();
  QTest::qWait(100);
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
}

// Stored settings: the device, its size, input and standard are applied to
// the device itself, so the lists and the picture agree; out-of-range
// values behave as the controls make them.
TEST_F(CuptureTest, StoredSettingsAreAppliedToTheDeviceAndTheControls) {
  dev.AddUsbCamera("Camera A");
  dev.AddAnalogGrabber("Grabber B");  // device index 1
  createWindows();
  writeConfig([](CaptureConfigRecord &r) {
    r.DeviceIndex = 1;
    r.VideoSizeIndex = 0;  // 720 x 480
    r.InputIndex = 2;
    r.StandardIndex = 1;  // NTSC
    r.ViewScaleIndex = 7;
    r.SaveScaleIndex = 2;
    r.MarkOn = true;
    r.MarkSize = 0;
    r.CropOn = true;
    r.CropWidth = 50;
  });
  openCapture();
  EXPECT_EQ(CupMaster->DeviceBox->currentText(), QStringLiteral("Grabber B"));
  EXPECT_EQ(CupMaster->Video->DevicePath(), QStringLiteral("/dev/video2"));
  EXPECT_EQ(CupMaster->CrossBox->currentIndex(), 2);
  EXPECT_EQ(dev.node(2).input, 2u);
  EXPECT_EQ(CupMaster->VideoStandBox->currentText(), QStringLiteral("NTSC"));
  EXPECT_EQ(dev.node(2).std, V4L2_STD_NTSC);
  EXPECT_EQ(CupMaster->VideoSizeBox->currentText(), QStringLiteral("720 x 480"));
  EXPECT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->Frame().size() == QSize(720, 480); }, 5000));
  EXPECT_TRUE(CupMaster->CrossBox->isEnabled());
  EXPECT_TRUE(CupMaster->VideoStandBox->isEnabled());
  // View index 7: no selection, preview at 100 %.
  EXPECT_EQ(CupMaster->ComboView->currentIndex(), -1);
  EXPECT_EQ(CupMaster->PreviewPercent, 100.0f);
  EXPECT_EQ(CupMaster->VideoGrabber1->size(), QSize(720, 480));
  EXPECT_EQ(CupMaster->SavePercent, 25.0f);
  EXPECT_EQ(CupMaster->CropW->value(), 30);
  EXPECT_EQ(CupMaster->SpinMark->value(), 1);
  EXPECT_TRUE(CupMaster->ShapeColor->isVisible());
  closeCapture();
  // Written back as shown.
  const CaptureConfigRecord back = ReadCaptureConfig(home + QStringLiteral("Capture.cfg"));
  EXPECT_EQ(back.DeviceIndex, 1);
  EXPECT_EQ(back.StandardIndex, 1);
  EXPECT_EQ(back.ViewScaleIndex, -1);
  EXPECT_EQ(back.CropWidth, 30);
}

TEST_F(CuptureTest, ShortOrMissingSettingsApplyOnlyWhatWasRead) {
  dev.AddUsbCamera();
  dev.AddUsbCamera("Second camera");
  createWindows();
  // 20 bytes: device, size, input, standard, view scale; nothing after.
  CaptureConfigRecord r;
  r.DeviceIndex = 1;
  r.VideoSizeIndex = 1;
  r.InputIndex = 0;
  r.StandardIndex = 0;
  r.ViewScaleIndex = 2;
  r.CropOn = true;
  QFile f(home + QStringLiteral("Capture.cfg"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(r.ToBytes().left(20));
  f.close();
  openCapture();
  EXPECT_EQ(CupMaster->DeviceBox->currentIndex(), 1);
  EXPECT_EQ(CupMaster->VideoSizeBox->currentText(), QStringLiteral("1280 x 720"));
  EXPECT_EQ(CupMaster->PreviewPercent, 25.0f);
  EXPECT_EQ(CupMaster->SavePercent, 100.0f);
  EXPECT_TRUE(CupMaster->CheckAutoNum->isChecked()) << "design-time value kept";
  EXPECT_FALSE(CupMaster->CheckCrop->isChecked());
  EXPECT_EQ(CupMaster->CropW->value(), 2);
}

// The mark in frame pixels at 25 %, the crop strips over each frame; the
// frame itself never drawn on, and the saved frame cropped then scaled.
TEST_F(CuptureTest, MarkAndCropStripsArePaintedOverThePlainFrame) {
  dev.AddAnalogGrabber();  // 768 x 576
  QImage grey(768, 576, QImage::Format_RGB32);
  grey.fill(qRgb(128, 128, 128));
  dev.SetPicture(grey);
  createWindows();
  openCapture();
  CupMaster->ComboView->setCurrentIndex(2);
  CupMaster->ComboViewChange();
  CupMaster->CheckBox->setChecked(true);
  CupMaster->CheckBoxClick();
  CupMaster->CheckCrop->setChecked(true);
  CupMaster->CropW->setValue(8);
  EXPECT_EQ(CupMaster->VideoGrabber1->size(), QSize(192, 144));
  EXPECT_EQ(CupMaster->Shape->geometry(), QRect(382, 258, 4, 60));
  EXPECT_EQ(CupMaster->Shape1->geometry(), QRect(354, 286, 60, 4));
  EXPECT_TRUE(CupMaster->ShapeColor->isVisible());
  const QImage shown = CupMaster->VideoGrabber1->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(192, 144));
  EXPECT_EQ(shown.pixel(0, 72), qRgb(0, 0, 255)) << "left strip";
  EXPECT_EQ(shown.pixel(191, 72), qRgb(0, 0, 255)) << "right strip";
  EXPECT_EQ(shown.pixel(96, 0), qRgb(0, 0, 255)) << "top strip";
  EXPECT_EQ(shown.pixel(96, 143), qRgb(0, 0, 255)) << "bottom strip";
  EXPECT_EQ(shown.pixel(96, 72), qRgb(255, 0, 0)) << "mark";
  EXPECT_EQ(shown.pixel(96, 66), qRgb(255, 0, 0)) << "vertical bar";
  EXPECT_EQ(shown.pixel(90, 72), qRgb(255, 0, 0)) << "horizontal bar";
  EXPECT_NE(shown.pixel(96, 60), qRgb(255, 0, 0)) << "60 frame pixels long, no more";
  EXPECT_LE(Distance(shown.pixel(40, 40), qRgb(128, 128, 128)), 2);
  const QImage frame = CupMaster->VideoGrabber1->Frame();
  EXPECT_LE(Distance(frame.pixel(0, 0), qRgb(128, 128, 128)), 2) << "the frame is not drawn on";
  EXPECT_LE(Distance(frame.pixel(384, 288), qRgb(128, 128, 128)), 2);
  // Saved: crop 8 (9 off each edge), then 25 %.
  CupMaster->ComboSave->setCurrentIndex(2);
  CupMaster->ComboSaveChange();
  ASSERT_TRUE(capture(1));
  QImage file;
  ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths[0], file));
  EXPECT_EQ(file.size(), QSize(187, 139));  // (768 - 18) x 0.25, (576 - 18) x 0.25
  EXPECT_LE(Distance(file.pixel(0, 0), qRgb(128, 128, 128)), 3) << "no strip in the saved frame";
}

// The swatch's colour dialog gives the swatch and both bars the colour
// chosen; the mark is painted in it. Cancelling changes nothing.
TEST_F(CuptureTest, MarkColourComesFromTheColourDialog) {
  dev.AddUsbCamera();
  QImage grey(640, 480, QImage::Format_RGB32);
  grey.fill(qRgb(128, 128, 128));
  dev.SetPicture(grey);
  createWindows();
  openCapture();
  CupMaster->CheckBox->setChecked(true);
  CupMaster->CheckBoxClick();
  auto chosen = immtest::answerModal<QColorDialog>([](QColorDialog *d) {
    d->setCurrentColor(QColor(0, 200, 0));
    d->accept();
  });
  QTest::mousePress(CupMaster->ShapeColor, Qt::LeftButton);
  ASSERT_TRUE(*chosen);
  EXPECT_EQ(CupMaster->ShapeColor->BrushColor, QColor(0, 200, 0));
  EXPECT_EQ(CupMaster->Shape->BrushColor, QColor(0, 200, 0));
  EXPECT_EQ(CupMaster->Shape1->PenColor, QColor(0, 200, 0));
  EXPECT_EQ(CupMaster->VideoGrabber1->grab().toImage().pixel(319, 220), qRgb(0, 200, 0)) << "vertical bar";
  auto cancelled = immtest::answerModal<QColorDialog>([](QColorDialog *d) {
    d->setCurrentColor(QColor(0, 0, 200));
    d->reject();
  });
  QTest::mousePress(CupMaster->ShapeColor, Qt::LeftButton);
  ASSERT_TRUE(*cancelled);
  EXPECT_EQ(CupMaster->Shape->BrushColor, QColor(0, 200, 0));
}

// The template chosen with the file button and the counter are kept across
// openings within one run.
TEST_F(CuptureTest, TemplateAndCounterAreKeptAcrossOpenings) {
  dev.AddUsbCamera();
  createWindows();
  openCapture();
  const QString folder = home + QStringLiteral("Shots");
  QDir().mkpath(folder);
  auto answer = immtest::answerModal<QFileDialog>([&](QFileDialog *d) {
    d->setDirectory(folder);
    d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("probe.png"));
    QMetaObject::invokeMethod(d, "accept");
  });
  CupMaster->FileButtonClick();
  ASSERT_TRUE(*answer);
  EXPECT_EQ(CupMaster->FileLabel->text(), QStringLiteral("probe"));
  EXPECT_EQ(CupMaster->windowTitle(), QStringLiteral("Мастер съёмки [ ") + folder + QStringLiteral("/ ]"));
  ASSERT_TRUE(capture(1));
  closeCapture();
  EXPECT_EQ(MainForm->CaptureTemplate, folder + QStringLiteral("/probe.png"));
  QFile::remove(folder + QStringLiteral("/probe0.png"));
  openCapture();
  ASSERT_TRUE(capture(2));
  EXPECT_EQ(MainForm->ImagePaths[1], folder + QStringLiteral("/probe1.png")) << "the counter is never reset";
}

// A camera that stops sending frames: the picture area says so, a capture
// click is told and dropped, and the frame that comes later is shown but
// never saved.
TEST_F(CuptureTest, ACameraWithoutFramesIsToldAndAClickIsNeverSavedLater) {
  dev.AddUsbCamera();
  createWindows();
  openCapture();
  dev.SetOnDemand();
  ASSERT_TRUE(QTest::qWaitFor([] { return !CupMaster->VideoGrabber1->Message().isEmpty(); }, 5000));
  EXPECT_EQ(CupMaster->VideoGrabber1->Message(), QStringLiteral("Нет кадров от устройства"));
  QString told;
  auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *m) {
    told = m->text();
    m->accept();
  });
  QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  EXPECT_EQ(told, QStringLiteral("Видеокадр не получен: от устройства нет кадров"));
  dev.SetPaced(50);
  ASSERT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->Message().isEmpty(); }, 5000));
  QTest::qWait(300);
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  EXPECT_TRUE(QDir(home + QStringLiteral("Image")).entryList(QDir::Files).isEmpty());
}

TEST_F(CuptureTest, UnpluggedDeviceIsShownAndTheWindowKeepsWorking) {
  dev.AddUsbCamera();
  createWindows();
  openCapture();
  dev.Unplug(0);
  ASSERT_TRUE(QTest::qWaitFor([] { return !CupMaster->VideoGrabber1->Message().isEmpty(); }, 5000));
  EXPECT_EQ(CupMaster->VideoGrabber1->Message(), QStringLiteral("Устройство отключено"));
  const QImage shown = CupMaster->VideoGrabber1->grab().toImage();
  EXPECT_EQ(shown.pixel(2, 2), qRgb(0, 0, 0));
  CupMaster->ComboView->setCurrentIndex(1);
  CupMaster->ComboViewChange();
  EXPECT_EQ(CupMaster->PreviewPercent, 50.0f);
  // A capture now is told, not saved.
  auto answer = immtest::answerModal<QMessageBox>([](QMessageBox *m) { m->accept(); });
  QTest::mouseClick(CupMaster->CupButton, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
}

// Settings that cannot be written are told once, at the first close; the
// window closes all the same, and a later close of the same failure is quiet.
TEST_F(CuptureTest, SettingsThatCannotBeWrittenAreToldOnceAndTheWindowCloses) {
  dev.AddUsbCamera();
  createWindows();
  openCapture();
  CupMaster->ConfigPath = home + QStringLiteral("missing/Capture.cfg");
  QString told;
  auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
    told = box->text();
    box->accept();
  });
  closeCapture();
  EXPECT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(CupMaster->ConfigPath))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("нет такого файла или папки"))) << told.toStdString();
  EXPECT_FALSE(CupMaster->isVisible());
  EXPECT_FALSE(QFile::exists(CupMaster->ConfigPath));
  EXPECT_FALSE(dev.streaming());

  openCapture();
  CupMaster->ConfigPath = home + QStringLiteral("missing/Capture.cfg");
  EXPECT_TRUE(immtest::noModalWhile([&] { closeCapture(); }));
  EXPECT_FALSE(CupMaster->isVisible());
}

// «Настройка видеопотока» and «Настройка видеорежима»: what they choose is
// applied, and the lists are refilled from the device afterwards.
TEST_F(CuptureTest, StreamAndVideoModeDialogsChangeTheDeviceAndTheLists) {
  dev.AddAnalogGrabber();
  createWindows();
  openCapture();
  auto stream = immtest::answerModal<TStreamConfigDialog>([](TStreamConfigDialog *d) {
    d->SizeBox->setCurrentIndex(d->SizeBox->findText(QStringLiteral("720 x 480")));
    d->accept();
  });
  CupMaster->MenuStreamSetupClick();
  ASSERT_TRUE(*stream);
  EXPECT_EQ(dev.node(0).fmt.height, 480u);
  EXPECT_EQ(CupMaster->VideoSizeBox->currentText(), QStringLiteral("720 x 480"));

  QString status;
  auto mode = immtest::answerModal<TCrossbarDialog>([&](TCrossbarDialog *d) {
    d->InputBox->setCurrentIndex(1);
    emit d->InputBox->activated(1);
    status = d->StatusLabel->text();
    d->StandardBox->setCurrentIndex(2);
    emit d->StandardBox->activated(2);
    d->reject();
  });
  CupMaster->CrossDialogClick();
  ASSERT_TRUE(*mode);
  EXPECT_EQ(status, QStringLiteral("нет сигнала"));
  EXPECT_EQ(CupMaster->CrossBox->currentIndex(), 1);
  EXPECT_EQ(CupMaster->VideoStandBox->currentText(), QStringLiteral("SECAM"));
  EXPECT_EQ(CupMaster->VideoSizeBox->currentText(), QStringLiteral("768 x 576")) << "SECAM brings 576 lines";
  EXPECT_TRUE(dev.streaming());
}

// «Настройка устройства»: one row per control, grouped by class; values go
// through the device's rounding; rows the device cannot offer are disabled.
TEST_F(CuptureTest, DeviceDialogOffersEveryControlAndDisablesBrokenOnes) {
  dev.AddUsbCamera();
  fakev4l2::Control broken;
  broken.q.id = V4L2_CID_SHARPNESS;
  broken.q.type = V4L2_CTRL_TYPE_INTEGER;
  std::strcpy(broken.q.name, "Sharpness");
  broken.q.minimum = 10;
  broken.q.maximum = 5;  // minimum above maximum
  broken.q.step = 1;
  fakev4l2::Control noStep = broken;
  noStep.q.id = V4L2_CID_BACKLIGHT_COMPENSATION;
  std::strcpy(noStep.q.name, "Backlight Compensation");
  noStep.q.minimum = 0;
  noStep.q.maximum = 2;
  noStep.q.step = 0;
  dev.node(0).controls.push_back(broken);
  dev.node(0).controls.push_back(noStep);
  fakev4l2::Control own = broken;  // a control of the driver's own
  own.q.id = V4L2_CID_USER_BASE + 0x900;
  std::strcpy(own.q.name, "Vendor Magic");
  own.q.minimum = 0;
  own.q.maximum = 10;
  dev.node(0).controls.push_back(own);
  createWindows();
  openCapture();
  auto answer = immtest::answerModal<TVideoDeviceDialog>([&](TVideoDeviceDialog *d) {
    EXPECT_EQ(d->Tabs->count(), 2);
    EXPECT_EQ(d->Tabs->tabText(0), QStringLiteral("User Controls"));
    EXPECT_EQ(d->Tabs->tabText(1), QStringLiteral("Camera Controls"));
    auto find = [d](uint32_t id) {
      return d->findChild<QWidget *>(QStringLiteral("ctrl_%1").arg(id, 8, 16, QLatin1Char('0')));
    };
    auto *gamma = qobject_cast<QSpinBox *>(find(V4L2_CID_GAMMA));
    ASSERT_NE(gamma, nullptr);
    gamma->setValue(113);  // step 10: the device keeps 110
    EXPECT_EQ(gamma->value(), 110);
    ASSERT_NE(find(V4L2_CID_SHARPNESS), nullptr);
    EXPECT_FALSE(find(V4L2_CID_SHARPNESS)->isEnabled());
    EXPECT_FALSE(find(V4L2_CID_BACKLIGHT_COMPENSATION)->isEnabled());
    EXPECT_FALSE(find(V4L2_CID_WHITE_BALANCE_TEMPERATURE)->isEnabled()) << "inactive";
    EXPECT_TRUE(find(V4L2_CID_BRIGHTNESS)->isEnabled());
    auto *exposure = qobject_cast<QComboBox *>(find(V4L2_CID_EXPOSURE_AUTO));
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(exposure->count(), 2) << "menu holes left out";
    EXPECT_EQ(exposure->currentText(), QStringLiteral("Aperture Priority Mode"));
    auto *wb = qobject_cast<QCheckBox *>(find(V4L2_CID_AUTO_WHITE_BALANCE));
    ASSERT_NE(wb, nullptr);
    EXPECT_TRUE(wb->isChecked());
    // The standard controls under their Russian names, beside their controls;
    // a control of the driver's own keeps the driver's name.
    auto labelOf = [&](uint32_t id) -> QLabel * {
      QWidget *control = find(id);
      if (!control) return nullptr;
      auto *grid = qobject_cast<QGridLayout *>(control->parentWidget()->layout());
      if (!grid) return nullptr;
      int row = -1, col, rs, cs;
      const int at = grid->indexOf(control);
      if (at < 0) return nullptr;
      grid->getItemPosition(at, &row, &col, &rs, &cs);
      QLayoutItem *item = grid->itemAtPosition(row, 0);
      return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    };
    const std::pair<uint32_t, const char *> named[] = {
        {V4L2_CID_BRIGHTNESS, "Яркость"},
        {V4L2_CID_GAMMA, "Гамма"},
        {V4L2_CID_SHARPNESS, "Четкость"},
        {V4L2_CID_BACKLIGHT_COMPENSATION, "Компенсация засветки"},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "Цветовая температура баланса белого"},
        {V4L2_CID_EXPOSURE_AUTO, "Автоэкспозиция"},
    };
    for (const auto &[id, text] : named) {
      QLabel *l = labelOf(id);
      ASSERT_NE(l, nullptr) << text;
      EXPECT_EQ(l->text(), QString::fromUtf8(text));
    }
    ASSERT_NE(labelOf(V4L2_CID_USER_BASE + 0x900), nullptr);
    EXPECT_EQ(labelOf(V4L2_CID_USER_BASE + 0x900)->text(), QStringLiteral("Vendor Magic"));
    wb->click();
    d->reject();
  });
  CupMaster->MenuDevSetupClick();
  ASSERT_TRUE(*answer);
  for (const auto &c : dev.node(0).controls) {
    if (c.q.id == V4L2_CID_GAMMA) {
      EXPECT_EQ(c.value, 110);
    }
    if (c.q.id == V4L2_CID_AUTO_WHITE_BALANCE) {
      EXPECT_EQ(c.value, 0);
    }
  }
}


// Two frame sizes bound to two scales give two files with two scales; a
// size with none bound says so and saves with the active scale; the
// bindings outlive the window and the program.
TEST_F(CuptureTest, AScaleBoundToEachSetUpGoesWithItsFrames) {
  dev.AddUsbCamera();
  {
    MastBase base;
    base.Load(home + QStringLiteral("Mast.dat"));
    for (const auto &[name, value] : {std::pair{"Обзор", 2.0f}, {"Объектив 10x", 0.5f}, {"Объектив 40x", 0.125f}})
      base.AddEntry(immtest::MakeScale(QString::fromUtf8(name), value, -6));
    base.Current = 0;  // "Обзор" is active
    ASSERT_TRUE(base.Save(home + QStringLiteral("Mast.dat")).ok);
  }
  writeConfig([](CaptureConfigRecord &) {});
  auto size = [](const char *text) {
    const int i = CupMaster->VideoSizeBox->findText(QString::fromLatin1(text));
    EXPECT_GE(i, 0) << text;
    CupMaster->VideoSizeBox->setCurrentIndex(i);
    emit CupMaster->VideoSizeBox->activated(i);
    EXPECT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->FramesShown() > 0; }, 5000));
  };
  auto bind = [](const char *name) {
    const int i = CupMaster->SetupScaleBox->findText(QString::fromUtf8(name));
    ASSERT_GE(i, 1) << name;
    CupMaster->SetupScaleBox->setCurrentIndex(i);
    emit CupMaster->SetupScaleBox->activated(i);
  };
  auto fileScale = [](int entry) {
    return ScaleOfFile(imagelib::ReadFileTags(MainForm->ImagePaths.value(entry)), MastBase()).name;
  };
  const QString unbound = QStringLiteral("Для этого режима масштаб не задан");

  createWindows();
  MainForm->PrepareCapture();
  openCapture(false);
  size("640 x 480");
  EXPECT_EQ(CupMaster->SetupScaleBox->currentIndex(), 0);
  EXPECT_EQ(CupMaster->SetupScaleNotice->text(), unbound);
  bind("Объектив 10x");
  EXPECT_TRUE(CupMaster->SetupScaleNotice->text().isEmpty());
  ASSERT_TRUE(capture(1));
  size("1280 x 720");
  EXPECT_EQ(CupMaster->SetupScaleBox->currentText(), QStringLiteral("Активный масштаб"));
  EXPECT_EQ(CupMaster->SetupScaleNotice->text(), unbound);
  ASSERT_TRUE(capture(2));  // unbound: the active scale
  bind("Объектив 40x");
  ASSERT_TRUE(capture(3));
  size("640 x 480");
  EXPECT_EQ(CupMaster->SetupScaleBox->currentText(), QStringLiteral("Объектив 10x"));
  // The saved percent is part of the set-up: at 50 % none is bound yet.
  CupMaster->ComboSave->setCurrentIndex(1);
  emit CupMaster->ComboSave->activated(1);
  EXPECT_EQ(CupMaster->SetupScaleNotice->text(), unbound);
  CupMaster->ComboSave->setCurrentIndex(0);
  emit CupMaster->ComboSave->activated(0);

  const QString names[] = {QStringLiteral("Объектив 10x"), QStringLiteral("Обзор"), QStringLiteral("Объектив 40x")};
  const float values[] = {0.5f, 2.0f, 0.125f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(MainForm->Images.ScaleAt(i).name, names[i]) << i;
    EXPECT_FLOAT_EQ(float(MainForm->Images.ScaleAt(i).unitsPerPixel), values[i]) << i;
    EXPECT_EQ(fileScale(i), names[i]) << i;
    // A JPEG holds 16 bits per centimetre: 0,125 мкм (80 000 per cm) only
    // in the note.
    if (imagelib::JpegHoldsDensity(1e6 / values[i]))
      EXPECT_NEAR(imagelib::ReadFileTags(MainForm->ImagePaths.value(i)).DotsPerMetreX(), 1e6 / values[i], 1.0) << i;
  }

  // Closing the window and the program keeps them.
  closeCapture();
  DestroyWindows();
  createWindows();
  MainForm->PrepareCapture();
  openCapture(false);
  size("1280 x 720");
  EXPECT_EQ(CupMaster->SetupScaleBox->currentText(), QStringLiteral("Объектив 40x"));
  size("640 x 480");
  EXPECT_EQ(CupMaster->SetupScaleBox->currentText(), QStringLiteral("Объектив 10x"));
  // Unbinding: back to the active scale, and the notice.
  CupMaster->SetupScaleBox->setCurrentIndex(0);
  emit CupMaster->SetupScaleBox->activated(0);
  EXPECT_EQ(CupMaster->SetupScaleNotice->text(), unbound);
  ASSERT_TRUE(capture(1));
  EXPECT_EQ(MainForm->Images.ScaleAt(0).name, QStringLiteral("Обзор"));
  closeCapture();
}

TEST(CaptureSetupKey, EachPartOfTheSetUpCounts) {
  const QString base = CaptureSetupKey("cam", QSize(640, 480), 100.0f, false, 2);
  EXPECT_EQ(CaptureSetupKey("cam", QSize(640, 480), 100.0f, false, 9), base) << "an unused crop width is no part";
  for (const QString &other : {CaptureSetupKey("cam2", QSize(640, 480), 100.0f, false, 2),
                               CaptureSetupKey("cam", QSize(640, 360), 100.0f, false, 2),
                               CaptureSetupKey("cam", QSize(640, 480), 50.0f, false, 2),
                               CaptureSetupKey("cam", QSize(640, 480), 100.0f, true, 2),
                               CaptureSetupKey("cam", QSize(640, 480), 100.0f, true, 3)})
    EXPECT_NE(other, base) << other.toStdString();
}

}  // namespace

// Minimized, the capture window takes its settings window with it and stops
// the preview; restored by the window system or by the program's activation
// (the modal window would otherwise block the program from off screen), both
// come back and the preview goes on. A settings window that was closed stays
// closed, and one closed with a window minimized stays closed at the next
// opening.
TEST_F(CuptureTest, MinimizedWithItsSettingsWindowTheyGoAndComeBackAsOne) {
  dev.AddUsbCamera();
  createWindows();
  struct Case {
    const char *name;
    bool settingsOpen;
    bool byActivation;
  };
  const Case cases[] = {{"settings open, restored by the window system", true, false},
                        {"settings open, the program activated", true, true},
                        {"settings closed, the program activated", false, true}};
  openCapture();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.settingsOpen) CupMaster->DeviceBtn->click();
    ASSERT_EQ(frmVideoQuality->isVisible(), c.settingsOpen);
    ASSERT_TRUE(dev.streaming());
    CupMaster->showMinimized();
    EXPECT_FALSE(frmVideoQuality->isVisible()) << "the settings window stayed on screen alone";
    EXPECT_FALSE(dev.streaming()) << "the preview went on in a minimized window";
    // A frame already on its way may still arrive; none after it.
    QTest::qWait(100);
    const qint64 frames = CupMaster->VideoGrabber1->FramesShown();
    QTest::qWait(300);
    EXPECT_EQ(CupMaster->VideoGrabber1->FramesShown(), frames);
    if (c.byActivation) {
      QApplicationStateChangeEvent active(Qt::ApplicationActive);
      QCoreApplication::sendEvent(qApp, &active);
    } else {
      CupMaster->showNormal();
    }
    EXPECT_FALSE(CupMaster->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(frmVideoQuality->isVisible(), c.settingsOpen);
    EXPECT_TRUE(dev.streaming());
    EXPECT_TRUE(QTest::qWaitFor([&] { return CupMaster->VideoGrabber1->FramesShown() > frames; }, 5000));
    frmVideoQuality->hide();
  }
  // Closed while minimized: the next opening shows the capture window alone.
  CupMaster->DeviceBtn->click();
  CupMaster->showMinimized();
  closeCapture();
  CupMaster->setWindowState(Qt::WindowNoState);
  openCapture();
  EXPECT_FALSE(frmVideoQuality->isVisible());
  QApplicationStateChangeEvent active(Qt::ApplicationActive);
  QCoreApplication::sendEvent(qApp, &active);
  EXPECT_FALSE(frmVideoQuality->isVisible());
  closeCapture();
}
