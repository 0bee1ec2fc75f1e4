// The keyboard shortcuts, the mouse wheel and the touchpad pinch on the main
// window, and the zoom arithmetic behind them.
#include <QFileDialog>
#include <QListWidget>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

#include "measure/MensurLogWind.h"
#include "ShellFixture.h"
#include "workspace/ZoomSteps.h"

namespace {

TEST(ZoomSteps, WheelNotches) {
  const struct { float zoom; int notches; float expected; } cases[] = {
      {0.125f, 1, 0.25f},  {0.125f, -1, 0.125f},  // never below the smallest
      {0.25f, 1, 0.375f},  {0.25f, -1, 0.125f},   // at least one step
      {1.0f, 1, 1.25f},    {1.0f, -1, 0.75f},     // 8 steps / 1.25 = 6.4 -> 6
      {2.0f, 1, 2.5f},     {16.0f, 1, 20.0f},     // 128 x 1.25 = 160 steps
      {1.0f, 3, 2.0f},     {2.0f, -3, 1.0f},      // 8, 10, 13, 16 steps and back 16, 13, 10, 8
      {64.0f, 1, 64.0f},   {56.0f, 1, 64.0f},     // the wheel's limit
      {80.0f, 1, 80.0f},   {80.0f, -1, 64.0f},    // beyond it by the buttons
      {1.0f, 0, 1.0f},
  };
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(zoomsteps::WheelZoom(c.zoom, c.notches), c.expected) << c.zoom << " by " << c.notches;
}

TEST(ZoomSteps, FitIntoTheView) {
  const struct { QSize picture, view; float expected; } cases[] = {
      {{1600, 1200}, {800, 600}, 0.5f},   {{1600, 1200}, {799, 600}, 0.375f},
      {{400, 300}, {401, 301}, 1.0f},     {{100, 100}, {1000, 700}, 7.0f},
      {{10000, 10}, {500, 500}, 0.125f},  // too wide even at the smallest zoom
      {{333, 333}, {1000, 1000}, 3.0f},   // 3.125 x 333 = 1040
      {{0, 0}, {500, 500}, 0.125f},
  };
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(zoomsteps::FitZoom(c.picture, c.view), c.expected) << c.picture.width() << "x" << c.view.width();
}

class KeysWheelTest : public MainWindowTest {
 protected:
  void openPhoto(int w = 1600, int h = 1200) {
    createWindow(QSize(1200, 800));
    MainForm->AddImageFile(makeImage(QStringLiteral("photo.jpg"), w, h));
    QApplication::processEvents();
  }
  static QWidget *viewport() { return MainForm->ImageBox->viewport(); }
  static QScrollBar *hs() { return MainForm->ImageBox->horizontalScrollBar(); }
  static QScrollBar *vs() { return MainForm->ImageBox->verticalScrollBar(); }

  // A wheel turned over the picture at `at` (viewport coordinates).
  static void wheel(QPoint at, int delta, Qt::KeyboardModifiers mods) {
    const QPoint onImage = MainForm->WorkImage->mapFrom(viewport(), at);
    QWheelEvent e(QPointF(onImage), QPointF(MainForm->WorkImage->mapToGlobal(onImage)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(MainForm->WorkImage, &e);
  }
  // The picture's point (in picture pixels) under `at`.
  static QPointF pictureAt(QPoint at) {
    return QPointF(MainForm->WorkImage->mapFrom(viewport(), at)) / double(MainForm->Zoom);
  }
};

TEST_F(KeysWheelTest, CtrlWheelKeepsThePointUnderThePointer) {
  openPhoto();
  const QSize view = viewport()->size();
  struct Case {
    float zoom;
    QPoint at;
    bool toEnd;  // scrolled to the far end first
    int notches;
  };
  const Case cases[] = {
      {1.0f, {view.width() / 2, view.height() / 2}, false, 1},
      {1.0f, {view.width() / 3, view.height() / 4}, false, -1},
      {2.5f, {137, 91}, false, 2},
      {2.5f, {view.width() / 2 + 50, view.height() / 2 - 70}, false, -1},
      // Near the edges: zooming in at a corner of a view scrolled to that end.
      {1.0f, {3, 3}, false, 1},
      {1.5f, {view.width() - 3, view.height() - 3}, true, 1},
  };
  for (const Case &c : cases) {
    MainForm->DiopNormalActionExecute();
    while (MainForm->Zoom < c.zoom) MainForm->DiopPlusActionExecute();
    if (c.toEnd) {
      hs()->setValue(hs()->maximum());
      vs()->setValue(vs()->maximum());
    } else {
      hs()->setValue(hs()->maximum() / 3);
      vs()->setValue(vs()->maximum() / 3);
    }
    if (c.at == QPoint(3, 3)) {
      hs()->setValue(0);
      vs()->setValue(0);
    }
    const QPointF before = pictureAt(c.at);
    const float expected = zoomsteps::WheelZoom(MainForm->Zoom, c.notches);
    wheel(c.at, 120 * c.notches, Qt::ControlModifier);
    ASSERT_FLOAT_EQ(MainForm->Zoom, expected) << c.zoom;
    const QPointF after = pictureAt(c.at);
    // Within a display pixel.
    EXPECT_LE(std::abs(after.x() - before.x()) * MainForm->Zoom, 1.0) << c.zoom << " at " << c.at.x();
    EXPECT_LE(std::abs(after.y() - before.y()) * MainForm->Zoom, 1.0) << c.zoom << " at " << c.at.y();
  }

  // Zooming out at the far corner cannot keep the point: the picture's edge
  // stays at the view's edge instead.
  hs()->setValue(hs()->maximum());
  vs()->setValue(vs()->maximum());
  wheel({view.width() - 3, view.height() - 3}, -120, Qt::ControlModifier);
  EXPECT_EQ(hs()->value(), hs()->maximum());
  EXPECT_EQ(vs()->value(), vs()->maximum());
}

TEST_F(KeysWheelTest, NotchesAtTheSmallZoomsAndTouchpadDeltas) {
  openPhoto(400, 300);
  const QPoint at(100, 100);
  while (MainForm->Zoom > 0.125f) MainForm->DiopMinusActionExecute();
  wheel(at, -120, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.125f);
  wheel(at, 120, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.25f);
  wheel(at, 120, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.375f);
  MainForm->DiopMinusActionExecute();
  wheel(at, -120, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.125f);
  // A touchpad's small deltas count once they make a notch.
  MainForm->DiopNormalActionExecute();
  for (int i = 0; i < 3; ++i) wheel(at, 30, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.0f);
  wheel(at, 30, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.25f);
}

TEST_F(KeysWheelTest, WheelScrollsShiftWheelScrollsAcrossPinchZooms) {
  openPhoto();
  hs()->setValue(200);
  vs()->setValue(200);
  wheel({300, 300}, -120, Qt::NoModifier);
  EXPECT_GT(vs()->value(), 200);
  EXPECT_EQ(hs()->value(), 200);
  const int down = vs()->value();
  wheel({300, 300}, -120, Qt::ShiftModifier);
  EXPECT_GT(hs()->value(), 200);
  EXPECT_EQ(vs()->value(), down);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.0f);

  // A pinch: every 25 % of spread is one notch, about the fingers' point.
  auto pinch = [](double value) {
    const QPointF at(250, 250);
    QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                          MainForm->WorkImage->mapToGlobal(at), value, QPointF());
    QApplication::sendEvent(MainForm->WorkImage, &e);
  };
  pinch(0.1);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.0f);
  pinch(0.15);  // 1.1 x 1.15 = 1.265
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.25f);
  pinch(-0.25);  // 1.012 x 0.75 = 0.759: one notch out
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.0f);
  pinch(-0.25);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.75f);
}

TEST_F(KeysWheelTest, EveryShortcutReachesItsCommand) {
  openPhoto(400, 300);
  QApplication::setActiveWindow(MainForm);
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
  auto key = [](int k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    // Without a window manager nothing gives the main window back its
    // activation when a dialog or the log window closes.
    QApplication::setActiveWindow(MainForm);
    QTest::keyClick(MainForm, Qt::Key(k), mods);
  };
  // Zoom: Ctrl++ and Ctrl+= in, Ctrl+- out, Ctrl+0 back, Ctrl+9 fit.
  key(Qt::Key_Plus);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.125f);
  key(Qt::Key_Equal);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.25f);
  key(Qt::Key_Minus);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.125f);
  key(Qt::Key_0);
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.0f);
  key(Qt::Key_9);
  const QSize box = MainForm->ImageBox->contentsRect().size();
  EXPECT_FLOAT_EQ(MainForm->Zoom, zoomsteps::FitZoom({400, 300}, box));
  EXPECT_GT(MainForm->Zoom, 1.0f);
  EXPECT_LE(MainForm->WorkImage->width(), MainForm->ImageBox->viewport()->width());
  EXPECT_LE(MainForm->WorkImage->height(), MainForm->ImageBox->viewport()->height());
  EXPECT_FALSE(MainForm->ImageBox->verticalScrollBar()->isVisible());

  // Windows that the commands open.
  struct Dialog {
    int key;
    Qt::KeyboardModifiers mods;
    std::function<bool(QWidget *)> is;
  };
  const Dialog dialogs[] = {
      {Qt::Key_O, Qt::ControlModifier, [](QWidget *w) { return w->objectName() == u"OpenImagesDialog"; }},
      {Qt::Key_S, Qt::ControlModifier, [](QWidget *w) { return w->objectName() == u"SaveImageDialog"; }},
      {Qt::Key_P, Qt::ControlModifier, [](QWidget *w) { return qobject_cast<TPrePrint *>(w) != nullptr; }},
      {Qt::Key_F1, Qt::NoModifier, [](QWidget *w) { return qobject_cast<TAboutMensur *>(w) != nullptr; }},
  };
  for (const Dialog &d : dialogs) {
    auto answered = immtest::answerModalWidget(d.is, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    key(d.key, d.mods);
    EXPECT_TRUE(*answered) << QKeySequence(d.key | d.mods).toString().toStdString();
  }

  key(Qt::Key_L);
  EXPECT_TRUE(MensurLogForm->isVisible());
  MensurLogForm->hide();
  key(Qt::Key_W);
  EXPECT_EQ(MainForm->WorkImageList->count(), 0);
  // With no picture the picture's commands do nothing.
  EXPECT_TRUE(immtest::noModalWhile([&] {
    key(Qt::Key_S);
    key(Qt::Key_P);
  }));
  key(Qt::Key_Plus);
  EXPECT_FLOAT_EQ(MainForm->Zoom, zoomsteps::FitZoom({400, 300}, box));
}

}  // namespace
