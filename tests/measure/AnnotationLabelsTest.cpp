// Where the annotations' labels go when measurements crowd: each beside
// what it names unless an earlier label is there, never over one another,
// and a part of the layer painted alone is that part of the whole.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "measure/Annotations.h"

namespace {

// A short segment at `at` labelled as the number says.
Annotation Tiny(int number, QPointF at) {
  Annotation a;
  a.Number = number;
  a.Tool = mtLine;
  AnnotationShape s;
  s.points = {at, at + QPointF(2, 0)};
  a.Shapes << s;
  a.LabelAt = at;
  a.Label = QStringLiteral("%1: 12,50 мкм").arg(number);
  return a;
}

TEST(AnnotationLabels, CrowdedLabelsNeverCoverOneAnotherAndLoneOnesStayBesideTheirFigure) {
  const AnnotationStyle style;
  struct Case {
    const char *what;
    QList<QPointF> at;
    double scale;
    bool apart;  // no label near another: each stays where it would be alone
  } cases[] = {
      {"five at one point", {{50, 50}, {50, 50}, {50, 50}, {50, 50}, {50, 50}}, 1.0, false},
      {"a row three pixels apart", {{40, 60}, {43, 60}, {46, 60}, {49, 60}}, 1.0, false},
      {"a column a few pixels apart at zoom 2", {{30, 30}, {30, 33}, {30, 36}}, 2.0, false},
      {"far apart", {{10, 10}, {200, 10}, {10, 200}}, 1.0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QList<Annotation> list;
    for (const QPointF &p : c.at) list << Tiny(int(list.size()) + 1, p);
    const QList<QRectF> boxes = PlaceAnnotationLabels(list, c.scale, style);
    const QList<QRectF> alone = [&] {
      QList<QRectF> out;
      for (const Annotation &a : list) out << PlaceAnnotationLabels({a}, c.scale, style).first();
      return out;
    }();
    ASSERT_EQ(boxes.size(), list.size());
    // The first is where it would be alone; the others only lower, if moved.
    EXPECT_EQ(boxes[0], alone[0]);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].left(), alone[i].left());
      EXPECT_GE(boxes[i].top(), alone[i].top());
      EXPECT_EQ(boxes[i].size(), alone[i].size());
      for (qsizetype j = 0; j < i; ++j) EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " over " << j;
    }
    if (c.apart) {
      for (qsizetype i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i], alone[i]);
    }
  }
}

TEST(AnnotationLabels, APartPaintedAloneIsThatPartOfTheWholeLayer) {
  QList<Annotation> list;
  for (int i = 1; i <= 6; ++i) list << Tiny(i, QPointF(40, 30));
  const AnnotationStyle style;
  const QList<QRectF> boxes = PlaceAnnotationLabels(list, 1.0, style);
  // The last label lies rows below its figure, where only it is.
  const QRect part = boxes.last().toAlignedRect();
  ASSERT_GT(part.top(), 60);
  auto paint = [&](const QRectF &exposed) {
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    if (!exposed.isNull()) p.setClipRect(exposed);
    PaintAnnotations(p, list, 1.0, style, exposed);
    p.end();
    return img;
  };
  const QImage whole = paint({}), alone = paint(QRectF(part));
  EXPECT_EQ(whole.copy(part), alone.copy(part));
  // And the label is there at all.
  EXPECT_NE(whole.copy(part), paint(QRectF(0, 0, 1, 1)).copy(part));
}

}  // namespace
