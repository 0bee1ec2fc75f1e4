/*
 * Shows the newest frame of a capture source, scaled to the widget, with overlays painted on top.
 * The source's FrameArrived leads to TakeFrame, which stores the frame, fits the widget through
 * AutoSize when the frame size changes and asks for a repaint. paintEvent then draws either the
 * message or the frame, followed by the frame overlay, the shapes and the display overlay.
 */
#include "acquire/video/VideoView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

#include "acquire/source/CaptureSource.h"

TShape::TShape(QWidget *parent) : QWidget(parent), PenColor(Qt::red), BrushColor(Qt::red) {}

void TShape::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), BrushColor);
  p.setPen(PenColor);
  // The outline reaches one pixel past its rectangle on the right and at the bottom, hence the
  // smaller one.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TShape::mousePressEvent(QMouseEvent *e) {
  if (OnMouseDown)
    OnMouseDown(e);
}

TVideoView::TVideoView(QWidget *parent) : QWidget(parent) {
  // Qt no longer clears the background, so paintEvent must cover the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(320, 240);
}

void TVideoView::SetGrabber(CaptureSource *grabber) {
  // Without this a replaced source would go on triggering TakeFrame.
  if (grabber_)
    disconnect(grabber_, nullptr, this, nullptr);
  grabber_ = grabber;
  if (grabber_)
    connect(grabber_, &CaptureSource::FrameArrived, this, &TVideoView::TakeFrame);
}

void TVideoView::TakeFrame() {
  if (!grabber_)
    return;
  const QImage f = grabber_->LatestFrame();
  if (f.isNull())
    return;
  ++arrived_;
  // A held view that has no picture yet still takes its first one.
  if (held_ && !frame_.isNull())
    return;
  const bool resized = f.size() != frame_.size();
  frame_ = f;
  ++shown_;
  if (resized)
    AutoSize();
  update();
}

QSize TVideoView::FrameSize() const {
  if (!frame_.isNull())
    return frame_.size();
  if (grabber_ && grabber_->FrameSize().isValid() && !grabber_->FrameSize().isEmpty())
    return grabber_->FrameSize();
  return QSize(640, 480);
}

void TVideoView::AutoSize() {
  const QSize f = FrameSize();
  // Fractions are cut off: 640 x 480 at 33 % gives 211 x 158.
  const QSize s(int(std::trunc(f.width() * zoom_ / 100.0)), int(std::trunc(f.height() * zoom_ / 100.0)));
  if (s != size()) {
    resize(s);
    emit Resized();
  }
}

void TVideoView::SetPreviewZoomSize(int percent) {
  zoom_ = percent > 0 ? percent : 100;
  AutoSize();
  update();
}

void TVideoView::SetShapeOverlayEnabled(bool on) {
  shapesOn_ = on;
  update();
}

void TVideoView::ShapeOverlayList(TShape *shape, bool add) {
  // Removing first keeps a shape from being listed twice; one added again moves to the end and is
  // painted last.
  shapes_.removeAll(shape);
  if (add) {
    shapes_.append(shape);
    shape->hide();
  }
  update();
}

void TVideoView::SetMessage(const QString &text) {
  message_ = text;
  update();
}

void TVideoView::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  if (frame_.isNull() || !message_.isEmpty()) {
    p.fillRect(rect(), Qt::black);
    if (!message_.isEmpty()) {
      p.setPen(Qt::white);
      QFont f = font();
      f.setPointSize(14);
      p.setFont(f);
      p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
    }
    return;
  }
  p.setClipRegion(e->region());
  // Frame pixels onto the widget at the preview scale.
  const double sx = double(width()) / frame_.width(), sy = double(height()) / frame_.height();
  // No smoothing: at 200 % and 400 % each frame pixel stays a square block,
  // which is what one focuses on.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(rect(), frame_);
  // From here on coordinates are frame pixels: with a 640 pixel wide frame in a 320 pixel wide
  // widget, x = 100 lands at 50.
  p.scale(sx, sy);
  if (OnFrameOverlay)
    OnFrameOverlay(p, shown_);
  if (shapesOn_)
    for (const QPointer<TShape> &s : shapes_)
      if (s)
        p.fillRect(s->geometry(), s->BrushColor);
  if (OnDisplayOverlay) {
    p.resetTransform();
    // A plain rectangle as the only clip keeps the raster engine's fast fill
    // of the overlay's many thin bands; the widget's own region still bounds
    // the painting.
    p.setClipping(false);
    OnDisplayOverlay(p, e->rect());
  }
}

void TVideoView::SetHeld(bool held) {
  // Let go, the next frame that arrives is shown.
  held_ = held;
}

void TVideoView::contextMenuEvent(QContextMenuEvent *e) {
  if (menu_)
    menu_->popup(e->globalPos());
}
