#include "measure/Mensurmetods.h"

#include <QChar>
#include <algorithm>
#include <cmath>

#include "base/NumberText.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double ToDegrees(double radians) { return radians * 180.0 / kPi; }
double ToRadians(double degrees) { return degrees * kPi / 180.0; }

// Rounding can push a quotient of parallel vectors a hair beyond +-1, where
// the arc cosine has no value; parallel lines must read exactly 0 or 180.
double ClampedAcosDegrees(double cosine) {
  return ToDegrees(std::acos(std::clamp(cosine, -1.0, 1.0)));
}

// Coordinate differences and squares are exact integers before they become
// floating point. They are formed in 64 bits: the same numbers as 32-bit
// arithmetic wherever that fits, and still right when a high zoom puts
// display coordinates beyond 46340, where a 32-bit square overflows.
using Int = std::int64_t;

Int X(const QPoint &p) { return p.x(); }
Int Y(const QPoint &p) { return p.y(); }

}  // namespace

bool MeasureLine(const QPoint *p, float LengthFactor, LineResult &result) {
  const float dx = float(X(p[1]) - X(p[0]));
  const float dy = float(Y(p[0]) - Y(p[1]));  // positive when p1 lies higher on the screen
  const float length = float(std::sqrt(double(dx) * dx + double(dy) * dy));
  if (length == 0.0f) {
    result = LineResult{};
    return false;
  }
  double direction = ClampedAcosDegrees(double(dx) / length);
  if (dy < 0.0f) direction = -direction;
  result.Length = float(double(length) * LengthFactor);
  result.Angle = float(direction);
  return true;
}

namespace {

bool AngleOfVectors(float ax, float ay, float bx, float by, AngleResult &result) {
  const float product = float(std::sqrt(double(ax) * ax + double(ay) * ay) *
                              std::sqrt(double(bx) * bx + double(by) * by));
  if (product == 0.0f) {
    result = AngleResult{};
    return false;
  }
  result.Angle = float(ClampedAcosDegrees((double(ax) * bx + double(ay) * by) / product));
  return true;
}

}  // namespace

bool MeasureAngle(const QPoint *p, AngleResult &result) {
  return AngleOfVectors(float(X(p[0]) - X(p[1])), float(Y(p[0]) - Y(p[1])),
                        float(X(p[2]) - X(p[1])), float(Y(p[2]) - Y(p[1])), result);
}

bool MeasureGuideAngle(const QPoint *p, AngleResult &result) {
  return AngleOfVectors(float(X(p[0]) - X(p[1])), float(Y(p[0]) - Y(p[1])),
                        float(X(p[2]) - X(p[3])), float(Y(p[2]) - Y(p[3])), result);
}

bool MeasureCircle(const QPoint *p, float LengthFactor, CircleResult &result) {
  const Int x0 = X(p[0]), y0 = Y(p[0]), x1 = X(p[1]), y1 = Y(p[1]), x2 = X(p[2]), y2 = Y(p[2]);
  // Cramer's rule on the two chord bisector equations.
  const float a = float(x0 - x1), b = float(y0 - y1), c = float(x0 - x2), d = float(y0 - y2);
  const float e = float(y0 * y0 - y1 * y1 + x0 * x0 - x1 * x1) * 0.5f;
  const float f = float(y0 * y0 - y2 * y2 + x0 * x0 - x2 * x2) * 0.5f;
  const double det = double(a) * d - double(c) * b;
  if (det == 0.0) {
    result = CircleResult{};
    return false;
  }
  result.CenterX = float((double(e) * d - double(f) * b) / det);
  result.CenterY = float((double(f) * a - double(e) * c) / det);
  const double rx = double(x0) - result.CenterX, ry = double(y0) - result.CenterY;
  result.Radius = float(std::sqrt(rx * rx + ry * ry) * LengthFactor);
  result.Diameter = 2.0f * result.Radius;
  result.Circumference = float(3.1415 * result.Diameter);
  result.Area = float(double(result.Circumference) * result.Diameter * 0.25);
  return true;
}

bool MeasureQuad(const QPoint *p, float LengthFactor, QuadResult &result) {
  auto angleAtP0 = [p](int i, int j) {
    return VectorAngle(std::int32_t(X(p[i]) - X(p[0])), std::int32_t(Y(p[i]) - Y(p[0])),
                       std::int32_t(X(p[j]) - X(p[0])), std::int32_t(Y(p[j]) - Y(p[0])));
  };
  // The neighbours of p0 enclose the widest angle at p0; on a tie the
  // earlier pair stays.
  int lo = 1, hi = 2;
  float widest = angleAtP0(1, 2);
  const int candidates[2][2] = {{1, 3}, {2, 3}};
  for (const auto &pair : candidates) {
    const float angle = angleAtP0(pair[0], pair[1]);
    if (angle > widest) {
      widest = angle;
      lo = pair[0];
      hi = pair[1];
    }
  }
  const int opposite = 6 - lo - hi;  // the index of 1..3 that is neither neighbour
  const int order[4] = {0, lo, opposite, hi};
  QPoint v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = p[order[k]];
    result.VertexX[k] = v[k].x();
    result.VertexY[k] = v[k].y();
  }
  auto dist = [&v](int i, int j) { return PointDistance(v[i].x(), v[i].y(), v[j].x(), v[j].y()); };

  const float d1 = float(dist(0, 2) * LengthFactor);
  const float d2 = float(dist(1, 3) * LengthFactor);
  const float between = VectorAngle(v[2].x() - v[0].x(), v[2].y() - v[0].y(),
                                    v[3].x() - v[1].x(), v[3].y() - v[1].y());
  result.Area = float(0.5 * d1 * d2 * std::sin(ToRadians(between)));
  result.GreaterDiagonal = std::max(d1, d2);
  result.SmallerDiagonal = std::min(d1, d2);
  result.MeanDiagonal = float((double(d1) + d2) * 0.5);
  // Sides summed in display pixels, scaled once.
  result.Perimeter = float((dist(0, 1) + dist(1, 2) + dist(2, 3) + dist(3, 0)) * LengthFactor);
  return true;
}

float VectorAngle(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  const float la = float(std::sqrt(double(Int(ax) * ax + Int(ay) * ay)));
  const float lb = float(std::sqrt(double(Int(bx) * bx + Int(by) * by)));
  const double product = double(la) * lb;
  if (product == 0.0) return 0.0f;
  return float(ClampedAcosDegrees(double(Int(ax) * bx + Int(ay) * by) / product));
}

double PointDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Int dx = Int(x2) - x1, dy = Int(y2) - y1;
  return std::sqrt(double(dx * dx + dy * dy));
}

QString FormatValue(float value, std::int8_t exponent) {
  if (exponent >= -6 && exponent <= -1) return FormatFixed(value, -exponent);
  const double whole = std::trunc(double(value));
  if (std::fabs(whole) < 9.0e18) return FormatInteger(static_cast<long long>(whole));
  return QString::number(whole, 'f', 0);
}

QString FormatDegMin(float angle) {
  const double degrees = std::trunc(double(angle));
  // 60.0000240000096 rather than 60: a fraction stored a hair below its
  // decimal value (0.7 as 0.69999999) still gives its full minutes, 42.
  const double minutes = std::trunc((double(angle) - degrees) * 1000.0 * 0.0600000240000096);
  return FormatInteger(static_cast<long long>(degrees)) + QChar(0x00B0) +
         FormatInteger(static_cast<long long>(minutes)) + QLatin1Char('\'');
}
