/*
 * Collects the clicks of one figure and turns them into a result with the figures to draw. Choose
 * sets the tool and the number of points, Press stores clicks until it returns true, Complete
 * computes from the stored points, and Finish resets the count for the next figure with the same
 * tool. The hints and the rubber-band methods derive what to show from the tool and the point
 * count alone.
 */
#include "measure/MeasureSession.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MeasureSession)
};

}  // namespace

QString NextClickHint(MeasureTool tool, int pointCount) {
  const int n = pointCount + 1;  // the click to come, counted from 1
  switch (tool) {
    case mtNone: return {};
    case mtLine:
      return pointCount == 0 ? Texts::tr("Длина: щёлкните начало отрезка")
                             : Texts::tr("Длина: щёлкните конец отрезка");
    case mtAngle:
      if (pointCount == 0) return Texts::tr("Угол: щёлкните точку на первой стороне");
      if (pointCount == 1) return Texts::tr("Угол: щёлкните вершину");
      return Texts::tr("Угол: щёлкните точку на второй стороне");
    case mtGuideAngle: {
      static const char *const kGuide[] = {QT_TRANSLATE_NOOP("MeasureSession", "начало первой линии"),
                                           QT_TRANSLATE_NOOP("MeasureSession", "конец первой линии"),
                                           QT_TRANSLATE_NOOP("MeasureSession", "начало второй линии"),
                                           QT_TRANSLATE_NOOP("MeasureSession", "конец второй линии")};
      // The bound keeps the index inside the four texts even when the count is already 4.
      return Texts::tr("Угол по направляющим: щёлкните %1").arg(Texts::tr(kGuide[qBound(0, pointCount, 3)]));
    }
    case mtCircle: return Texts::tr("Окружность: щёлкните точку %1 из 3 на окружности").arg(qBound(1, n, 3));
    case mtQuad: return Texts::tr("Четырёхугольник: щёлкните вершину %1 из 4").arg(qBound(1, n, 4));
    case mtTwoCircles:
      // The second circle counts from 1 again: after three points n is 4, so the hint asks for
      // point 4 - 3 = 1 of 3.
      return pointCount < 3
                 ? Texts::tr("Две окружности: щёлкните точку %1 из 3 на первой окружности").arg(qBound(1, n, 3))
                 : Texts::tr("Две окружности: щёлкните точку %1 из 3 на второй окружности").arg(qBound(1, n - 3, 3));
  }
  return {};
}

int PointsOfTool(MeasureTool tool) {
  switch (tool) {
    case mtLine: return 2;
    case mtAngle: return 3;
    case mtGuideAngle: return 4;
    case mtCircle: return 3;
    case mtQuad: return 4;
    case mtTwoCircles: return 6;
    default: return 0;
  }
}

void MeasureSession::Choose(MeasureTool tool, int pointsNeeded) {
  Measuring = false;
  Tool = tool;
  if (tool != mtNone) PointsNeeded = pointsNeeded;
  PointCount = 0;
}

bool MeasureSession::Press(QPoint pos) {
  Measuring = true;
  DownPoint = pos;
  if (Tool == mtNone) return false;
  // Filling the later slots as well gives sides not yet clicked zero length instead of the ends of
  // an earlier figure.
  for (int i = PointCount; i < 10; ++i) Points[i] = pos;
  // The count stops at 9, the last index of Points, so the loop above always writes at least one
  // slot and never passes the array. Further presses just replace Points[9].
  if (PointCount < 9) ++PointCount;
  return PointCount >= PointsNeeded;
}

bool MeasureSession::RubberBandActive() const {
  // With two guide points taken, the next click starts the second line, so there is no side to
  // stretch yet.
  const bool rubber = Tool == mtLine || Tool == mtAngle || (Tool == mtGuideAngle && PointCount != 2);
  return rubber && PointCount >= 1;
}

QList<QPair<QPoint, QPoint>> MeasureSession::RubberSides() const {
  QList<QPair<QPoint, QPoint>> sides;
  if (Tool != mtLine && Tool != mtAngle && Tool != mtGuideAngle) return sides;
  // Fewer than two points give no side. For a guide angle with four points, i runs 0, 1, 2 and
  // skips 1, leaving sides 0-1 and 2-3.
  for (int i = 0; i <= PointCount - 2; ++i) {
    if (Tool == mtGuideAngle && i == 1) continue;
    sides.append({Points[i], Points[i + 1]});
  }
  return sides;
}

void MeasureSession::Finish() {
  // Points and Tool stay as they are; Press overwrites the points from index 0 again.
  Measuring = false;
  PointCount = 0;
}

namespace {

MeasureFigure SegmentFigure(QPoint a, QPoint b) {
  MeasureFigure f;
  f.kind = MeasureFigure::Segment;
  f.a = a;
  f.b = b;
  return f;
}

// The circle through q[0..2] as drawn: centre and radius truncated to pixels.
MeasureFigure CircleFigure(const QPoint *q, const CircleResult &c) {
  MeasureFigure f;
  f.kind = MeasureFigure::Circle;
  f.a = QPoint(int(c.CenterX), int(c.CenterY));
  // The radius is taken in display pixels from the exact centre to the first click, so no scale
  // enters. For a centre of (100.7, 50.2) and a click at (130, 50) the distance is about 29.3: the
  // circle is drawn at (100, 50) with radius 29.
  const double dx = q[0].x() - double(c.CenterX), dy = q[0].y() - double(c.CenterY);
  f.radius = int(std::sqrt(dx * dx + dy * dy));
  return f;
}

}  // namespace

MeasureOutcome MeasureSession::Complete(float unitsPerPixel, float zoom) const {
  // Units per display pixel: 0.5 units per picture pixel at zoom 2 makes 0.25. The zoom must not
  // be zero. Angles do not depend on scale and go without this factor.
  const float LengthFactor = unitsPerPixel / zoom;
  const QPoint *p = Points;
  MeasureOutcome out;
  // Kind and figures are set only after the calculation succeeds, so a failed one returns kind
  // None with an empty figure list.
  switch (Tool) {
    case mtLine:
      if (MeasureLine(p, LengthFactor, out.line)) {
        out.kind = MeasureOutcome::Line;
        out.figures = {SegmentFigure(p[0], p[1])};
      }
      break;
    case mtAngle:
      if (MeasureAngle(p, out.angle)) {
        out.kind = MeasureOutcome::Angle;
        out.figures = {SegmentFigure(p[0], p[1]), SegmentFigure(p[1], p[2])};
      }
      break;
    case mtGuideAngle:
      if (MeasureGuideAngle(p, out.angle)) {
        out.kind = MeasureOutcome::Angle;
        out.figures = {SegmentFigure(p[0], p[1]), SegmentFigure(p[2], p[3])};
      }
      break;
    case mtCircle:
      if (MeasureCircle(p, LengthFactor, out.circle)) {
        out.kind = MeasureOutcome::Circle;
        out.figures = {CircleFigure(p, out.circle)};
      }
      break;
    case mtQuad:
      if (MeasureQuad(p, LengthFactor, out.quad)) {
        out.kind = MeasureOutcome::Quad;
        MeasureFigure f;
        f.kind = MeasureFigure::Quad;
        for (int i = 0; i < 4; ++i) f.quad[i] = p[i];
        out.figures = {f};
      }
      break;
    case mtTwoCircles: {
      CircleResult c1, c2;
      if (MeasureCircle(p, LengthFactor, c1) && MeasureCircle(p + 3, LengthFactor, c2)) {
        // The centres are cut to whole pixels before measuring, so the distance shown is that of
        // the line drawn between them.
        const QPoint centres[2] = {QPoint(int(c1.CenterX), int(c1.CenterY)),
                                   QPoint(int(c2.CenterX), int(c2.CenterY))};
        MeasureLine(centres, LengthFactor, out.line);  // coinciding centres show 0,00
        out.kind = MeasureOutcome::Line;
        // The connecting line must stay last: MakeAnnotation puts the label at the middle of the
        // last figure.
        out.figures = {CircleFigure(p, c1), CircleFigure(p + 3, c2), SegmentFigure(centres[0], centres[1])};
      }
      break;
    }
    case mtNone: break;
  }
  return out;
}

// Compares the size of a picture pixel on the screen with its real size. A 500 mm diagonal over
// 1600 x 1200 pixels (d = 2000) gives 0.25 mm, or 0.00025 m, per screen pixel; at 0.000001 m per
// picture pixel that is 250 times, and 500 times at zoom 2.
double ScreenMagnification(double screenDiagonal, QSize screenPixels, double metresPerPixel, double zoom) {
  const double d = std::sqrt(double(screenPixels.width()) * screenPixels.width() +
                             double(screenPixels.height()) * screenPixels.height());
  return screenDiagonal / (d * 1000.0 * metresPerPixel) * zoom;
}
