/*
 * Shows the preview picture and lets the user drag out a scan area on it. The area is held as
 * fractions of the bed from 0 to 1, so it survives a resize or a new picture; BedRect places the
 * bed in the widget, ToBed maps the mouse into it and paintEvent maps the area back.
 */
#include "acquire/scan/ScanPreview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanPreview)
};

}  // namespace

TScanPreview::TScanPreview(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ScanPreview"));
  setMinimumSize(200, 200);
  setCursor(Qt::CrossCursor);
  setToolTip(Texts::tr("Выделите мышью область сканирования"));
}

void TScanPreview::SetImage(const QImage &image) {
  image_ = image;
  update();
}

void TScanPreview::SetArea(const QRectF &area) {
  area_ = area.normalized() & QRectF(0, 0, 1, 1);
  update();
}

// Leaves 4 pixels free on each side: a 100 x 150 picture in a 208 x 308 widget fills 200 x 300 at
// (4, 4).
QRectF TScanPreview::BedRect() const {
  // The bed keeps its proportions (those of the preview picture, or square
  // before the first preview).
  const QSizeF bed = image_.isNull() ? QSizeF(1, 1) : QSizeF(image_.size());
  const QSizeF fit = bed.scaled(QSizeF(size()) - QSizeF(8, 8), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
}

// Clamping lets a drag run past the bed and still end exactly at its edge.
QPointF TScanPreview::ToBed(const QPointF &p) const {
  const QRectF bed = BedRect();
  return {qBound(0.0, (p.x() - bed.left()) / bed.width(), 1.0), qBound(0.0, (p.y() - bed.top()) / bed.height(), 1.0)};
}

void TScanPreview::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRectF bed = BedRect();
  if (image_.isNull())
    p.fillRect(bed, Qt::white);
  else
    p.drawImage(bed, image_);
  p.setPen(QPen(Qt::gray, 1));
  p.drawRect(bed);
  const QRectF a(bed.left() + area_.left() * bed.width(), bed.top() + area_.top() * bed.height(),
                 area_.width() * bed.width(), area_.height() * bed.height());
  // What lies outside the area is dimmed, the area framed.
  QPainterPath outside;
  // The path's default odd-even rule leaves the doubly covered area unfilled, so only the rest is
  // dimmed.
  outside.addRect(bed);
  outside.addRect(a);
  p.fillPath(outside, QColor(0, 0, 0, 90));
  p.setPen(QPen(QColor(0, 120, 215), 2, Qt::DashLine));
  p.drawRect(a);
}

void TScanPreview::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = true;
  from_ = ToBed(e->position());
  SetArea(QRectF(from_, from_));
}

void TScanPreview::mouseMoveEvent(QMouseEvent *e) {
  if (dragging_) SetArea(QRectF(from_, ToBed(e->position())));
}

void TScanPreview::mouseReleaseEvent(QMouseEvent *e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  // The threshold is in screen pixels: on a bed 200 wide, a width of 0.01 is 2 pixels and counts
  // as a click.
  const QRectF area = QRectF(from_, ToBed(e->position())).normalized();
  // A click without a drag chooses the whole bed again.
  SetArea(area.width() * BedRect().width() < 3 || area.height() * BedRect().height() < 3 ? QRectF(0, 0, 1, 1) : area);
  // Sent only when a drag ends; SetArea itself emits nothing.
  emit AreaChosen(area_);
}
