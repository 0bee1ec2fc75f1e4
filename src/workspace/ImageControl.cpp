/*
 * Paints a borrowed image, optional overlay callbacks and a list of marks, all in display
 * coordinates. Painting goes through paintRegion, which reads a PaintState instead of the widget:
 * state() fills one with pointers to the live members, while displayedCopyRenderer fills one from
 * a copy it owns. Changes to the picture or the marks only schedule an update, and the drawing
 * happens later in paintEvent. Mouse events leave as signals with positions rounded to whole
 * pixels.
 */
#include "workspace/ImageControl.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <new>

TImageControl::TImageControl(QWidget *parent) : QWidget(parent) {
  // Qt then does not erase the background first, so paintRegion has to cover each exposed pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, mouseMove would be emitted only while a button is held.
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
    // The size is truncated, so the real scale can differ a little from zoom: 333 pixels at 0.5
    // give 166. paintPicture therefore derives its factors from the size.
    resize(int(zoom * picture_->width()), int(zoom * picture_->height()));
  }
  // A new picture of the same size causes no resize, so the repaint is asked for explicitly.
  update();
}

void TImageControl::clearPicture() { setPicture(nullptr, zoom_); }

void TImageControl::addMark(const Mark &m) {
  // Only not-xor marks cancel out, and only when kind, points, colour and width all match. The
  // order of the points counts too: a segment from b to a does not remove one from a to b.
  if (m.notXor) {
    // Not-xor twice restores the pixels: the second drawing removes the first.
    for (int i = int(marks_.size()) - 1; i >= 0; --i)
      if (marks_[i] == m) {
        marks_.remove(i);
        update(markRegion(m));
        return;
      }
  }
  marks_.push_back(m);
  update(markRegion(m));
}

// The pixels a segment may touch, as small boxes along it: a long slanted
// line's bounding rectangle would be mostly untouched picture.
static QRegion SegmentRegion(QPoint a, QPoint b, int pad) {
  const int dx = b.x() - a.x(), dy = b.y() - a.y();
  const int length = qMax(qAbs(dx), qAbs(dy));
  constexpr int kChunk = 8;
  // Rounded up, and at least one so that a zero-length segment still gets a box. For dx 20 and dy
  // 5, length is 20 and chunks is 3, with boxes ending at (6,1), (13,3) and (20,5).
  const int chunks = qMax(1, (length + kChunk - 1) / kChunk);
  QRegion region;
  QPoint from = a;
  for (int i = 1; i <= chunks; ++i) {
    const QPoint to(a.x() + int(qint64(dx) * i / chunks), a.y() + int(qint64(dy) * i / chunks));
    // A segment running left or up gives a box with its corners swapped, which normalized() turns
    // round before the padding is added.
    region += QRect(from, to).normalized().adjusted(-pad, -pad, pad, pad);
    from = to;
  }
  return region;
}

QRect TImageControl::markBounds(const Mark &m) {
  // Room for the pen's width around the points: a pen of 2 pads by 4 on each side. paintMarks uses
  // these bounds to skip marks, so too small a pad would leave parts of a mark undrawn.
  const int pad = m.width + 2;
  return m.points.boundingRect().adjusted(-pad, -pad, pad, pad);
}

QRegion TImageControl::markRegion(const Mark &m) {
  if (m.kind == Mark::Segment) return SegmentRegion(m.points[0], m.points[1], m.width + 2);
  return markBounds(m);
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
  // Nothing to remove, so a full repaint is avoided.
  if (marks_.isEmpty()) return;
  marks_.clear();
  update();
}

TImageControl::PaintState TImageControl::state() const {
  // Holds pointers to the members, so use it at once and do not keep it. screenLayer stays null
  // here; paintEvent alone sets it.
  return {picture_, zoom_, size(), &marks_, palette().color(QPalette::Window), &overlayPainter};
}

void TImageControl::paintMarks(QPainter &p, const QRect &area, const PaintState &s) {
  for (const Mark &m : *s.marks) {
    if (!markBounds(m).intersects(area)) continue;
    QPen pen(m.colour, m.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Set for each mark, since the one before may have used the other mode.
    p.setCompositionMode(m.notXor ? QPainter::RasterOp_NotSourceXorDestination
                                  : QPainter::CompositionMode_SourceOver);
    switch (m.kind) {
      case Mark::Segment: p.drawLine(m.points[0], m.points[1]); break;
      case Mark::Ellipse: {
        // The box runs from the top-left corner to, but not including, the
        // bottom-right one.
        const QRect box(m.points[0], m.points[1]);
        // A 10 x 10 box at the origin gives an outline running from 0.5 to 8.5, so a one-pixel pen
        // covers pixels 0 to 8 and leaves out 9.
        p.drawEllipse(QRectF(box.left() + 0.5, box.top() + 0.5, box.width() - 2, box.height() - 2));
        break;
      }
      case Mark::Polygon: p.drawPolygon(m.points); break;
    }
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TImageControl::paintPicture(QPainter &p, const QRect &area, const PaintState &s) {
  const QImage *picture = s.picture;
  if (!picture || picture->isNull()) {
    p.fillRect(area, s.background);
    return;
  }
  if (s.zoom == 1.0f) {
    // At this zoom display and picture coordinates are the same, so one rectangle serves as both
    // target and source.
    p.drawImage(area.topLeft(), *picture, area);
    return;
  }
  // Nearest pixels, as a stretched copy shows them; only the source part that
  // covers the area is read.
  const double sx = double(s.size.width()) / picture->width();
  const double sy = double(s.size.height()) / picture->height();
  p.save();
  // Set before scale(), while area is still in painter units. It cuts off the parts of whole
  // source pixels that stick out of the area.
  p.setClipRect(area, Qt::IntersectClip);
  p.scale(sx, sy);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRectF src(area.left() / sx, area.top() / sy, area.width() / sx, area.height() / sy);
  // Rounded outwards to whole pixels: at scale 2, an area 4 wide from x = 3 needs source 1.5 to
  // 3.5, so pixels 1 to 3 are drawn over 2 to 8 and clipped to 3 to 7. Using the same rectangle as
  // source and target keeps the pixel grid in place whichever part is repainted.
  const QRect srcPix = src.toAlignedRect().intersected(picture->rect());
  p.drawImage(QRectF(srcPix), *picture, QRectF(srcPix));
  p.restore();
}

void TImageControl::paintRegion(QPainter &p, const QRegion &region, const PaintState &s) {
  p.save();
  // The picture rectangle by rectangle (they are the region); what lies on
  // top of it is cut to the region by the clip.
  for (const QRect &r : region) paintPicture(p, r, s);
  p.setClipRegion(region);
  const QRect bounds = region.boundingRect();
  // Both callbacks are skipped without a picture, but the marks are still painted.
  if (s.overlay && *s.overlay && s.picture && !s.picture->isNull()) (*s.overlay)(p, bounds);
  if (s.screenLayer && *s.screenLayer && s.picture && !s.picture->isNull()) (*s.screenLayer)(p, bounds);
  paintMarks(p, bounds, s);
  p.restore();
}

void TImageControl::paintDisplayed(QPainter &p, const QRect &area) const {
  p.save();
  // The area's top-left lands on the painter's origin, while the code below keeps working in
  // display coordinates.
  p.translate(-area.topLeft());
  paintRegion(p, QRegion(area), state());
  p.restore();
}

QImage TImageControl::renderArea(const QRect &area, const PaintState &s) {
  QImage out;
  try {
    out = QImage(area.size(), QImage::Format_RGB32);
  } catch (const std::bad_alloc &) {
    return {};
  }
  // Also catches an empty area and an allocation that failed without an exception; a painter
  // cannot open on a null image.
  if (out.isNull()) return {};
  QPainter p(&out);
  p.translate(-area.topLeft());
  paintRegion(p, QRegion(area), s);
  return out;
}

QImage TImageControl::renderDisplayed(const QRect &areaIn) const {
  return renderArea(areaIn.isNull() ? rect() : areaIn, state());
}

std::function<QImage(const QRect &)> TImageControl::displayedCopyRenderer(OverlayPainter overlay) const {
  struct Copy {
    QImage picture;
    float zoom;
    QSize size;
    QVector<Mark> marks;
    QColor background;
    OverlayPainter overlay;
  };
  // Everything is taken from the widget now, since the returned function must not touch it later.
  // The QImage copy keeps the pixels alive even if the control is given another picture.
  auto copy = std::make_shared<const Copy>(Copy{picture_ ? *picture_ : QImage(), zoom_, size(), marks_,
                                                palette().color(QPalette::Window), std::move(overlay)});
  return [copy](const QRect &area) {
    // The pointers lead into the shared Copy, which lives as long as the returned function or a
    // copy of it does.
    const PaintState s{&copy->picture, copy->zoom, copy->size, &copy->marks, copy->background, &copy->overlay};
    return renderArea(area, s);
  };
}

void TImageControl::paintEvent(QPaintEvent *e) {
  QElapsedTimer timer;
  timer.start();
  // Summed over the region's rectangles, not its bounding box, so a thin slanted segment counts
  // only its small boxes.
  for (const QRect &r : e->region()) paintedPixels_ += qint64(r.width()) * r.height();
  QPainter p(this);
  PaintState s = state();
  s.screenLayer = &screenLayerPainter;
  paintRegion(p, e->region(), s);
  p.end();
  paintNanoseconds_ += timer.nsecsElapsed();
}

void TImageControl::mousePressEvent(QMouseEvent *e) {
  // The base handler is not called, so the event stays accepted and does not go on to the parent
  // widget.
  emit mouseDown(e->button(), e->modifiers(), e->position().toPoint());
}
void TImageControl::mouseMoveEvent(QMouseEvent *e) {
  emit mouseMove(e->modifiers(), e->position().toPoint());
}
void TImageControl::mouseReleaseEvent(QMouseEvent *e) {
  emit mouseUp(e->button(), e->modifiers(), e->position().toPoint());
}
