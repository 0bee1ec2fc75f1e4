// The main window: keyboard shortcuts, the mouse wheel and the touchpad pinch.
#include "shell/MainWind.h"

#include <QAction>
#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

#include "workspace/ImageControl.h"
#include "workspace/ZoomSteps.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindKeys)
};

}  // namespace

namespace {

constexpr int kNotch = 120;  // angle delta of one wheel notch
constexpr double kPinchNotch = 1.25;

}  // namespace

void TMainForm::InstallKeysAndWheel() {
  // Each key clicks its button, which does nothing while it is disabled; the
  // buttons' hints stay as they are.
  const std::pair<QToolButton *, QKeySequence> keys[] = {
      {OpenButton, QKeySequence(Qt::CTRL | Qt::Key_O)},   {SaveAsButton, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {PrintButton, QKeySequence(Qt::CTRL | Qt::Key_P)},  {ClosePicButton, QKeySequence(Qt::CTRL | Qt::Key_W)},
      {LogButton, QKeySequence(Qt::CTRL | Qt::Key_L)},    {ToolButton8, QKeySequence(Qt::Key_F1)},
  };
  for (const auto &[button, sequence] : keys) {
    auto *action = new QAction(button->toolTip(), this);
    action->setObjectName(button->objectName() + QStringLiteral("Key"));
    action->setShortcut(sequence);
    addAction(action);
    connect(action, &QAction::triggered, button, &QToolButton::click);
  }
  // Ctrl+= is Ctrl++ without Shift on most layouts.
  DiopPlusAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});

  FitAction = new QAction(Texts::tr("Вписать изображение в окно"), this);
  FitAction->setObjectName(QStringLiteral("FitAction"));
  FitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_9));
  FitAction->setEnabled(DiopNormalAction->isEnabled());
  addAction(FitAction);
  connect(DiopNormalAction, &QAction::enabledChanged, FitAction, &QAction::setEnabled);
  connect(FitAction, &QAction::triggered, this, &TMainForm::FitActionExecute);

  ImageBox->viewport()->installEventFilter(this);
  WorkImage->installEventFilter(this);
}

void TMainForm::FitActionExecute() {
  if (WorkBitmap.isNull()) return;
  // The whole box, as it is without scroll bars.
  Zoom = zoomsteps::FitZoom(WorkBitmap.size(), ImageBox->contentsRect().size());
  RedisplayImage(true);
}

void TMainForm::ZoomAtPoint(float zoom, QPoint atViewport) {
  if (zoom == Zoom || WorkBitmap.isNull()) return;
  // The picture's point under the pointer, in picture pixels, before.
  const QPointF onPicture = QPointF(WorkImage->mapFrom(ImageBox->viewport(), atViewport)) / double(Zoom);
  Zoom = zoom;
  RedisplayImage(true);
  QScrollBar *hs = ImageBox->horizontalScrollBar(), *vs = ImageBox->verticalScrollBar();
  // Scrolled so that it is under the pointer again; a picture smaller than the
  // view stays centred, and the scroll limits hold at the edges.
  if (WorkImage->width() > ImageBox->viewport()->width())
    hs->setValue(int(std::lround(onPicture.x() * Zoom - atViewport.x())));
  if (WorkImage->height() > ImageBox->viewport()->height())
    vs->setValue(int(std::lround(onPicture.y() * Zoom - atViewport.y())));
}

void TMainForm::ZoomByNotches(int notches, QPoint atViewport) {
  if (notches == 0 || !DiopPlusAction->isEnabled()) return;
  ZoomAtPoint(zoomsteps::WheelZoom(Zoom, notches), atViewport);
}

bool TMainForm::ImageBoxEvent(QObject *watched, QEvent *event) {
  auto *from = qobject_cast<QWidget *>(watched);
  if (event->type() == QEvent::Wheel && (watched == ImageBox->viewport() || watched == WorkImage)) {
    auto *e = static_cast<QWheelEvent *>(event);
    const QPoint at = from->mapTo(ImageBox->viewport(), e->position().toPoint());
    if (e->modifiers() & Qt::ControlModifier) {
      // Touchpads send small deltas: whole notches are taken as they add up.
      wheelRemainder_ += e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
      const int notches = wheelRemainder_ / kNotch;
      wheelRemainder_ -= notches * kNotch;
      ZoomByNotches(notches, at);
      e->accept();
      return true;
    }
    // Up and down, or with Shift across: the same wheel handed to that scroll
    // bar without the modifier (a scroll bar takes Shift for page steps).
    const bool across = e->modifiers() & Qt::ShiftModifier;
    QScrollBar *bar = across ? ImageBox->horizontalScrollBar() : ImageBox->verticalScrollBar();
    QWheelEvent plain(e->position(), e->globalPosition(), across ? e->pixelDelta().transposed() : e->pixelDelta(),
                      across ? e->angleDelta().transposed() : e->angleDelta(), e->buttons(), Qt::NoModifier,
                      e->phase(), e->inverted());
    QCoreApplication::sendEvent(bar, &plain);
    e->accept();
    return true;
  }
  if (event->type() == QEvent::NativeGesture && (watched == ImageBox->viewport() || watched == WorkImage)) {
    auto *e = static_cast<QNativeGestureEvent *>(event);
    if (e->gestureType() != Qt::ZoomNativeGesture) return false;
    pinchScale_ *= 1.0 + e->value();
    int notches = 0;
    while (pinchScale_ >= kPinchNotch) {
      pinchScale_ /= kPinchNotch;
      ++notches;
    }
    while (pinchScale_ <= 1.0 / kPinchNotch) {
      pinchScale_ *= kPinchNotch;
      --notches;
    }
    ZoomByNotches(notches, from->mapTo(ImageBox->viewport(), e->position().toPoint()));
    // Taken here: not handed on to the parent as well.
    e->accept();
    return true;
  }
  return false;
}
