// The camera settings window clicked through a real X server (Xvfb) while
// the capture window is shown modally: QTest's clicks go past Qt's modal
// blocking, the window system's do not.
//   run by RunUnderX.sh: xvfb-run, QT_QPA_PLATFORM=xcb, xdotool

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <linux/videodev2.h>

#include <functional>
#include <memory>

#include "FakeV4l2Controls.h"
#include "FakeV4l2Device.h"
#include "KorvaneCameraControl.h"
#include "TestSupport.h"
#include "VideoGrabber.h"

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

TEST(CameraSettingsUnderX, OwnedByTheModalCaptureWindowItTakesTheUsersClicks) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  Camera cam;
  QDialog capture;  // in the capture window's place
  capture.setWindowTitle(QStringLiteral("Захват"));
  capture.resize(300, 200);
  capture.move(20, 20);
  auto *w = new TfrmVideoQuality(&capture, &cam.g->CameraSettings(), cam.folder);
  WhileModal(capture, [&] {
    Place(w, 500, 100);
    ASSERT_TRUE(w->chkWhiteBalance->isChecked());
    cam.rec->Take();
    ASSERT_TRUE(ClickThroughX(w->chkWhiteBalance));
    EXPECT_FALSE(w->chkWhiteBalance->isChecked());
    EXPECT_EQ(cam.rec->Take(), (Sets{{V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                     {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600}}));
    ASSERT_TRUE(ClickThroughX(w->FlipVert));
    EXPECT_TRUE(cam.g->VideoProcessing_FlipVertical());
  });
  EXPECT_EQ(immtest::readFileOrFail(QDir(cam.folder).filePath("Config/Capture.stp")).left(1),
            QByteArray(1, '\1'));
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
