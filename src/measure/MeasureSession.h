#pragma once
// The state of a measurement on the displayed picture: the chosen tool, the
// points clicked so far, and what a completed figure gives (the result for
// the result window and the figures to draw). Points are in display
// coordinates; nothing is drawn here.

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "measure/Mensurmetods.h"

enum MeasureTool : qint32 {
  mtNone = 0,
  mtLine = 1,
  mtAngle = 2,
  mtGuideAngle = 3,
  mtCircle = 4,
  mtQuad = 5,
  mtTwoCircles = 6,
};

// Clicks a tool needs for one figure; 0 for mtNone.
int PointsOfTool(MeasureTool tool);

// What the next click does with `tool` after `pointCount` points of its
// figure («Угол: щёлкните вершину»); empty for mtNone.
QString NextClickHint(MeasureTool tool, int pointCount);

// One figure of a completed measurement, in display coordinates.
struct MeasureFigure {
  enum Kind { Segment, Circle, Quad } kind = Segment;
  QPoint a, b;          // a segment's ends; a circle's centre is `a`
  int radius = 0;       // display pixels
  QPoint quad[4];       // the quadrilateral's corners as clicked
};

// What a completed measurement shows: which result, and the figures drawn
// under the result window, in drawing order. `kind` is None when the points
// make no figure (two equal points, three on one line): nothing is shown.
struct MeasureOutcome {
  enum Kind { None, Line, Angle, Circle, Quad } kind = None;
  LineResult line;      // Line; two circles show the distance of their centres
  AngleResult angle;
  CircleResult circle;
  QuadResult quad;
  QList<MeasureFigure> figures;
};

class MeasureSession {
public:
  MeasureTool Tool = mtNone;
  QPoint Points[10];
  qint32 PointCount = 0;
  qint32 PointsNeeded = 0;
  bool Measuring = false;  // a button is down (or a figure is under way)
  QPoint DownPoint;

  // A new tool: the figure under way is dropped. mtNone keeps the number of
  // points of the tool before it.
  void Choose(MeasureTool tool, int pointsNeeded);
  // A button pressed at `pos`. With a tool, the point is taken (it also
  // stands for the points still to come) and true is returned when the
  // figure has all its points.
  bool Press(QPoint pos);
  // The rubber line follows the pointer from the last point (line, angle,
  // and the two guide lines but not the gap between them).
  bool RubberBandActive() const;
  // The sides the rubber band drew for the points taken so far, to be wiped
  // when the figure is done (the gap of the guide angle was never drawn).
  QList<QPair<QPoint, QPoint>> RubberSides() const;
  // The figure is done: no point, no button.
  void Finish();

  // The results of the completed figure; `unitsPerPixel` is that of the
  // active scale, `zoom` that of the display.
  MeasureOutcome Complete(float unitsPerPixel, float zoom) const;
};

// How much larger than life the picture appears on a screen of `screenPixels`
// whose diagonal is `screenDiagonal` millimetres, at `zoom`, for a scale of
// `metresPerPixel`.
double ScreenMagnification(double screenDiagonal, QSize screenPixels, double metresPerPixel, double zoom);
