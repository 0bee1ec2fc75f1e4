#pragma once
// Annotations: completed measurements kept on their picture, as figures in
// the picture's own pixels with a small label (log number and main value).
// They are painted as a layer of their own over the displayed picture, at
// any zoom with line widths in screen pixels, and burned into a full-size
// copy on request; never into the picture itself. No widget header here.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "measure/MeasureSession.h"

class QPainter;

struct AnnotationShape {
  enum Kind { Segment, Circle, Polygon } kind = Segment;
  QList<QPointF> points;  // segment: 2 ends; circle: the centre; polygon: corners as clicked
  double radius = 0.0;    // circle
};

struct Annotation {
  int Number = 0;  // of the log record
  MeasureTool Tool = mtNone;
  QList<AnnotationShape> Shapes;
  QPointF LabelAt;  // where the label starts, picture pixels
  QString Label;    // "3: 125,40 мкм"
};

// The annotation of a completed measurement whose figures are in display
// pixels at `zoom`; `unit` is the scale's unit text.
Annotation MakeAnnotation(int number, MeasureTool tool, const MeasureOutcome &out, float zoom, const QString &unit);

// "3: 125,40 мкм": the number and the tool's main value (the length, the
// angle, the circle's diameter, the quadrilateral's mean diagonal).
QString AnnotationLabel(int number, const MeasureOutcome &out, const QString &unit);

struct AnnotationStyle {
  QColor Line = QColor(0, 230, 255);
  QColor Text = Qt::white;
  QColor TextBack = QColor(0, 0, 0, 170);
  double LineWidth = 2.0;  // device pixels
  int FontPixels = 13;
};

// Paints the annotations, `scale` device pixels per picture pixel, onto a
// painter whose origin is the picture's top-left corner; `exposed` (device
// pixels, null for all) limits the work to what is being painted.
void PaintAnnotations(QPainter &p, const QList<Annotation> &list, double scale, const AnnotationStyle &style,
                      const QRectF &exposed = QRectF());

// The device-pixel boxes of the labels at `scale`, one per annotation in the
// list's order: each beside what it names, or moved down past the labels
// before it that it would cover, so that crowded measurements stay readable.
QList<QRectF> PlaceAnnotationLabels(const QList<Annotation> &list, double scale, const AnnotationStyle &style);

// The device-pixel box an annotation's figures and its label, placed at
// `label`, may touch.
QRectF AnnotationBounds(const Annotation &a, double scale, const AnnotationStyle &style, const QRectF &label);

// The style for a copy of the picture `size` pixels burned at full size:
// lines and labels large enough to read when the copy is shown whole.
AnnotationStyle BurnedStyle(QSize size);
