// The whole program as a native Wayland client of Weston, with the fake
// camera: the main window, the capture window, the camera settings, every
// fixed-size window the user can open, each maximized through Weston's own
// key binding (Super+Shift+M on the focused window), then the exit question.
// A compositor ends a client whose fixed window does not meet a maximized
// configure; that shows here as the program's end with a protocol error,
// which RunUnderWeston.sh reports from the protocol log.
//   run by RunUnderWeston.sh: Weston's X11 back-end in Xvfb, QT_QPA_PLATFORM=wayland

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <vector>

#include "about/AboutMensurDialog.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "base/WindowSystem.h"
#include "base/WindowTitleBar.h"
#include "measure/MensurRezWind.h"
#include "scales/CalRezData.h"
#include "scales/KalkDlg.h"
#include "scales/MSTDLG.h"
#include "scales/MastabDialog.h"
#include "shell/MainWind.h"
#include "shell/PRERPINTDLG.h"
#include "workspace/LoadImWin.h"
#include "shell/WindowOrder.h"
#include "support/FakePlatform.h"
#include "support/FakeV4l2Controls.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"

namespace {

// Counts the maximized states a window passes through, and every change of
// its state.
class StateLog : public QObject {
 public:
  int maximized = 0;
  int changes = 0;
  explicit StateLog(QWidget *w) : w_(w) { w->installEventFilter(this); }
  ~StateLog() override {
    if (w_) w_->removeEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() != QEvent::WindowStateChange) return false;
    ++changes;
    if (w_->windowState() & Qt::WindowMaximized) ++maximized;
    return false;
  }

 private:
  QPointer<QWidget> w_;
};

// Super+Shift+M until `done`: Weston toggles the state it has from the
// surface's last commit, so a key that comes before the window has drawn
// its previous state (a slow frame at 200 % on a loaded machine) changes
// nothing and sends no configure. A key Weston took answers within
// milliseconds; one that changed nothing is pressed again.
bool PressMaximizeKeyUntil(const std::function<bool()> &done) {
  for (int press = 0; press < 4; ++press) {
    if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+shift+m")}) != 0)
      return false;
    if (QTest::qWaitFor(done, 2500)) return true;
  }
  return false;
}

// Super+Shift+M through the X server Weston reads its keyboard from, once
// Weston has given `w` the keyboard focus.
void MaximizeThroughWeston(QWidget *w, const char *what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  ASSERT_TRUE(QTest::qWaitFor([w] { return QGuiApplication::focusWindow() == w->windowHandle(); }, 5000))
      << "Weston did not give the window the keyboard focus";
  // The compositor's first configures (a window shown maximized gets its
  // maximized one after the focus) are through before the key comes.
  QTest::qWait(400);
  StateLog log(w);
  const QSize before = w->size();
  const bool wasMaximized = w->windowState() & Qt::WindowMaximized;
  if (wasMaximized) {
    // The binding toggles: a maximized window comes back to normal.
    EXPECT_TRUE(PressMaximizeKeyUntil([&] { return log.changes > 0 && !(w->windowState() & Qt::WindowMaximized); }))
        << "the key binding did not reach the window";
    QTest::qWait(300);
    return;
  }
  // The key binding reached the window: it was maximized, at least for a
  // moment, at the size the compositor gave.
  EXPECT_TRUE(PressMaximizeKeyUntil([&] { return log.maximized > 0; })) << "no maximize reached the window";
  // Whatever the window does now is drawn at the compositor's size.
  w->update();
  QTest::qWait(300);
  if (base::IsGuardedFixedWindow(w)) {
    // The binding again: the fixed window is back at its own size.
    EXPECT_TRUE(PressMaximizeKeyUntil([&] { return !(w->windowState() & Qt::WindowMaximized); }))
        << "the fixed window stayed maximized";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == before; }, 5000))
        << "the fixed window stayed at " << w->width() << "x" << w->height();
  }
  // Whatever the window does next is drawn at its new size.
  w->update();
  QTest::qWait(300);
}

// What Weston shows, for a developer's look (IMM_WAYLAND_SHOTS names a
// folder): the X screen Weston draws its output into.
void ShootScreen(const char *what) {
  const QString folder = qEnvironmentVariable("IMM_WAYLAND_SHOTS");
  if (folder.isEmpty()) return;
  static int n = 0;
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                QStringLiteral("%1/%2 %3.png").arg(folder).arg(++n, 2, 10, QLatin1Char('0')).arg(QLatin1String(what))});
}

// Weston offers no frames of its own, so Qt would frame the window with
// minimize and maximize buttons; the program's own title bar offers the
// close button where a dialog asks for one and no other, and Qt draws no
// frame.
base::WindowTitleBar *ExpectOwnTitleBar(QWidget *w, bool close = true) {
  base::WindowTitleBar *bar = base::WindowTitleBar::Of(w);
  EXPECT_NE(bar, nullptr) << "Qt's own frame, with the buttons it offers every window";
  if (!bar) return nullptr;
  EXPECT_EQ(bar->closeButton() != nullptr, close);
  EXPECT_EQ(bar->minimizeButton(), nullptr);
  EXPECT_EQ(bar->maximizeButton(), nullptr);
  EXPECT_EQ(w->windowHandle()->frameMargins(), QMargins());
  EXPECT_TRUE(bar->isVisible());
  return bar;
}

// Shows `d` as the user's command does (window-modal over the main window),
// maximizes it, and closes it with its title bar's close button.
void MaximizeDialog(QDialog *d, const char *what, bool closeButton) {
  SCOPED_TRACE(what);
  d->open();
  MaximizeThroughWeston(d, what);
  EXPECT_TRUE(base::IsGuardedFixedWindow(d)) << "the guard did not take the fixed window";
  ShootScreen(what);
  if (base::WindowTitleBar *bar = ExpectOwnTitleBar(d, closeButton); bar && bar->closeButton()) {
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([d] { return !d->isVisible(); }, 5000)) << "the close button left the window open";
  }
  if (d->isVisible()) d->reject();
  QTest::qWait(100);
}

TEST(WaylandSession, EveryFixedWindowMaximizedAndTheProgramEndsAsTheUserAsks) {
  if (!base::OnWayland()) GTEST_SKIP() << "needs a Wayland session (RunUnderWeston.sh)";
  fakev4l2::Device dev;
  fakev4l2::AddUsbCameraWithControls(dev);
  fakev4l2::ControlSetRecorder rec(dev.Calls());
  const QString home = immtest::freshProgramFolder();
  base::InstallWaylandWindowGuard(*qApp);
  FakePlatform platform;
  PlatformBundle bundle = platform.Bundle();
  bundle.VideoCalls = &rec.Calls();
  CreateWindows(bundle);
  MainForm->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
  // The screen's density reached the windows: the compositor's output scale
  // times Qt's own factor.
  const double ratio = qEnvironmentVariable("IMM_OUTPUT_SCALE", QStringLiteral("1")).toDouble() *
                       qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
  EXPECT_DOUBLE_EQ(MainForm->devicePixelRatioF(), ratio);
  EXPECT_DOUBLE_EQ(MainForm->LineButton->grab().devicePixelRatio(), ratio);

  bool captured = false, dialogs = false, asked = false;
  // The capture window is modal: the tour goes on from inside its loop.
  QTimer::singleShot(0, MainForm, [&] {
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == CupMaster; }, 5000));
    MaximizeThroughWeston(CupMaster, "the capture window");
    CupMaster->DeviceBtn->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmVideoQuality->isVisible(); }, 5000));
    MaximizeThroughWeston(frmVideoQuality, "the camera settings");
    EXPECT_TRUE(base::IsGuardedFixedWindow(frmVideoQuality));
    ExpectOwnTitleBar(frmVideoQuality);
    ShootScreen("the camera settings");
    // Working both windows after the maximize: new frames of each surface.
    frmVideoQuality->chkWhiteBalance->click();
    CupMaster->update();
    QTest::qWait(500);
    captured = frmVideoQuality->isVisible();
    CupMaster->reject();
  });
  QTimer::singleShot(30000, MainForm, [] {
    if (CupMaster->isVisible()) CupMaster->reject();
  });
  MainForm->VideoButtonClick();
  EXPECT_TRUE(captured);

  QTimer::singleShot(0, MainForm, [&] {
    // The scale entry and the calculator ask for a title without buttons.
    struct Fixed {
      QDialog *d;
      const char *what;
      bool closeButton;
    };
    const Fixed fixed[] = {
        {MstDialog, "the scale entry", false},          {KalkMastDialog, "the scale calculator", false},
        {MastForm, "the scale list", true},              {CalibrStatForm, "the calibration data", true},
        {AboutMensur, "the about box", true},            {MensurRezForm, "the measurement results", true},
        {PrePrint, "the print preparation", true}};
    for (const Fixed &f : fixed) MaximizeDialog(f.d, f.what, f.closeButton);
    // The loading form over the main window, twice: a popup is placed
    // anew at each showing.
    for (int i = 0; i < 2; ++i) {
      LoadImageForm->showCentredOn(MainForm);
      EXPECT_TRUE(QTest::qWaitForWindowExposed(LoadImageForm));
      QTest::qWait(300);
      ShootScreen("the loading form");
      LoadImageForm->hide();
      QTest::qWait(100);
    }
    dialogs = true;
  });
  QTest::qWait(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs; }, 120000));

  // The exit question, maximized too, then answered «Да».
  auto answer = immtest::answerModal<QMessageBox>(
      [&](QMessageBox *box) {
        MaximizeThroughWeston(box, "the exit question");
        EXPECT_TRUE(base::IsGuardedFixedWindow(box));
        ExpectOwnTitleBar(box);
        ShootScreen("the exit question");
        asked = true;
        box->button(QMessageBox::Yes)->click();
      },
      20000);
  QTimer::singleShot(0, MainForm, [] { MainForm->close(); });
  // The program's own loop, as main() runs it: it ends with the last window.
  const int rc = QApplication::exec();
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(*answer);
  EXPECT_TRUE(asked);
  DestroyWindows();
  EXPECT_TRUE(QFileInfo::exists(QDir(home).filePath(QStringLiteral("Mast.dat"))))
      << "the scales were not written at exit";
}

}  // namespace
