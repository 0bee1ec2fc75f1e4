// The camera settings window clicked through a real X server (Xvfb) while
// the capture window is shown modally: QTest's clicks go past Qt's modal
// blocking, the window system's do not.
//   run by RunUnderX.sh: xvfb-run, QT_QPA_PLATFORM=xcb, xdotool

#include <QApplication>
#include <QCheckBox>
#include <QToolButton>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <linux/videodev2.h>

#include <functional>
#include <memory>

#include "CameraSettingsLayout.h"
#include "support/FakeV4l2Controls.h"
#include "support/FakeV4l2Device.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "support/FakePlatform.h"
#include "acquire/video/Cupture.h"
#include "shell/MainWind.h"
#include "support/TestSupport.h"
#include "shell/WindowOrder.h"
#include "acquire/video/VideoGrabber.h"

namespace {

using Sets = fakev4l2::ControlSetRecorder::Sets;

// A click of the left button at the middle of `w`, as the user's mouse
// gives it: through the X server.
bool ClickThroughX(QWidget *w) {
  const QPoint at = w->mapToGlobal(w->rect().center());
  const int rc = QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"),
                                    QStringLiteral("1")});
  // Let the press and release arrive.
  QTest::qWait(300);
  return rc == 0;
}

// Shows `modal` with exec() and runs `whileShown` inside its event loop.
void WhileModal(QDialog &modal, const std::function<void()> &whileShown) {
  QTimer::singleShot(0, &modal, [&] {
    whileShown();
    modal.reject();
  });
  // The rescue: a test that went wrong must not hang.
  QTimer::singleShot(20000, &modal, [&] { modal.reject(); });
  modal.exec();
}

struct Camera {
  fakev4l2::Device dev;
  std::unique_ptr<fakev4l2::ControlSetRecorder> rec;
  std::unique_ptr<VideoGrabber> g;
  QString folder = immtest::freshProgramFolder();
  Camera() {
    fakev4l2::AddUsbCameraWithControls(dev);
    rec = std::make_unique<fakev4l2::ControlSetRecorder>(dev.Calls());
    g = std::make_unique<VideoGrabber>(rec->Calls());
    g->RefreshDevices();
    EXPECT_TRUE(g->SetVideoDevice(0));
  }
};

void Place(QWidget *w, int x, int y) {
  w->move(x, y);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
}

// The program's own windows: the main window's video button shows the
// capture window modally; its «Конфигурация драйвера» opens the settings.
TEST(CameraSettingsUnderX, OpenedFromTheModalCaptureWindowItTakesTheUsersClicks) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  fakev4l2::Device dev;
  fakev4l2::AddUsbCameraWithControls(dev);
  fakev4l2::ControlSetRecorder rec(dev.Calls());
  const QString home = immtest::freshProgramFolder();
  FakePlatform platform;
  PlatformBundle bundle = platform.Bundle();
  bundle.VideoCalls = &rec.Calls();
  CreateWindows(bundle);
  MainForm->resize(800, 600);
  MainForm->show();

  bool ran = false, closedWithIt = false;
  QTimer::singleShot(0, MainForm, [&] {
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == CupMaster; }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(CupMaster));
    ASSERT_TRUE(ClickThroughX(CupMaster->DeviceBtn));
    ASSERT_TRUE(QTest::qWaitFor([] { return frmVideoQuality->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmVideoQuality));
    EXPECT_EQ(frmVideoQuality->parentWidget(), CupMaster);
    // The fonts of a real X session, not the offscreen ones.
    ExpectRowsFitTheirTexts(*frmVideoQuality);
    ASSERT_TRUE(frmVideoQuality->chkWhiteBalance->isChecked());
    rec.Take();
    ASSERT_TRUE(ClickThroughX(frmVideoQuality->chkWhiteBalance));
    EXPECT_FALSE(frmVideoQuality->chkWhiteBalance->isChecked());
    EXPECT_EQ(rec.Take(), (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600}}));
    ASSERT_TRUE(ClickThroughX(frmVideoQuality->FlipVert));
    EXPECT_TRUE(CupMaster->Video->VideoProcessing_FlipVertical());
    ran = true;
    CupMaster->reject();
    closedWithIt = !frmVideoQuality->isVisible();
  });
  QTimer::singleShot(20000, MainForm, [] {
    if (CupMaster->isVisible())
      CupMaster->reject();
  });
  MainForm->VideoButtonClick();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(closedWithIt) << "the settings window outlived the capture window";
  EXPECT_EQ(immtest::readFileOrFail(QDir(home).filePath("Config/Capture.stp")).left(2),
            QByteArray("\1\0", 2));
  DestroyWindows();
}

// The same window owned by another window is blocked by the modal one: the
// click reaches nothing. This is what the test above guards against.
TEST(CameraSettingsUnderX, OwnedByAnotherWindowItIsBlockedByTheModalOne) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  Camera cam;
  QWidget main;
  main.resize(200, 100);
  Place(&main, 20, 400);
  QDialog capture(&main);
  capture.resize(300, 200);
  capture.move(20, 20);
  auto *w = new TfrmVideoQuality(&main, &cam.g->CameraSettings(), cam.folder);
  WhileModal(capture, [&] {
    Place(w, 500, 100);
    cam.rec->Take();
    ASSERT_TRUE(ClickThroughX(w->chkWhiteBalance));
    EXPECT_TRUE(w->chkWhiteBalance->isChecked());
    EXPECT_EQ(cam.rec->Take(), Sets{});
  });
}

}  // namespace
