#pragma once
// Geometry behind the measuring tools and the texts of their results.
// Pure functions: points in display coordinates in, records out; nothing is
// drawn here and no widget header is included.

#include <QPoint>
#include <QString>
#include <cstdint>

// Length and direction of a segment.
struct LineResult {
  float Length = 0.0f;  // scale units
  float Angle = 0.0f;   // degrees, counter-clockwise on the screen, (-180, 180]
};

// Angle at a vertex or between two guide lines.
struct AngleResult {
  float Angle = 0.0f;  // degrees, 0 to 180
};

// Circle through three points.
struct CircleResult {
  float CenterX = 0.0f;  // display pixels, not scaled
  float CenterY = 0.0f;
  float Radius = 0.0f;         // scale units
  float Diameter = 0.0f;       // scale units
  float Area = 0.0f;           // square units
  float Circumference = 0.0f;  // scale units
};

// Convex quadrilateral from four points clicked in any order.
struct QuadResult {
  float GreaterDiagonal = 0.0f;  // scale units
  float SmallerDiagonal = 0.0f;
  float MeanDiagonal = 0.0f;
  float Area = 0.0f;       // square units
  float Perimeter = 0.0f;  // scale units
  std::int32_t VertexX[4] = {0, 0, 0, 0};  // the input points in polygon order
  std::int32_t VertexY[4] = {0, 0, 0, 0};
};

// Each operation reads its points from `p` (p[0], p[1], ... as many as it
// needs, display coordinates) and returns true when a result was computed.
// `LengthFactor` is scale units per display pixel; it only multiplies.

// p0, p1. False (Length 0, Angle 0) when the two points coincide.
bool MeasureLine(const QPoint *p, float LengthFactor, LineResult &result);

// Angle p0-p1-p2 at the vertex p1. False when p0 or p2 equals p1.
bool MeasureAngle(const QPoint *p, AngleResult &result);

// Angle between the lines p0->p1 and p3->p2 (a = p0 - p1, b = p2 - p3), so
// parallel lines drawn the same way give 0 and drawn opposite ways 180.
// False when either line has length zero.
bool MeasureGuideAngle(const QPoint *p, AngleResult &result);

// Circle through p0, p1, p2. False when the three points lie on one line
// (two equal points included).
bool MeasureCircle(const QPoint *p, float LengthFactor, CircleResult &result);

// Quadrilateral through p0..p3. Always true; a degenerate figure gives zeros
// where its diagonals vanish.
bool MeasureQuad(const QPoint *p, float LengthFactor, QuadResult &result);

// Angle between the vectors (ax, ay) and (bx, by) in degrees, 0 to 180;
// 0 when either vector has length zero.
float VectorAngle(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);

// Distance between two points.
double PointDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// Text of `value` for a decimal exponent: -6 .. -1 give that many decimals
// ("0.00" for -2) with the locale's separator; any other exponent gives the
// value truncated towards zero as a whole number.
QString FormatValue(float value, std::int8_t exponent);

// Degrees and whole minutes: 45.5 gives 45°30'.
QString FormatDegMin(float angle);
