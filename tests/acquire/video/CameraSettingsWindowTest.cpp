// The camera settings window on a video device: the fake device behind the
// real VideoGrabber, each S_CTRL noted as it was sent.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <linux/videodev2.h>

#include <algorithm>
#include <memory>

#include "CameraSettingsLayout.h"
#include "support/FakeV4l2Controls.h"
#include "support/FakeV4l2Device.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "support/TestSupport.h"
#include "acquire/video/VideoGrabber.h"

namespace {

using fakev4l2::Control;
using fakev4l2::Device;
using Sets = fakev4l2::ControlSetRecorder::Sets;

// Picks the fake device a Rig is built on. Usb has automatic white balance, exposure and focus,
// and mirroring on it sends no control; Analogue has flips of its own and no automatic control.
enum class Camera { Usb, Analogue };

// A device, the grabber over it and the settings window, as the capture
// window sets them up: the window is made before any device is opened.
struct Rig {
  // The order of the members matters: they are destroyed in reverse, so the window goes before the
  // grabber whose CameraSettings() it was given, the grabber before the recorder whose Calls() it
  // uses, and the recorder before the device.
  Device dev;
  int node = -1;
  std::unique_ptr<fakev4l2::ControlSetRecorder> rec;
  std::unique_ptr<VideoGrabber> g;
  std::unique_ptr<TfrmVideoQuality> w;
  // Kept for the Rig's whole life, so a second Start() finds the settings file the first window
  // wrote.
  QString folder = immtest::freshProgramFolder();

  // Only adds the node. A test can still change controls, the picture or the settings file before
  // Start(). vflipFound reaches the analogue grabber alone.
  explicit Rig(Camera camera, bool vflipFound = false) {
    node = camera == Camera::Usb ? fakev4l2::AddUsbCameraWithControls(dev)
                                 : fakev4l2::AddAnalogGrabberWithFlips(dev, vflipFound);
  }
  // To start again, call Stop() first: assigning rec destroys the old recorder, which a grabber
  // still alive would go on using. The device stays, so its control values carry over from one
  // start to the next.
  void Start() {
    rec = std::make_unique<fakev4l2::ControlSetRecorder>(dev.Calls());
    g = std::make_unique<VideoGrabber>(rec->Calls());
    g->RefreshDevices();
    w = std::make_unique<TfrmVideoQuality>(nullptr, &g->CameraSettings(), folder);
  }
  // A failed ASSERT returns from Open() only; the test that called it runs on.
  void Open() { ASSERT_TRUE(g->SetVideoDevice(0)); }
  // The window goes first because it holds a pointer into the grabber. The device and recorder
  // stay, so Find() can show what closing did to the controls.
  void Stop() {
    w.reset();
    g.reset();
  }
  // A reference into the fake's own state: tests use it both to set up odd ranges and to read what
  // the driver ended up with.
  Control &Find(uint32_t id) { return fakev4l2::FindControl(dev.node(node), id); }
  QString StpPath() const { return QDir(folder).filePath("Config/Capture.stp"); }
};

// What one row should look like. The position also gives the text expected beside an enabled bar.
struct RowView {
  bool barEnabled;
  int min, max, position;
  bool autoEnabled, autoChecked, buttonEnabled;
};

void ExpectRow(const TfrmVideoQuality::SettingRow &r, const RowView &v) {
  EXPECT_EQ(r.TrackBar->isEnabled(), v.barEnabled);
  // The value beside the bar; a disabled bar's row is grey and shows none.
  EXPECT_EQ(r.ValueLabel->text(), v.barEnabled ? QString::number(v.position) : QStringLiteral("—"));
  EXPECT_EQ(r.ValueLabel->isEnabled(), v.barEnabled);
  EXPECT_EQ(r.Caption->isEnabled(), v.barEnabled);
  EXPECT_EQ(r.TrackBar->minimum(), v.min);
  EXPECT_EQ(r.TrackBar->maximum(), v.max);
  EXPECT_EQ(r.TrackBar->value(), v.position);
  EXPECT_EQ(r.AutoBox->isEnabled(), v.autoEnabled);
  EXPECT_EQ(r.AutoBox->isChecked(), v.autoChecked);
  EXPECT_EQ(r.DefaultButton->isEnabled(), v.buttonEnabled);
}

TEST(CameraSettingsWindow, RowsShowTheCameraAndFillingThemSendsNothing) {
  Rig rig(Camera::Usb);
  rig.Start();
  rig.Open();
  rig.rec->Take();
  TfrmVideoQuality &w = *rig.w;
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Настройки камеры"));
  EXPECT_EQ(w.size(), QSize(613, 457));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(w.isModal());
  ExpectRowsFitTheirTexts(w);
  EXPECT_EQ(w.tbrBrightness->width(), 300);

  // A row without an automatic control has its box grey and unchecked. A row in automatic mode has
  // box enabled and checked, while bar and default button are grey, though the bar still shows the
  // camera's range and value.
  const struct {
    const char *what;
    int row;
    QSlider *bar;
    RowView view;
  } rows[] = {
      {"brightness", 0, w.tbrBrightness, {true, 0, 255, 128, false, false, true}},
      {"hue", 2, w.tbrHue, {true, -180, 180, 0, false, false, true}},
      {"sharpness", 4, w.tbrSharpness, {true, 0, 7, 3, false, false, true}},
      {"gamma", 5, w.tbrGamma, {true, 72, 500, 100, false, false, true}},
      {"white balance, automatic", 7, w.tbrWhiteBalance, {false, 2800, 6500, 4600, true, true, false}},
      {"gain", 9, w.tbrGain, {true, 0, 100, 0, false, false, true}},
      {"exposure, automatic", 13, w.tbrExposure, {false, 3, 2047, 250, true, true, false}},
      {"focus, automatic", 15, w.tbrFocus, {false, 0, 250, 0, true, true, false}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    // Stops here if the row holds another bar, as the checks below would then describe the wrong
    // control.
    ASSERT_EQ(w.Rows[r.row].TrackBar, r.bar);
    EXPECT_EQ(r.bar->property("Tag").toInt(), r.row);
    EXPECT_EQ(w.Rows[r.row].AutoBox->property("Tag").toInt(), r.row);
    ExpectRow(w.Rows[r.row], r.view);
  }
  // Moving a bar shows its new value.
  w.tbrBrightness->setValue(200);
  EXPECT_EQ(w.Rows[0].ValueLabel->text(), QStringLiteral("200"));
  w.tbrBrightness->setValue(128);
  rig.rec->Take();
  EXPECT_EQ(w.tbrFocus->tickInterval(), 5);
  EXPECT_EQ(w.tbrBrightness->tickPosition(), QSlider::TicksBothSides);
  EXPECT_EQ(rig.rec->Take(), Sets{});
}

TEST(CameraSettingsWindow, AutoBoxSendsOnlyTheAutomaticControlOrItsOffAndTheValue) {
  Rig rig(Camera::Usb);
  rig.Start();
  rig.Open();
  TfrmVideoQuality &w = *rig.w;
  w.show();
  rig.rec->Take();

  QTest::mouseClick(w.chkWhiteBalance, Qt::LeftButton);
  // The automatic control must go off before the value is sent, since a driver may refuse or
  // ignore a manual value while it is on. The value is the bar's, 4600, so the camera and the row
  // agree.
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                   {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600}}));
  ExpectRow(w.Rows[7], {true, 2800, 6500, 4600, true, false, true});
  QTest::mouseClick(w.chkWhiteBalance, Qt::LeftButton);
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 1}}));
  ExpectRow(w.Rows[7], {false, 2800, 6500, 4600, true, true, false});

  QTest::mouseClick(w.chkExposure, Qt::LeftButton);
  // Exposure's automatic control is a menu, not a switch: off is sent as 1, V4L2_EXPOSURE_MANUAL,
  // where white balance sends 0.
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_EXPOSURE_AUTO, 1}, {V4L2_CID_EXPOSURE_ABSOLUTE, 250}}));
  EXPECT_TRUE(w.tbrExposure->isEnabled());
  QTest::mouseClick(w.chkExposure, Qt::LeftButton);
  // The camera offers aperture priority, not the fully automatic mode.
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_EXPOSURE_AUTO, 3}}));
  EXPECT_EQ(rig.Find(V4L2_CID_EXPOSURE_AUTO).value, 3);
}

TEST(CameraSettingsWindow, DefaultMovesTheBarAndItsValueIsSentOnceMore) {
  Rig rig(Camera::Usb);
  rig.Start();
  rig.Open();
  TfrmVideoQuality &w = *rig.w;
  w.show();
  rig.rec->Take();

  w.tbrBrightness->setValue(40);
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_BRIGHTNESS, 40}}));
  QTest::mouseClick(w.btnBrightness, Qt::LeftButton);
  // The bar's move from 40 to 128 sends the first entry, the button itself the second.
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_BRIGHTNESS, 128}, {V4L2_CID_BRIGHTNESS, 128}}));
  EXPECT_EQ(w.tbrBrightness->value(), 128);
  EXPECT_EQ(rig.Find(V4L2_CID_BRIGHTNESS).value, 128);

  // The driver rounds to its step; the bar shows what it kept and sends
  // nothing more.
  QTest::mouseClick(w.chkFocus, Qt::LeftButton);
  // Drops what switching automatic focus off has sent; the bar can now be moved by hand.
  rig.rec->Take();
  w.tbrFocus->setValue(123);
  // 123 is sent as asked and the driver keeps 125, the nearest multiple of 5. An entry with 125
  // would mean that the bar's correction had been sent as well.
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_FOCUS_ABSOLUTE, 123}}));
  EXPECT_EQ(w.tbrFocus->value(), 125);
  EXPECT_EQ(rig.rec->Take(), Sets{});
}

TEST(CameraSettingsWindow, RowsTheDriverCannotMeanAreNeutralAndAValueOutOfRangeIsClamped) {
  Rig rig(Camera::Usb);
  // These changes come before Start(), so the window's first reading of the camera already meets
  // them.
  rig.Find(V4L2_CID_CONTRAST).q.flags |= V4L2_CTRL_FLAG_DISABLED;
  rig.Find(V4L2_CID_HUE).q.minimum = 200;  // above its maximum of 180
  rig.Find(V4L2_CID_GAMMA).value = 900;    // a driver reporting beyond its range
  rig.Start();
  rig.Open();
  TfrmVideoQuality &w = *rig.w;
  w.show();
  // A neutral row's bar runs from 0 to 1 and stands at 1, whatever the driver reported.
  const RowView neutral{false, 0, 1, 1, false, false, false};
  ExpectRow(w.Rows[1], neutral);
  ExpectRow(w.Rows[2], neutral);
  ExpectRow(w.Rows[5], {true, 72, 500, 500, false, false, true});
  // Nothing has been taken since Start(), so this covers opening, filling and clamping: gamma's
  // 900 is shown as 500 but not written back.
  EXPECT_EQ(rig.rec->Take(), Sets{});

  // The analogue grabber: no automatic control anywhere, no gain or focus.
  Rig analogue(Camera::Analogue);
  analogue.Start();
  analogue.Open();
  analogue.w->show();
  for (int row : {0, 2}) {
    EXPECT_TRUE(analogue.w->Rows[row].TrackBar->isEnabled()) << row;
    EXPECT_FALSE(analogue.w->Rows[row].AutoBox->isEnabled()) << row;
  }
  // Contrast, gain, exposure and focus.
  for (int row : {1, 9, 13, 15})
    ExpectRow(analogue.w->Rows[row], neutral);
}

// The settings file as it should be, byte for byte: 1288 bytes, the vertical flag first, the
// horizontal one second, the rest zero.
QByteArray Record(bool vertical, bool horizontal) {
  QByteArray b(1288, '\0');
  b[0] = vertical ? 1 : 0;
  b[1] = horizontal ? 1 : 0;
  return b;
}

TEST(CameraSettingsWindow, VerticalMirrorThroughTheDevicesFlipIsStoredAndPutBackAtClose) {
  Rig rig(Camera::Analogue);
  rig.Start();
  // Start() alone has written the file, with both mirrors off and no device open.
  EXPECT_EQ(immtest::readFileOrFail(rig.StpPath()), Record(false, false));
  rig.Open();
  rig.w->show();
  rig.rec->Take();
  QTest::mouseClick(rig.w->FlipVert, Qt::LeftButton);
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_VFLIP, 1}}));
  EXPECT_EQ(immtest::readFileOrFail(rig.StpPath()), Record(true, false));
  // Closing the device restores the flip it was found with, here 0, but leaves the stored setting
  // on, as the next start shows.
  rig.g->SetVideoDevice(-1);
  EXPECT_EQ(rig.Find(V4L2_CID_VFLIP).value, 0) << "the camera is left as it was found";
  rig.Stop();

  // The next start: the mirror is a setting before any device is opened,
  // and the device has it before it streams.
  rig.Start();
  EXPECT_TRUE(rig.w->FlipVert->isChecked());
  EXPECT_EQ(rig.rec->Take(), Sets{});
  // From here the log holds only the opening and the start of the preview.
  rig.dev.clearLog();
  rig.Open();
  ASSERT_TRUE(rig.g->StartPreview());
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_VFLIP, 1}}));
  const std::vector<std::string> log = rig.dev.ioctlLog();
  const auto set = std::find(log.begin(), log.end(), "VIDIOC_S_CTRL");
  const auto stream = std::find(log.begin(), log.end(), "VIDIOC_STREAMON");
  // If no S_CTRL was logged, set is end() and the check fails too.
  EXPECT_TRUE(set < stream) << "VFLIP set only after streaming began";
  rig.Stop();
  EXPECT_EQ(rig.Find(V4L2_CID_VFLIP).value, 0);
}

// Top half white, bottom half black: a mirrored frame is black on top.
TEST(CameraSettingsWindow, WithoutAFlipTheSavedFrameIsMirroredInSoftwareFromTheFirstFrame) {
  Rig rig(Camera::Usb);
  QImage picture(640, 480, QImage::Format_RGB32);
  picture.fill(Qt::black);
  // The temporary painter ends with this statement, so the picture is finished before the device
  // gets it.
  QPainter(&picture).fillRect(0, 0, 640, 240, Qt::white);
  rig.dev.SetPicture(picture);
  ASSERT_TRUE(QDir().mkpath(QDir(rig.folder).filePath("Config")));
  {
    // The inner block closes the file, and so flushes it, before the window reads it in Start().
    QFile f(rig.StpPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(Record(true, false)), 1288);
  }
  rig.Start();
  rig.Open();
  ASSERT_TRUE(rig.g->StartPreview());
  ASSERT_TRUE(rig.dev.WaitForQueuedBuffer());
  QSignalSpy captured(rig.g.get(), &VideoGrabber::FrameCaptureCompleted);
  // Asked for before any frame is delivered, so the one frame below is the first of the stream and
  // must already be mirrored.
  rig.g->CaptureFrameTo(fc_TBitmap, QString());
  ASSERT_TRUE(rig.dev.DeliverFrame());
  ASSERT_TRUE(QTest::qWaitFor([&] { return captured.count() == 1; }, 5000));
  const QImage frame = captured.at(0).at(0).value<QImage>();
  ASSERT_EQ(frame.size(), QSize(640, 480));
  // Row 20 was white and row 460 black in the camera's picture. The limits leave room for small
  // losses in the camera's format.
  EXPECT_LT(qGray(frame.pixel(320, 20)), 30);
  EXPECT_GT(qGray(frame.pixel(320, 460)), 225);
  EXPECT_EQ(rig.rec->Take(), Sets{});
}

TEST(CameraSettingsWindow, AFileThatCannotBeWrittenIsToldOnceAndTheMirrorStillChanges) {
  Rig rig(Camera::Analogue);
  // A folder at this path makes both reading and writing fail, even for a user whom file
  // permissions would not stop.
  ASSERT_TRUE(QDir().mkpath(rig.StpPath()));  // a folder in the file's place
  rig.Start();
  rig.Open();
  QString told;
  {
    // The folder cannot be read either: told when the window first shows.
    auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      told = box->text();
      box->accept();
    });
    rig.w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  }
  EXPECT_TRUE(told.contains(QStringLiteral("Не удалось прочитать"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("это папка"))) << told.toStdString();
  {
    auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      told = box->text();
      box->accept();
    });
    QTest::mouseClick(rig.w->FlipVert, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  }
  EXPECT_TRUE(told.contains(QStringLiteral("Не удалось сохранить"))) << told.toStdString();
  // The failed save does not undo the mirror: the grabber and the device's flip both have it.
  EXPECT_TRUE(rig.g->VideoProcessing_FlipVertical());
  EXPECT_EQ(rig.Find(V4L2_CID_VFLIP).value, 1);
  // This save fails as well, but the user has been told already, so no box may appear; the
  // horizontal mirror still takes effect.
  EXPECT_TRUE(immtest::noModalWhile([&] { QTest::mouseClick(rig.w->FlipHor, Qt::LeftButton); }));
  EXPECT_TRUE(rig.g->VideoProcessing_FlipHorizontal());
  EXPECT_EQ(rig.Find(V4L2_CID_HFLIP).value, 1);
}

}  // namespace
