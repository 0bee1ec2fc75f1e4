/*
 * Shows a picture at a zoom, with an overlay and measuring marks above it, and reports the mouse
 * in its own pixels. Marks are kept as a list and redrawn with the picture, so nothing is burnt
 * into the image. The screen and renderDisplayed share paintDisplayed, which draws picture,
 * overlay and marks in that order. The picture is held by pointer, so its owner must keep it alive
 * until setPicture or clearPicture replaces it.
 */
#include "ImageControl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <new>

TImageControl::TImageControl(QWidget *parent) : QWidget(parent) {
  // Qt does not erase the background first, so paintDisplayed has to cover the area itself, even
  // without a picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  resize(0, 0);
}

void TImageControl::setPicture(const QImage *picture, float zoom) {
  picture_ = picture;
  zoom_ = zoom;
  marks_.clear();
  if (!picture_ || picture_->isNull()) {
    resize(0, 0);
  } else if (zoom == 1.0f) {
    resize(picture_->size());
  } else {
    // The size is cut to whole pixels: 1001 wide at 0.5 gives 500. Painting therefore takes its
    // scale from the real size, 500/1001, not from the zoom.
    resize(int(zoom * picture_->width()), int(zoom * picture_->height()));
  }
  update();
}

void TImageControl::clearPicture() { setPicture(nullptr, zoom_); }

void TImageControl::addMark(const Mark &m) {
  if (m.notXor) {
    // Not-xor twice restores the pixels: the second drawing removes the first.
    for (int i = int(marks_.size()) - 1; i >= 0; --i)
      if (marks_[i] == m) {
        marks_.remove(i);
        update(markBounds(m));
        return;
      }
  }
  marks_.push_back(m);
  update(markBounds(m));
}

QRect TImageControl::markBounds(const Mark &m) {
  // Room for the pen around the points: width 1 pads by 3, so a line from (10,5) to (20,5)
  // repaints 17 by 7 pixels.
  const int pad = m.width + 2;
  return m.points.boundingRect().adjusted(-pad, -pad, pad, pad);
}

void TImageControl::drawSegment(QPoint a, QPoint b, bool notXor, const QColor &colour, int width) {
  addMark({Mark::Segment, notXor, QPolygon({a, b}), colour, width});
}

void TImageControl::drawEllipse(const QRect &box, const QColor &colour, int width) {
  addMark({Mark::Ellipse, false, QPolygon({box.topLeft(), box.bottomRight()}), colour, width});
}

void TImageControl::drawPolygon(const QPolygon &points, const QColor &colour, int width) {
  addMark({Mark::Polygon, false, points, colour, width});
}

void TImageControl::clearMarks() {
  // Without marks there is nothing to wipe, and a repaint is spared.
  if (marks_.isEmpty()) return;
  marks_.clear();
  update();
}

void TImageControl::paintMarks(QPainter &p, const QRect &area) const {
  for (const Mark &m : marks_) {
    if (!markBounds(m).intersects(area)) continue;
    QPen pen(m.colour, m.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Set for each mark because the painter is shared; the last line puts the normal mode back for
    // later drawing.
    p.setCompositionMode(m.notXor ? QPainter::RasterOp_NotSourceXorDestination
                                  : QPainter::CompositionMode_SourceOver);
    switch (m.kind) {
      case Mark::Segment: p.drawLine(m.points[0], m.points[1]); break;
      case Mark::Ellipse: {
        // The box runs from the top-left corner to, but not including, the
        // bottom-right one.
        const QRect box(m.points[0], m.points[1]);
        // Corners (10,10) and (30,30) give a box 21 wide, drawn from 10.5 to 29.5: pixels 10 to
        // 29.
        p.drawEllipse(QRectF(box.left() + 0.5, box.top() + 0.5, box.width() - 2, box.height() - 2));
        break;
      }
      case Mark::Polygon: p.drawPolygon(m.points); break;
    }
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TImageControl::paintDisplayed(QPainter &p, const QRect &area) const {
  p.save();
  // The area's top-left corner lands on the painter's origin, while the drawing below keeps using
  // the control's coordinates.
  p.translate(-area.topLeft());
  p.setClipRect(area);
  if (picture_ && !picture_->isNull()) {
    if (zoom_ == 1.0f) {
      p.drawImage(area.topLeft(), *picture_, area);
    } else {
      // Nearest pixels, as a stretched copy shows them; only the source part
      // that covers the area is read.
      const double sx = double(width()) / picture_->width();
      const double sy = double(height()) / picture_->height();
      p.save();
      p.scale(sx, sy);
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      const QRectF src(area.left() / sx, area.top() / sy, area.width() / sx, area.height() / sy);
      // Rounded outwards, so half-covered source pixels are included; the clip cuts off the
      // surplus.
      const QRect srcPix = src.toAlignedRect().intersected(picture_->rect());
      p.drawImage(QRectF(srcPix), *picture_, QRectF(srcPix));
      p.restore();
    }
  } else {
    p.fillRect(area, palette().color(QPalette::Window));
  }
  if (overlayPainter && picture_ && !picture_->isNull()) overlayPainter(p, area);
  paintMarks(p, area);
  p.restore();
}

QImage TImageControl::renderDisplayed(const QRect &areaIn) const {
  const QRect area = areaIn.isNull() ? rect() : areaIn;
  QImage out;
  try {
    out = QImage(area.size(), QImage::Format_RGB32);
  } catch (const std::bad_alloc &) {
    return {};
  }
  // An empty control (0 by 0) also ends here, with a null image.
  if (out.isNull()) return {};
  QPainter p(&out);
  paintDisplayed(p, area);
  return out;
}

void TImageControl::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  for (const QRect &r : e->region()) {
    paintedPixels_ += qint64(r.width()) * r.height();
    p.save();
    // Cancels the shift inside paintDisplayed, so the rectangle is drawn in its own place.
    p.translate(r.topLeft());
    paintDisplayed(p, r);
    p.restore();
  }
}

void TImageControl::mousePressEvent(QMouseEvent *e) {
  emit mouseDown(e->button(), e->modifiers(), e->position().toPoint());
}
void TImageControl::mouseMoveEvent(QMouseEvent *e) {
  emit mouseMove(e->modifiers(), e->position().toPoint());
}
void TImageControl::mouseReleaseEvent(QMouseEvent *e) {
  emit mouseUp(e->button(), e->modifiers(), e->position().toPoint());
}
