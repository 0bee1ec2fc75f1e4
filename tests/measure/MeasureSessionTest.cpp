// The measurement under way: points, tool, what a completed figure gives,
// and the on-screen magnification.
#include <cmath>

#include "measure/MeasureSession.h"
#include "support/TestSupport.h"

namespace {

MeasureSession Clicked(MeasureTool tool, std::initializer_list<QPoint> points) {
  MeasureSession s;
  s.Choose(tool, PointsOfTool(tool));
  for (QPoint p : points) s.Press(p);
  return s;
}

TEST(MeasureSessionTest, PointsAreTakenUntilTheFigureIsComplete) {
  MeasureSession s;
  s.Choose(mtAngle, PointsOfTool(mtAngle));
  EXPECT_EQ(s.PointsNeeded, 3);
  EXPECT_FALSE(s.RubberBandActive());
  EXPECT_FALSE(s.Press({5, 6}));
  // The first point stands for the ones still to come, so the rubber line
  // starts on it.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.Points[i], QPoint(5, 6)) << i;
  EXPECT_TRUE(s.Measuring);
  EXPECT_TRUE(s.RubberBandActive());
  EXPECT_FALSE(s.Press({20, 6}));
  EXPECT_TRUE(s.Press({20, 30}));
  EXPECT_EQ(s.PointCount, 3);
  using Side = QPair<QPoint, QPoint>;
  EXPECT_EQ(s.RubberSides(), QList<Side>({{{5, 6}, {20, 6}}, {{20, 6}, {20, 30}}}));
  s.Finish();
  EXPECT_EQ(s.PointCount, 0);
  EXPECT_FALSE(s.Measuring);

  // The guide angle's gap between its two lines has no rubber line.
  MeasureSession g = Clicked(mtGuideAngle, {{0, 0}, {10, 0}});
  EXPECT_FALSE(g.RubberBandActive());
  g.Press({0, 10});
  EXPECT_TRUE(g.RubberBandActive());
  g.Press({0, 20});
  EXPECT_EQ(g.RubberSides(), QList<Side>({{{0, 0}, {10, 0}}, {{0, 10}, {0, 20}}}));
  // Circles and quadrilaterals draw no rubber line.
  EXPECT_FALSE(Clicked(mtCircle, {{1, 1}}).RubberBandActive());
  EXPECT_TRUE(Clicked(mtQuad, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}).RubberSides().isEmpty());

  // Without a tool a press only notes where the drag starts; the tool's
  // point count stays for the next choice.
  s.Choose(mtNone, 0);
  EXPECT_EQ(s.PointsNeeded, 3);
  EXPECT_FALSE(s.Press({7, 8}));
  EXPECT_EQ(s.PointCount, 0);
  EXPECT_EQ(s.DownPoint, QPoint(7, 8));
  EXPECT_TRUE(s.Measuring);
}

TEST(MeasureSessionTest, CompletedFiguresGiveTheirResultsAndDrawings) {
  // 0,5 units per pixel shown at zoom 2: a quarter unit per display pixel.
  const float upp = 0.5f, zoom = 2.0f;

  const MeasureOutcome line = Clicked(mtLine, {{0, 0}, {30, 40}}).Complete(upp, zoom);
  ASSERT_EQ(line.kind, MeasureOutcome::Line);
  EXPECT_FLOAT_EQ(line.line.Length, 12.5f);
  EXPECT_NEAR(line.line.Angle, -53.1301f, 1e-3);  // downwards on the screen
  ASSERT_EQ(line.figures.size(), 1);
  EXPECT_EQ(line.figures[0].kind, MeasureFigure::Segment);
  EXPECT_EQ(line.figures[0].b, QPoint(30, 40));

  const MeasureOutcome angle = Clicked(mtAngle, {{10, 0}, {0, 0}, {0, 10}}).Complete(upp, zoom);
  ASSERT_EQ(angle.kind, MeasureOutcome::Angle);
  EXPECT_FLOAT_EQ(angle.angle.Angle, 90.0f);
  EXPECT_EQ(angle.figures.size(), 2);

  const MeasureOutcome guide = Clicked(mtGuideAngle, {{0, 0}, {10, 0}, {0, 10}, {0, 20}}).Complete(upp, zoom);
  ASSERT_EQ(guide.kind, MeasureOutcome::Angle);
  EXPECT_FLOAT_EQ(guide.angle.Angle, 90.0f);
  ASSERT_EQ(guide.figures.size(), 2);
  EXPECT_EQ(guide.figures[1].a, QPoint(0, 10));  // the second line, not the gap
  EXPECT_EQ(guide.figures[1].b, QPoint(0, 20));

  const MeasureOutcome circle = Clicked(mtCircle, {{0, 10}, {10, 0}, {20, 10}}).Complete(upp, zoom);
  ASSERT_EQ(circle.kind, MeasureOutcome::Circle);
  EXPECT_FLOAT_EQ(circle.circle.Radius, 2.5f);
  EXPECT_FLOAT_EQ(circle.circle.Diameter, 5.0f);
  ASSERT_EQ(circle.figures.size(), 1);
  EXPECT_EQ(circle.figures[0].kind, MeasureFigure::Circle);
  EXPECT_EQ(circle.figures[0].a, QPoint(10, 10));
  EXPECT_EQ(circle.figures[0].radius, 10);

  const MeasureOutcome quad = Clicked(mtQuad, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Complete(upp, zoom);
  ASSERT_EQ(quad.kind, MeasureOutcome::Quad);
  EXPECT_FLOAT_EQ(quad.quad.Area, 6.25f);
  EXPECT_FLOAT_EQ(quad.quad.Perimeter, 10.0f);
  EXPECT_NEAR(quad.quad.GreaterDiagonal, 3.53553f, 1e-5);
  ASSERT_EQ(quad.figures.size(), 1);
  EXPECT_EQ(quad.figures[0].quad[2], QPoint(10, 10));

  // Two circles: the distance of the centres (10,10) and (40,50).
  const MeasureOutcome two =
      Clicked(mtTwoCircles, {{0, 10}, {10, 0}, {20, 10}, {30, 50}, {40, 40}, {50, 50}}).Complete(upp, zoom);
  ASSERT_EQ(two.kind, MeasureOutcome::Line);
  EXPECT_FLOAT_EQ(two.line.Length, 12.5f);
  ASSERT_EQ(two.figures.size(), 3);
  EXPECT_EQ(two.figures[0].kind, MeasureFigure::Circle);
  EXPECT_EQ(two.figures[1].a, QPoint(40, 50));
  EXPECT_EQ(two.figures[2].kind, MeasureFigure::Segment);
  EXPECT_EQ(two.figures[2].a, QPoint(10, 10));
  EXPECT_EQ(two.figures[2].b, QPoint(40, 50));

  // Points that make no figure show nothing and draw nothing.
  for (const MeasureOutcome &none : {Clicked(mtLine, {{4, 4}, {4, 4}}).Complete(upp, zoom),
                                     Clicked(mtCircle, {{0, 0}, {5, 5}, {10, 10}}).Complete(upp, zoom),
                                     Clicked(mtTwoCircles, {{0, 10}, {10, 0}, {20, 10}, {1, 1}, {2, 2}, {3, 3}})
                                         .Complete(upp, zoom)}) {
    EXPECT_EQ(none.kind, MeasureOutcome::None);
    EXPECT_TRUE(none.figures.isEmpty());
  }
}

TEST(MeasureSessionTest, ScreenMagnification) {
  // A 3 x 4 pixel screen has a 5-pixel diagonal: 355 mm over 5 pixels of
  // 1 mm each is 71 times life size.
  EXPECT_DOUBLE_EQ(ScreenMagnification(355, QSize(3, 4), 1e-3, 1.0), 71.0);
  EXPECT_DOUBLE_EQ(ScreenMagnification(355, QSize(3, 4), 1e-3, 1.5), 106.5);
  EXPECT_NEAR(ScreenMagnification(430, QSize(1920, 1080), 1e-6, 2.0), 390.3932, 1e-4);
}

}  // namespace
