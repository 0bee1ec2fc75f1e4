// Settings kept per camera: the fake device behind the real VideoGrabber,
// every S_CTRL noted as it was sent, the profiles in the program folder's
// settings file.

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QCheckBox>
#include <QTest>

#include <linux/videodev2.h>

#include <algorithm>
#include <memory>

#include "acquire/video/CameraProfiles.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "acquire/video/VideoGrabber.h"
#include "base/AppSettings.h"
#include "support/FakeV4l2Controls.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"

namespace {

using fakev4l2::Device;
using Sets = fakev4l2::ControlSetRecorder::Sets;

// Follows a camera's settings from CameraProfileStore, which files a profile under the device key,
// through VideoGrabber, which applies it when SetVideoDevice opens that camera, down to the
// control values in the fake device. A profile therefore has to be saved before the open that is
// to use it. Rig joins device, recorder and grabber over a fresh folder, and WindowRig adds the
// settings window, whose rows create a profile when moved. Take() hands over the sets recorded
// since the last call, so tests also call it just to drop earlier ones. The constants are indexes
// into CameraProfile::entries.
constexpr size_t kBrightness = 0, kWhiteBalance = 6, kGain = 7, kExposure = 8, kFocus = 9;

// Member order matters: the grabber calls through the recorder and the recorder through the
// device, so they are built in that order and destroyed in reverse. The folder's initializer has
// run by the time the constructor body passes it on.
struct Rig {
  Device dev;
  std::vector<int> nodes;
  std::unique_ptr<fakev4l2::ControlSetRecorder> rec;
  std::unique_ptr<VideoGrabber> g;
  QString folder = immtest::freshProgramFolder();

  explicit Rig(int cameras = 1) {
    for (int i = 0; i < cameras; ++i) {
      // Every camera gets the same name, so the name alone cannot tell two of them apart.
      nodes.push_back(fakev4l2::AddUsbCameraWithControls(dev, "USB Camera: Microscope"));
      // Makes the fake refuse a value while its automatic mode is on, which is what makes the
      // order of sets matter in these tests.
      dev.node(nodes.back()).refusesInactiveSets = true;
    }
    rec = std::make_unique<fakev4l2::ControlSetRecorder>(dev.Calls());
    // The grabber gets the recorder's calls, not the device's own, so each set is noted on its way
    // down.
    g = std::make_unique<VideoGrabber>(rec->Calls());
    g->UseCameraProfiles(folder);
    // Fills the device list that keys and SetVideoDevice indexes refer to.
    g->RefreshDevices();
  }
  // Reads the fake's own state, past grabber and recorder: what the camera ended up with, not what
  // was asked of it.
  int64_t Value(int camera, uint32_t id) { return fakev4l2::FindControl(dev.node(nodes[camera]), id).value; }
  fakev4l2::Control &Find(int camera, uint32_t id) { return fakev4l2::FindControl(dev.node(nodes[camera]), id); }
  // An index out of range gives an empty key, not a crash.
  QString Key(int camera) const { return g->DeviceKeys().value(camera); }
  // A new store over the same folder on each call, separate from the grabber, so the two meet only
  // in the settings file.
  CameraProfileStore Store() const { return CameraProfileStore(folder); }
};

// The first field marks the entry as part of the profile and the last as automatic. An entry left
// at its default sends nothing at open.
CameraProfile::Entry Manual(int v) { return {true, v, false}; }
// The 0 is a filler: an automatic entry sends its mode and no value.
CameraProfile::Entry Automatic() { return {true, 0, true}; }

// Tells mode switches from values in a recorded sequence. Exposure is a menu rather than an on/off
// switch, so its manual setting is V4L2_EXPOSURE_MANUAL and not 0.
bool IsAutoControl(uint32_t id) {
  return id == V4L2_CID_EXPOSURE_AUTO || id == V4L2_CID_AUTO_WHITE_BALANCE || id == V4L2_CID_FOCUS_AUTO ||
         id == V4L2_CID_AUTOGAIN || id == V4L2_CID_HUE_AUTO || id == V4L2_CID_AUTOBRIGHTNESS;
}

TEST(CameraProfiles, AppliedAtOpenAutomaticModesFirstThenValues) {
  Rig rig;
  CameraProfile p;
  p.entries[kBrightness] = Manual(140);
  p.entries[kWhiteBalance] = Manual(5000);
  p.entries[kExposure] = Manual(500);
  p.entries[kFocus] = Automatic();
  ASSERT_TRUE(rig.Store().Save(rig.Key(0), p).ok);
  QSignalSpy errors(rig.g.get(), &VideoGrabber::ErrorOccurred);
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  const Sets sets = rig.rec->Take();
  EXPECT_EQ(errors.count(), 0) << (errors.isEmpty() ? "" : errors[0][0].toString().toStdString());

  // Every automatic mode before any value: the camera refuses a value
  // while its mode is automatic, so the other order would lose them.
  const auto firstValue = std::find_if(sets.begin(), sets.end(), [](auto &s) { return !IsAutoControl(s.first); });
  // Splits the sequence at the first value. As both halves are compared whole, a mode sent late
  // would turn up among the values and fail the test.
  const Sets autos(sets.begin(), firstValue);
  EXPECT_EQ(autos, (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 0}, {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
                         {V4L2_CID_FOCUS_AUTO, 1}}));
  // Four entries make three modes and three values: brightness has no mode here, and automatic
  // focus has no value. Values follow the entry order 0, 6, 8.
  const Sets values(firstValue, sets.end());
  EXPECT_EQ(values, (Sets{{V4L2_CID_BRIGHTNESS, 140}, {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000},
                          {V4L2_CID_EXPOSURE_ABSOLUTE, 500}}));
  EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 140);
  EXPECT_EQ(rig.Value(0, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 5000);
  EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_ABSOLUTE), 500);
  EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(rig.Value(0, V4L2_CID_FOCUS_AUTO), 1);
  // Nothing streams yet: the profile is in place before the first frame.
  EXPECT_FALSE(rig.dev.streaming());
}

TEST(CameraProfiles, ValuesAreClampedToTheRangeOfToday) {
  const struct {
    const char *what;
    int stored;
    int64_t min, max;
    int64_t sent;
  } cases[] = {
      {"range shrank below the value", 2000, 3, 1000, 1000},
      {"range moved above the value", 5, 50, 2047, 50},
      {"value inside", 700, 3, 1000, 700},
  };
  // A new rig for each case, so no profile or control state carries over to the next.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    fakev4l2::Control &exposure = rig.Find(0, V4L2_CID_EXPOSURE_ABSOLUTE);
    // The limits are changed before the open, since they are what the camera reports when the
    // grabber asks. A stored 2000 against 3 to 1000 goes out as 1000, and 5 against 50 to 2047 as
    // 50.
    exposure.q.minimum = c.min;
    exposure.q.maximum = c.max;
    CameraProfile p;
    p.entries[kExposure] = Manual(c.stored);
    ASSERT_TRUE(rig.Store().Save(rig.Key(0), p).ok);
    ASSERT_TRUE(rig.g->SetVideoDevice(0));
    // As sent, before the driver could clamp it.
    EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
                                      {V4L2_CID_EXPOSURE_ABSOLUTE, c.sent}}));
    EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_ABSOLUTE), c.sent);
  }
}

TEST(CameraProfiles, WhatTheCameraRefusesIsToldOnceAndTheRestApplies) {
  Rig rig;
  // Gain cannot be set; the white balance's automatic mode cannot be left,
  // so its value is refused too (one property, told once).
  rig.Find(0, V4L2_CID_GAIN).q.flags |= V4L2_CTRL_FLAG_READ_ONLY;
  CameraProfile p;
  p.entries[kBrightness] = Manual(90);
  p.entries[kGain] = Manual(40);
  p.entries[kWhiteBalance] = Manual(3000);
  p.entries[kExposure] = Manual(800);
  ASSERT_TRUE(rig.Store().Save(rig.Key(0), p).ok);
  // The mode stays automatic because it cannot be changed, so the manual value 3000 that follows
  // is refused as well: two failed sets for one row.
  rig.Find(0, V4L2_CID_AUTO_WHITE_BALANCE).q.flags |= V4L2_CTRL_FLAG_GRABBED;  // EBUSY on every set
  QSignalSpy errors(rig.g.get(), &VideoGrabber::ErrorOccurred);
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  // Both refused properties must come in a single signal, whose text is read from its first
  // argument.
  ASSERT_EQ(errors.count(), 1);
  const QString told = errors[0][0].toString();
  // Counting instead of just searching catches a property that is named twice.
  EXPECT_EQ(told.count(QStringLiteral("Усиление")), 1) << told.toStdString();
  EXPECT_EQ(told.count(QStringLiteral("Баланс белого")), 1) << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("Яркость"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("Экспозиция"))) << told.toStdString();
  EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 90);
  EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_ABSOLUTE), 800);
  // Gain keeps the value it started with, while brightness and exposure, which come before and
  // after it, went through.
  EXPECT_EQ(rig.Value(0, V4L2_CID_GAIN), 0);
}

TEST(CameraProfiles, TwoCamerasKeepTwoProfiles) {
  Rig rig(2);
  // The names are equal, so the keys must differ by something else, or the cameras would share one
  // profile.
  ASSERT_NE(rig.Key(0), rig.Key(1));
  CameraProfile a, b;
  a.entries[kBrightness] = Manual(10);
  a.entries[kFocus] = Manual(100);
  b.entries[kBrightness] = Manual(200);
  ASSERT_TRUE(rig.Store().Save(rig.Key(0), a).ok);
  ASSERT_TRUE(rig.Store().Save(rig.Key(1), b).ok);
  ASSERT_TRUE(rig.g->SetVideoDevice(1));
  // The second camera gets its own single entry and nothing from the profile of the first.
  EXPECT_EQ(rig.rec->Take(), (Sets{{V4L2_CID_BRIGHTNESS, 200}}));
  // Switches straight from one open camera to the other, without closing in between.
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  EXPECT_EQ(rig.rec->Take(),
            (Sets{{V4L2_CID_FOCUS_AUTO, 0}, {V4L2_CID_BRIGHTNESS, 10}, {V4L2_CID_FOCUS_ABSOLUTE, 100}}));
  EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 10);
  EXPECT_EQ(rig.Value(1, V4L2_CID_BRIGHTNESS), 200);
  EXPECT_EQ(rig.Value(0, V4L2_CID_FOCUS_ABSOLUTE), 100);
  // Manual focus was set for camera 0 only, so camera 1 must still be automatic.
  EXPECT_EQ(rig.Value(1, V4L2_CID_FOCUS_AUTO), 1);
}

TEST(CameraProfiles, ACameraWithoutAProfileGetsNothingAtOpen) {
  Rig rig(2);
  CameraProfile other;
  other.entries[kBrightness] = Manual(10);
  // A profile exists, but for the other camera, so the test also shows that it is not picked up by
  // mistake.
  ASSERT_TRUE(rig.Store().Save(rig.Key(1), other).ok);
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  EXPECT_EQ(rig.rec->Take(), Sets{});
  // 128 is the brightness the fake camera starts with.
  EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 128);
  EXPECT_FALSE(rig.g->HasCameraProfile());
}

TEST(CameraProfiles, TheStoreReadsBackWhatItWroteAndForgets) {
  const QString folder = immtest::freshProgramFolder();
  CameraProfileStore store(folder);
  // The key has slashes, spaces and colons in it, and it has to come back as one group name
  // despite them.
  const QString key = QStringLiteral("uvcvideo/USB Camera: Microscope/usb-0000:00:14.0-1");
  CameraProfile p;
  // A negative number must keep its sign through the text file.
  p.entries[kBrightness] = Manual(-5);
  p.entries[kExposure] = Automatic();
  // A manual 0 must stay different from an entry that was never set.
  p.entries[kFocus] = Manual(0);
  ASSERT_TRUE(store.Save(key, p).ok);
  // A longer key that merely begins with the stored one must not find it.
  EXPECT_FALSE(store.Load(key + "x").has_value());
  const std::optional<CameraProfile> back = store.Load(key);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, p);
  // One settings file, readable by a person.
  const QByteArray ini = immtest::readFileOrFail(base::AppSettings::PathIn(folder));
  EXPECT_TRUE(ini.contains("Brightness=-5")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("ExposureAuto=true")) << ini.toStdString();
  ASSERT_TRUE(store.Forget(key).ok);
  EXPECT_FALSE(store.Load(key).has_value());
  // Forgetting takes the group away too, so no empty heading is left in the file.
  EXPECT_TRUE(base::AppSettings(folder).ChildGroups(QStringLiteral("CameraProfiles")).isEmpty());
}

// The settings window over the grabber, as the program makes them.
struct WindowRig : Rig {
  // As a member of the derived struct the window is destroyed before the grabber, whose
  // CameraSettings it points to.
  std::unique_ptr<TfrmVideoQuality> w;
  WindowRig() {
    w = std::make_unique<TfrmVideoQuality>(nullptr, &g->CameraSettings(), folder);
    // The window hands the program folder on; a rig grabber without it
    // keeps nothing.
  }
  QString StpPath() const { return QDir(folder).filePath("Config/Capture.stp"); }
};

TEST(CameraProfiles, AProfileBeginsWithTheFirstChangedRowAndComesBackAtTheNextOpen) {
  WindowRig rig;
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  // Drops whatever the open sent, so the next Take() shows only what showing the window does,
  // which must be nothing.
  rig.rec->Take();
  rig.w->show();
  EXPECT_EQ(rig.rec->Take(), Sets{});
  EXPECT_FALSE(rig.g->HasCameraProfile());
  EXPECT_FALSE(QFile::exists(base::AppSettings::PathIn(rig.folder)));

  rig.w->tbrBrightness->setValue(77);
  // Has to come before the exposure value: the camera refuses 900 while exposure is automatic.
  QTest::mouseClick(rig.w->chkExposure, Qt::LeftButton);  // automatic off
  rig.w->tbrExposure->setValue(900);
  ASSERT_TRUE(rig.g->HasCameraProfile());
  rig.w->close();

  // The driver forgets (a re-plug, another program); the next open restores.
  ASSERT_TRUE(rig.g->SetVideoDevice(-1));
  rig.Find(0, V4L2_CID_BRIGHTNESS).value = 128;
  rig.Find(0, V4L2_CID_EXPOSURE_AUTO).value = V4L2_EXPOSURE_APERTURE_PRIORITY;
  // The fake's state is changed directly, not through a set, so the flag that goes with automatic
  // exposure is put back by hand.
  rig.Find(0, V4L2_CID_EXPOSURE_ABSOLUTE).q.flags |= V4L2_CTRL_FLAG_INACTIVE;
  rig.Find(0, V4L2_CID_EXPOSURE_ABSOLUTE).value = 250;
  rig.rec->Take();
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 77);
  EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_ABSOLUTE), 900);
  // Untouched rows were taken as they were: white balance and focus stay automatic.
  EXPECT_EQ(rig.Value(0, V4L2_CID_AUTO_WHITE_BALANCE), 1);
  EXPECT_EQ(rig.Value(0, V4L2_CID_FOCUS_AUTO), 1);
}

TEST(CameraProfiles, ADraggedBarIsRememberedOnceWhereItIsLetGo) {
  WindowRig rig;
  ASSERT_TRUE(rig.g->SetVideoDevice(0));
  rig.w->show();
  const QString ini = base::AppSettings::PathIn(rig.folder);
  // Stands for holding the handle with the mouse: value changes count as a drag until it is
  // released.
  rig.w->tbrContrast->setSliderDown(true);
  for (int v : {40, 50, 60, 70})
    rig.w->tbrContrast->setValue(v);
  EXPECT_EQ(rig.Value(0, V4L2_CID_CONTRAST), 70) << "the camera follows the drag";
  EXPECT_FALSE(QFile::exists(ini)) << "nothing written while dragging";
  rig.w->tbrContrast->setSliderDown(false);
  // Read through a separate store, so the value has really reached the settings file by the time
  // the bar is let go.
  const std::optional<CameraProfile> kept = rig.Store().Load(rig.Key(0));
  ASSERT_TRUE(kept.has_value());
  // Entry 1 is the contrast row. Of 40, 50, 60 and 70 only the last is kept.
  EXPECT_EQ(kept->entries[1], Manual(70));
}

TEST(CameraProfiles, ResetAllGivesTheDriverDefaultsAndForgetsTheProfileAfterTheQuestion) {
  // Both answers start from the same changed rows, each in a fresh rig.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    WindowRig rig;
    ASSERT_TRUE(rig.g->SetVideoDevice(0));
    rig.w->show();
    rig.w->tbrBrightness->setValue(30);
    QTest::mouseClick(rig.w->chkWhiteBalance, Qt::LeftButton);
    rig.w->tbrWhiteBalance->setValue(3500);
    QTest::mouseClick(rig.w->chkExposure, Qt::LeftButton);
    rig.w->tbrExposure->setValue(1200);
    ASSERT_TRUE(rig.g->HasCameraProfile());
    ASSERT_TRUE(rig.w->btnResetAll->isEnabled());
    QString asked;
    {
      // Must be set up before the click, because the question is modal and the click does not
      // return until it is answered. The block keeps answer alive for that time.
      auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
        asked = box->text();
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      QTest::mouseClick(rig.w->btnResetAll, Qt::LeftButton);
      ASSERT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("забыть"))) << asked.toStdString();
    // After "No" the changed values and the profile are all still there, and the checks for a
    // reset are skipped.
    if (!yes) {
      EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 30);
      EXPECT_EQ(rig.Value(0, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 3500);
      EXPECT_TRUE(rig.g->HasCameraProfile());
      continue;
    }
    EXPECT_EQ(rig.Value(0, V4L2_CID_BRIGHTNESS), 128);
    // This camera refuses a value once its mode is automatic, so a reset has to put 4600 back
    // while white balance is still manual and switch the mode on afterwards, the reverse of the
    // order at open.
    EXPECT_EQ(rig.Value(0, V4L2_CID_WHITE_BALANCE_TEMPERATURE), 4600);
    EXPECT_EQ(rig.Value(0, V4L2_CID_AUTO_WHITE_BALANCE), 1);
    EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_ABSOLUTE), 250);
    EXPECT_EQ(rig.Value(0, V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
    EXPECT_EQ(rig.Value(0, V4L2_CID_FOCUS_AUTO), 1);
    EXPECT_FALSE(rig.g->HasCameraProfile());
    // The rows show the defaults, and the next open sends nothing.
    EXPECT_EQ(rig.w->tbrBrightness->value(), 128);
    EXPECT_TRUE(rig.w->chkExposure->isChecked());
    ASSERT_TRUE(rig.g->SetVideoDevice(-1));
    rig.rec->Take();
    ASSERT_TRUE(rig.g->SetVideoDevice(0));
    // With the profile forgotten, even the default values are not sent again.
    EXPECT_EQ(rig.rec->Take(), Sets{});
  }
}

TEST(CameraProfiles, CaptureStpKeepsItsBytesWhenOnlyAMirrorChanges) {
  WindowRig pre;
  // A file with every reserved part filled, as another copy may have left it.
  QByteArray before(CapSave::kSize, '\0');
  for (int i = 2; i < before.size(); ++i)
    before[i] = char((i * 7 + 3) & 0xff);
  const QString path = pre.StpPath();
  // The first window goes before the file is written, so it cannot overwrite it, and the new
  // window below starts with the file in place.
  pre.w.reset();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(before), before.size());
  }
  pre.w = std::make_unique<TfrmVideoQuality>(nullptr, &pre.g->CameraSettings(), pre.folder);
  ASSERT_TRUE(pre.g->SetVideoDevice(0));
  pre.w->show();
  pre.w->tbrBrightness->setValue(99);  // a profile, which goes elsewhere
  ASSERT_TRUE(pre.g->HasCameraProfile());
  // Brightness belongs to the camera's profile, so this file must not change by a single byte.
  EXPECT_EQ(immtest::readFileOrFail(path), before);
  QTest::mouseClick(pre.w->FlipVert, Qt::LeftButton);
  QByteArray expected = before;
  // Byte 0 holds the vertical flip. It is the only byte the click may change, and the file is
  // already rewritten at the click.
  expected[0] = 1;
  EXPECT_EQ(immtest::readFileOrFail(path), expected);
  pre.w->close();
  // The size is given as a plain number, so a change of CapSave::kSize fails here too.
  EXPECT_EQ(immtest::readFileOrFail(path).size(), 1288);
  // Closing the window must leave the same bytes behind, whether or not it writes the file again.
  EXPECT_EQ(immtest::readFileOrFail(path), expected);
}

}  // namespace
