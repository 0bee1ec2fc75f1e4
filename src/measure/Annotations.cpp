/*
 * Turns a completed measurement into figures and a label in picture pixels, then places and paints
 * them at a chosen scale. MakeAnnotation divides the display zoom out once; placement, bounds and
 * painting each multiply by their own scale, so one stored annotation serves the screen and a
 * full-size copy alike. Painting first places the labels of the whole list, then uses those same
 * boxes both to decide what lies in the exposed part and to draw the text. No state is kept
 * between calls: the grid that finds label collisions lives for one placement.
 */
#include "measure/Annotations.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "measure/Mensurmetods.h"
#include "base/UiLanguage.h"

namespace {

constexpr std::int8_t kTwoDecimals = -2;

QString WithUnit(float value, const QString &unit) {
  const QString v = FormatValue(value, kTwoDecimals);
  return unit.isEmpty() ? v : v + QLatin1Char(' ') + unit;
}

// Placement and painting both take their font from here, so the boxes measured for the labels fit
// the text drawn later. The size is held at 1 or more because Qt rejects a pixel size of zero or
// less.
QFont LabelFont(const AnnotationStyle &style) {
  QFont f;
  f.setPixelSize(std::max(1, style.FontPixels));
  return f;
}

}  // namespace

QString AnnotationLabel(int number, const MeasureOutcome &out, const QString &keptUnit) {
  // Drawn on the picture only: the unit in the interface's language.
  const QString unit = base::ShownUnitName(keptUnit);
  // Stays empty for an outcome of kind None, which leaves a label of just the number and colon,
  // such as "3: ".
  QString value;
  switch (out.kind) {
    case MeasureOutcome::Line: value = WithUnit(out.line.Length, unit); break;
    case MeasureOutcome::Angle: value = FormatDegMin(out.angle.Angle); break;
    case MeasureOutcome::Circle: value = QStringLiteral("⌀ ") + WithUnit(out.circle.Diameter, unit); break;
    case MeasureOutcome::Quad: value = WithUnit(out.quad.MeanDiagonal, unit); break;
    case MeasureOutcome::None: break;
  }
  return QString::number(number) + QStringLiteral(": ") + value;
}

Annotation MakeAnnotation(int number, MeasureTool tool, const MeasureOutcome &out, float zoom, const QString &unit) {
  Annotation a;
  a.Number = number;
  a.Tool = tool;
  a.Label = AnnotationLabel(number, out, unit);
  // Display pixels per picture pixel; a zoom of zero or less counts as 1, so the divisions below
  // stay finite. At zoom 2 a click at (301, 80) becomes (150.5, 40): fractions are kept, so
  // scaling back up returns the clicked point.
  const double z = zoom > 0.0f ? double(zoom) : 1.0;
  auto pic = [z](QPoint p) { return QPointF(p.x() / z, p.y() / z); };
  for (const MeasureFigure &f : out.figures) {
    AnnotationShape s;
    switch (f.kind) {
      case MeasureFigure::Segment:
        s.kind = AnnotationShape::Segment;
        s.points = {pic(f.a), pic(f.b)};
        break;
      case MeasureFigure::Circle:
        s.kind = AnnotationShape::Circle;
        s.points = {pic(f.a)};
        s.radius = f.radius / z;
        break;
      case MeasureFigure::Quad:
        s.kind = AnnotationShape::Polygon;
        for (const QPoint &q : f.quad) s.points << pic(q);
        break;
    }
    a.Shapes << s;
  }
  // The label beside what it names: the segment's middle, the angle's
  // vertex, the circle's centre, the quadrilateral's middle, the middle of
  // the line between two centres.
  if (!a.Shapes.isEmpty()) {
    // The positions below rely on the order in which MeasureSession::Complete lists its figures.
    // Changing that order moves the labels.
    const AnnotationShape &first = a.Shapes.first();
    const AnnotationShape &last = a.Shapes.last();
    switch (tool) {
      case mtLine:
      // For the guide angle this is the middle of the first guide line; the second line has no
      // part in it.
      case mtGuideAngle: a.LabelAt = (first.points[0] + first.points[1]) / 2.0; break;
      // The first side runs from the first click to the vertex, so its second end is the vertex.
      case mtAngle: a.LabelAt = first.points[1]; break;
      case mtCircle: a.LabelAt = first.points[0]; break;
      case mtQuad: {
        QPointF sum;
        for (const QPointF &q : first.points) sum += q;
        a.LabelAt = sum / double(first.points.size());
        break;
      }
      // Complete lists both circles first and the line between their centres last, hence `last`
      // here.
      case mtTwoCircles: a.LabelAt = (last.points[0] + last.points[1]) / 2.0; break;
      case mtNone: break;
    }
  }
  return a;
}

namespace {

// The anchor scales with the picture, but the half-font offset and the box size are in device
// pixels, so labels keep their size at any zoom. The extra 8 and 4 are the text margins, 4 at each
// side and 2 above and below, that PaintAnnotations takes off again.
QRectF DefaultLabelBox(const Annotation &a, double scale, const AnnotationStyle &style, const QFontMetricsF &fm) {
  const QPointF at = a.LabelAt * scale + QPointF(style.FontPixels * 0.5, style.FontPixels * 0.5);
  return QRectF(at, QSizeF(fm.horizontalAdvance(a.Label) + 8, fm.height() + 4));
}

// Placed boxes by the cells of a coarse grid they touch: a label is checked
// against its neighbours only, not against every label of a long session.
class LabelGrid {
 public:
  // The lower limit of 8 keeps the divisions in ForCells away from zero and the number of cells
  // per box small.
  explicit LabelGrid(double cell) : cell_(std::max(8.0, cell)) {}
  // The grid holds only indices into `placed`, so every index added must exist there by the time
  // this is called. A box lying in several shared cells is tested more than once, which does not
  // change the answer.
  bool Covers(const QRectF &box, const QList<QRectF> &placed) const {
    bool hit = false;
    ForCells(box, [&](quint64 key) {
      const auto it = cells_.constFind(key);
      if (it == cells_.constEnd()) return;
      for (int i : *it)
        if (placed[i].intersects(box)) hit = true;
    });
    return hit;
  }
  void Add(const QRectF &box, int index) {
    ForCells(box, [&](quint64 key) { cells_[key] << index; });
  }

 private:
  // Calls `f` with the key of each cell the box touches. x fills the upper 32 bits and y the
  // lower; the casts through quint32 stop a negative y from spreading its sign bits into the x
  // half.
  template <class F>
  void ForCells(const QRectF &box, F f) const {
    // Rounding down, not towards zero, keeps cells equally wide on both sides of the origin: with
    // a cell of 80, a box from -10 to 100 touches columns -1, 0 and 1.
    const qint64 x0 = qint64(std::floor(box.left() / cell_)), x1 = qint64(std::floor(box.right() / cell_));
    const qint64 y0 = qint64(std::floor(box.top() / cell_)), y1 = qint64(std::floor(box.bottom() / cell_));
    for (qint64 y = y0; y <= y1; ++y)
      for (qint64 x = x0; x <= x1; ++x) f(quint64(quint32(qint32(x))) << 32 | quint32(qint32(y)));
  }
  double cell_;
  QHash<quint64, QList<int>> cells_;
};

}  // namespace

QList<QRectF> PlaceAnnotationLabels(const QList<Annotation> &list, double scale, const AnnotationStyle &style) {
  const QFontMetricsF fm(LabelFont(style));
  QList<QRectF> placed;
  placed.reserve(list.size());
  // Cells are four label heights wide and high: a font height of 16 gives labels of 20 and cells
  // of 80.
  LabelGrid grid(4 * (fm.height() + 4));
  // A few rows down at most: past that the label stays where it belongs.
  constexpr int kMaxMoves = 6;
  for (const Annotation &a : list) {
    const QRectF home = DefaultLabelBox(a, scale, style, fm);
    QRectF box = home;
    int moves = 0;
    // Each step goes one box height plus a pixel down, so a label 20 high moves by 21 and no
    // longer touches its previous position. A step may land on another label, hence the repeated
    // test.
    while (grid.Covers(box, placed) && moves < kMaxMoves) {
      box.translate(0, box.height() + 1);
      ++moves;
    }
    // Reaching the limit alone does not send the label home: the sixth position is kept if it is
    // free.
    if (moves == kMaxMoves && grid.Covers(box, placed)) box = home;
    // The size before appending is the index this box is about to get, so the two lines must keep
    // this order.
    grid.Add(box, int(placed.size()));
    placed << box;
  }
  return placed;
}

QRectF AnnotationBounds(const Annotation &a, double scale, const AnnotationStyle &style, const QRectF &label) {
  QRectF box;
  for (const AnnotationShape &s : a.Shapes) {
    QRectF b;
    if (s.kind == AnnotationShape::Circle) {
      const QPointF c = s.points[0] * scale;
      const double r = s.radius * scale;
      b = QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
    } else {
      QPolygonF poly;
      for (const QPointF &q : s.points) poly << q * scale;
      b = poly.boundingRect();
    }
    // The starting rectangle is null, so the first figure's box replaces it instead of being
    // joined with the origin.
    box = box.isNull() ? b : box.united(b);
  }
  box = box.isNull() ? label : box.united(label);
  // The rim pen is LineWidth + 2 wide and reaches half of that beyond the figure. Padding by the
  // full width leaves room for smoothed edges: with a line of 2, the rim reaches 2 pixels out and
  // the pad is 4.
  const double pad = style.LineWidth + 2;
  return box.adjusted(-pad, -pad, pad, pad);
}

void PaintAnnotations(QPainter &p, const QList<Annotation> &list, double scale, const AnnotationStyle &style,
                      const QRectF &exposed) {
  if (list.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QFont font = LabelFont(style);
  p.setFont(font);
  // A dark rim under each line keeps it visible on light and dark pictures.
  const QPen rim(QColor(0, 0, 0, 150), style.LineWidth + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  const QPen line(style.Line, style.LineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  // Placed for the whole list, so that a part painted alone puts each label
  // where the whole painting does.
  const QList<QRectF> labels = PlaceAnnotationLabels(list, scale, style);
  for (qsizetype i = 0; i < list.size(); ++i) {
    const Annotation &a = list[i];
    // Tested with the placed label box, so a label that was moved down is still painted when only
    // its new position is exposed.
    if (!exposed.isNull() && !AnnotationBounds(a, scale, style, labels[i]).intersects(exposed)) continue;
    p.setBrush(Qt::NoBrush);
    // All rims of one annotation come before its lines; otherwise the rim of a later figure would
    // darken a line already drawn where they cross.
    for (const QPen &pen : {rim, line}) {
      p.setPen(pen);
      for (const AnnotationShape &s : a.Shapes) {
        switch (s.kind) {
          case AnnotationShape::Segment: p.drawLine(s.points[0] * scale, s.points[1] * scale); break;
          case AnnotationShape::Circle: p.drawEllipse(s.points[0] * scale, s.radius * scale, s.radius * scale); break;
          case AnnotationShape::Polygon: {
            QPolygonF poly;
            for (const QPointF &q : s.points) poly << q * scale;
            p.drawPolygon(poly);
            break;
          }
        }
      }
    }
    const QRectF &box = labels[i];
    p.setPen(Qt::NoPen);
    p.setBrush(style.TextBack);
    p.drawRoundedRect(box, 3, 3);
    p.setPen(style.Text);
    p.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, a.Label);
  }
  p.restore();
}

AnnotationStyle BurnedStyle(QSize size) {
  AnnotationStyle s;
  // As they look on a screen of about 1000 pixels showing the whole picture.
  const double k = std::max(1.0, std::max(size.width(), size.height()) / 1000.0);
  s.LineWidth = 2.0 * k;
  s.FontPixels = int(std::lround(13 * k));
  return s;
}
