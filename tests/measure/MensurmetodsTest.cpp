/*
 * Runs the measuring functions on pixel points whose results can be worked out by hand, then tests
 * the two formatters that turn results into text. The geometry tests pass points, and where it
 * applies a scale factor, and mostly compare results as two-decimal or degree-and-minute strings,
 * so tiny float noise does not matter; exact float comparisons are kept for axis directions,
 * parallel lines and degenerate input. Expected strings carry a decimal comma, so the fixture must
 * set the Russian default locale before a test body runs. The formatter test does not use the
 * fixture and switches the default locale itself.
 */
#include <QLocale>
#include <QPoint>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "measure/Mensurmetods.h"
#include "support/TestSupport.h"

namespace {

// Exponent -2 asks for two decimals. The separator follows the default locale, so the expected
// texts hold only while the fixture's Russian locale is in force.
QString Two(float v) { return FormatValue(v, -2); }

class MeasureTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

// The factor is physical units per displayed pixel and scales the length but not the angle.
// Expected results are texts as Two() prints them.
struct LineCase {
  QPoint p0, p1;
  float factor;
  const char *length;
  const char *angle;
};

TEST_F(MeasureTest, LineLengthAndDirection) {
  // 0.5 / 2.0 = 0.25 mm per displayed pixel, so the 100-pixel line that uses it must read 25,00.
  const float zoom2Factor = 0.5f / 2.0f;  // 0.5 mm per pixel shown at zoom 2.0
  // Screen y grows downwards while angles count upwards as positive, so the vertical difference
  // changes sign. From (0,0) to (30,-40) the line rises 40 over 30, giving 53,13; from (0,0) to
  // (-40,30) it falls towards the left, giving -143,13.
  const LineCase cases[] = {
      {{10, 20}, {110, 20}, 1.0f, "100,00", "0,00"},      // left to right
      {{110, 20}, {10, 20}, 1.0f, "100,00", "180,00"},    // right to left
      {{50, 150}, {50, 50}, 1.0f, "100,00", "90,00"},     // upwards on the screen
      {{50, 50}, {50, 150}, 1.0f, "100,00", "-90,00"},    // downwards
      {{0, 0}, {100, 0}, zoom2Factor, "25,00", "0,00"},
      {{0, 0}, {30, -40}, 1.0f, "50,00", "53,13"},
      {{0, 0}, {-40, 30}, 1.0f, "50,00", "-143,13"},
      {{7, 7}, {-23, -33}, 0.1f, "5,00", "126,87"},
      {{0, 0}, {100, 0}, 0.0f, "0,00", "0,00"},            // a zero scale measures zero
  };
  for (const auto &c : cases) {
    const QPoint p[2] = {c.p0, c.p1};
    LineResult r;
    // The zero-scale row must succeed too: failure means the two points coincide, not that the
    // length came out as 0.
    ASSERT_TRUE(MeasureLine(p, c.factor, r)) << c.p1.x() << "," << c.p1.y();
    EXPECT_EQ(Two(r.Length), QString::fromUtf8(c.length)) << c.p1.x() << "," << c.p1.y();
    EXPECT_EQ(Two(r.Angle), QString::fromUtf8(c.angle)) << c.p1.x() << "," << c.p1.y();
  }
  // The axis directions are exact, not merely close.
  const QPoint left[2] = {{110, 20}, {10, 20}};
  LineResult r;
  MeasureLine(left, 1.0f, r);
  // The sign matters here. The vertical difference is zero, and atan2 with a negative zero and a
  // negative x gives -180 instead of 180.
  EXPECT_EQ(r.Angle, 180.0f);
  const QPoint down[2] = {{50, 50}, {50, 150}};
  MeasureLine(down, 1.0f, r);
  EXPECT_EQ(r.Angle, -90.0f);
}

TEST_F(MeasureTest, LineOnOnePointFailsWithZeroRecord) {
  const QPoint p[2] = {{33, 44}, {33, 44}};
  // Starting from non-zero values proves that the failing call itself writes the zeros.
  LineResult r{5.0f, 7.0f};
  EXPECT_FALSE(MeasureLine(p, 1.0f, r));
  EXPECT_EQ(r.Length, 0.0f);
  EXPECT_EQ(r.Angle, 0.0f);
}

// Four points are stored for both variants; vertex cases leave the last one at QPoint's default
// (0,0), which must not influence the result.
struct AngleCase {
  std::array<QPoint, 4> p;
  bool guide;  // false: vertex angle p0-p1-p2; true: guide lines p0p1, p3p2
  const char *text;
};

TEST_F(MeasureTest, AnglesAtVertexAndBetweenGuideLines) {
  // The near-parallel rows differ by 0.0057 degrees, about 0.34 of a minute, so they read as whole
  // degrees. The mirrored row must carry over to 180°0' rather than show 179°60'.
  const AngleCase cases[] = {
      {{{{10, 0}, {0, 0}, {0, 10}, {}}}, false, "90°0'"},
      {{{{10, 0}, {0, 0}, {10, -10}, {}}}, false, "45°0'"},
      {{{{10, 0}, {0, 0}, {-10, 0}, {}}}, false, "180°0'"},
      {{{{10, 0}, {0, 0}, {25, 0}, {}}}, false, "0°0'"},
      {{{{30, 40}, {0, 0}, {-40, 30}, {}}}, false, "90°0'"},
      {{{{100, 0}, {0, 0}, {17320, 10000}, {}}}, false, "30°0'"},  // 30.0008 degrees
      // Lines drawn the same way and opposite ways.
      {{{{0, 0}, {100, 0}, {0, 50}, {100, 50}}}, true, "0°0'"},
      {{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}, true, "180°0'"},
      {{{{0, 0}, {0, 100}, {0, 50}, {100, 50}}}, true, "90°0'"},
      // Long parallel lines whose rounded length product falls below their
      // dot product: the cosine comes out a hair beyond +-1.
      {{{{4144, 11}, {10, 10}, {4154, 501}, {20, 500}}}, true, "0°0'"},
      {{{{4144, 11}, {10, 10}, {20, 500}, {4154, 501}}}, true, "180°0'"},
      {{{{4144, 11}, {10, 10}, {8288, 22}, {20, 20}}}, true, "0°0'"},
      // Near-parallel: 0.0057 degrees apart.
      {{{{10000, 1}, {0, 0}, {10000, 300}, {0, 300}}}, true, "0°0'"},
      {{{{10000, 1}, {0, 0}, {0, 300}, {10000, 300}}}, true, "180°0'"},
  };
  for (const auto &c : cases) {
    AngleResult r;
    const bool ok = c.guide ? MeasureGuideAngle(c.p.data(), r) : MeasureAngle(c.p.data(), r);
    ASSERT_TRUE(ok) << c.text;
    // acos of a value beyond +-1 is NaN, which is what the long parallel lines would produce if
    // the cosine were not limited to that range.
    EXPECT_FALSE(std::isnan(r.Angle)) << c.text;
    EXPECT_EQ(FormatDegMin(r.Angle), QString::fromUtf8(c.text)) << r.Angle;
  }
  // Parallel lines read exactly 0 and 180.
  AngleResult r;
  // Compared as floats because the degree-and-minute text would hide an error of a fraction of a
  // minute.
  const QPoint same[4] = {{4144, 11}, {10, 10}, {4154, 501}, {20, 500}};
  MeasureGuideAngle(same, r);
  EXPECT_EQ(r.Angle, 0.0f);
  const QPoint opposite[4] = {{4144, 11}, {10, 10}, {20, 500}, {4154, 501}};
  MeasureGuideAngle(opposite, r);
  EXPECT_EQ(r.Angle, 180.0f);
}

TEST_F(MeasureTest, AnglesWithAZeroLengthArmFail) {
  const std::array<QPoint, 4> vertexCases[] = {
      {{{5, 5}, {5, 5}, {9, 1}, {}}},  // p0 on the vertex
      {{{9, 1}, {5, 5}, {5, 5}, {}}},  // p2 on the vertex
  };
  for (const auto &p : vertexCases) {
    AngleResult r;
    EXPECT_FALSE(MeasureAngle(p.data(), r));
  }
  // The first row gives the line p0p1 no length, the second the line p3p2, so each arm is tested
  // on its own.
  const std::array<QPoint, 4> guideCases[] = {
      {{{5, 5}, {5, 5}, {0, 0}, {10, 0}}},
      {{{0, 0}, {10, 0}, {7, 7}, {7, 7}}},
  };
  for (const auto &p : guideCases) {
    AngleResult r;
    EXPECT_FALSE(MeasureGuideAngle(p.data(), r));
  }
  // The vertex variant does not mistake p3 for an arm.
  const QPoint p[4] = {{10, 0}, {0, 0}, {0, 10}, {0, 0}};
  AngleResult r;
  EXPECT_TRUE(MeasureAngle(p, r));
}

// Radius, diameter and circumference grow with the factor and the area with its square: factor 2
// turns 7853,75 into 31415,00. The centre is not scaled.
struct CircleCase {
  std::array<QPoint, 3> p;
  float factor;
  const char *radius, *diameter, *circumference, *area;
  float cx, cy;
};

TEST_F(MeasureTest, CircleThroughThreePoints) {
  // The expected texts rest on pi taken as 3.1415: radius 50 gives 314,15 and 7853,75, where a
  // fuller pi would give 314,16 and 7853,98. In the last row the area 3.1415 * 3750 * 3750 is
  // 44177343.75, but floats of that size are 4 apart, hence 44177344,00.
  const CircleCase cases[] = {
      // Radius 50 around (100, 100), the three points on the circle.
      {{{{150, 100}, {100, 150}, {130, 140}}}, 1.0f, "50,00", "100,00", "314,15", "7853,75", 100, 100},
      {{{{130, 140}, {150, 100}, {100, 150}}}, 1.0f, "50,00", "100,00", "314,15", "7853,75", 100, 100},
      {{{{150, 100}, {100, 150}, {130, 140}}}, 2.0f, "100,00", "200,00", "628,30", "31415,00", 100, 100},
      {{{{0, 0}, {10, 0}, {0, 5}}}, 1.0f, "5,59", "11,18", "35,12", "98,17", 5.0f, 2.5f},
      // Far-apart points at a high zoom: the squares pass 2^31.
      {{{{0, 30000}, {60000, 30000}, {30000, 60000}}}, 0.125f, "3750,00", "7500,00", "23561,25",
       "44177344,00", 30000, 30000},
  };
  for (const auto &c : cases) {
    CircleResult r;
    ASSERT_TRUE(MeasureCircle(c.p.data(), c.factor, r)) << c.radius;
    EXPECT_EQ(Two(r.Radius), QString::fromUtf8(c.radius));
    EXPECT_EQ(Two(r.Diameter), QString::fromUtf8(c.diameter));
    EXPECT_EQ(Two(r.Circumference), QString::fromUtf8(c.circumference));
    EXPECT_EQ(Two(r.Area), QString::fromUtf8(c.area));
    // The centre stays in display pixels whatever the factor.
    EXPECT_FLOAT_EQ(r.CenterX, c.cx);
    EXPECT_FLOAT_EQ(r.CenterY, c.cy);
  }
}

TEST_F(MeasureTest, NoCircleThroughCollinearOrCoincidingPoints) {
  // The lines run diagonally, horizontally and vertically, because a formula based on slopes would
  // divide by zero on the vertical one. Coinciding points are tried in different positions, since
  // two distinct points do not fix a circle either.
  const std::array<QPoint, 3> cases[] = {
      {{{0, 0}, {10, 10}, {20, 20}}},
      {{{-5, 3}, {5, 3}, {100, 3}}},
      {{{7, 1}, {7, 50}, {7, -9}}},
      {{{5, 5}, {5, 5}, {9, 1}}},
      {{{5, 5}, {9, 1}, {9, 1}}},
      {{{4, 4}, {4, 4}, {4, 4}}},
  };
  for (const auto &p : cases) {
    CircleResult r;
    EXPECT_FALSE(MeasureCircle(p.data(), 1.0f, r)) << p[0].x() << "," << p[1].x() << "," << p[2].x();
  }
}

// Corners of a 40 x 30 rectangle, clicked in every one of the 24 orders.
TEST_F(MeasureTest, RectangleInEveryClickOrder) {
  // Listed going round the rectangle, so corners i and (i + 2) % 4 are opposite; the expected
  // vertex order below depends on this.
  const QPoint corners[4] = {{10, 20}, {50, 20}, {50, 50}, {10, 50}};
  // Must start in ascending order: next_permutation returns false after the last ordering, so any
  // other start would skip some of the 24.
  std::array<int, 4> idx = {0, 1, 2, 3};
  int orders = 0;
  do {
    ++orders;
    QPoint p[4];
    for (int k = 0; k < 4; ++k) p[k] = corners[idx[k]];
    QuadResult r;
    ASSERT_TRUE(MeasureQuad(p, 1.0f, r));
    const std::string order = std::to_string(idx[0]) + std::to_string(idx[1]) +
                              std::to_string(idx[2]) + std::to_string(idx[3]);
    EXPECT_EQ(Two(r.GreaterDiagonal), QStringLiteral("50,00")) << order;
    EXPECT_EQ(Two(r.SmallerDiagonal), QStringLiteral("50,00")) << order;
    EXPECT_EQ(Two(r.MeanDiagonal), QStringLiteral("50,00")) << order;
    EXPECT_EQ(Two(r.Area), QStringLiteral("1200,00")) << order;
    EXPECT_EQ(Two(r.Perimeter), QStringLiteral("140,00")) << order;

    // Polygon order: p0 first, its two neighbours (the lower index first),
    // the opposite corner between them.
    const int oppositeCorner = (idx[0] + 2) % 4;
    int opp = 0;
    for (int k = 1; k < 4; ++k)
      if (idx[k] == oppositeCorner) opp = k;
    int neighbours[2], n = 0;
    for (int k = 1; k < 4; ++k)
      if (k != opp) neighbours[n++] = k;
    const int expected[4] = {0, neighbours[0], opp, neighbours[1]};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.VertexX[k], p[expected[k]].x()) << order << " vertex " << k;
      EXPECT_EQ(r.VertexY[k], p[expected[k]].y()) << order << " vertex " << k;
    }
  } while (std::next_permutation(idx.begin(), idx.end()));
  EXPECT_EQ(orders, 24);
}

TEST_F(MeasureTest, GeneralQuadrilateralAndScale) {
  // Shoelace area 2750; diagonals 80.62 and 70.71; sides 60 + 41.23 + 60.83 + 50.99.
  const QPoint crossing[4] = {{0, 0}, {70, 40}, {60, 0}, {10, 50}};
  QuadResult r;
  // At p0 the widest angle lies between p2 and p3, so these become its neighbours and p1 the
  // opposite corner. The polygon is (0,0), (60,0), (70,40), (10,50), although the clicks in their
  // own order would cross.
  MeasureQuad(crossing, 1.0f, r);
  EXPECT_EQ(Two(r.GreaterDiagonal), QStringLiteral("80,62"));
  EXPECT_EQ(Two(r.SmallerDiagonal), QStringLiteral("70,71"));
  EXPECT_EQ(Two(r.MeanDiagonal), QStringLiteral("75,67"));
  EXPECT_EQ(Two(r.Area), QStringLiteral("2750,00"));
  EXPECT_EQ(Two(r.Perimeter), QStringLiteral("213,05"));
  MeasureQuad(crossing, 0.5f, r);
  EXPECT_EQ(Two(r.Area), QStringLiteral("687,50"));  // square units: a quarter
  // Half of the unrounded perimeter 213.0489 is 106.5244, hence 106,52; scaling happens before
  // rounding.
  EXPECT_EQ(Two(r.Perimeter), QStringLiteral("106,52"));

  // Points on one line: (p1, p2) and (p2, p3) both enclose 180 degrees at
  // p0; the earlier pair wins the tie.
  const QPoint line[4] = {{0, 0}, {10, 0}, {-10, 0}, {20, 0}};
  MeasureQuad(line, 1.0f, r);
  // p1 and p2 become the neighbours and p3 the opposite corner, giving x = 0, 10, 20, -10. Had the
  // pair (p2, p3) won, the order would be 0, -10, 10, 20.
  const std::int32_t tieOrder[4] = {0, 10, 20, -10};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.VertexX[k], tieOrder[k]) << k;
  EXPECT_EQ(Two(r.Area), QStringLiteral("0,00"));

  const QPoint same[4] = {{8, 8}, {8, 8}, {8, 8}, {8, 8}};
  // Unlike a line or a circle, a quadrilateral shrunk to one point is a valid result with zero
  // measures.
  EXPECT_TRUE(MeasureQuad(same, 1.0f, r));
  EXPECT_EQ(r.GreaterDiagonal, 0.0f);
  EXPECT_EQ(r.Area, 0.0f);
  EXPECT_EQ(r.Perimeter, 0.0f);
}

TEST_F(MeasureTest, VectorAngleAndPointDistance) {
  EXPECT_EQ(VectorAngle(1, 0, 0, 1), 90.0f);
  // A zero vector has no direction; the agreed answer is 0, not the NaN that dividing by its
  // length would give.
  EXPECT_EQ(VectorAngle(0, 0, 3, 4), 0.0f);  // zero vector
  EXPECT_EQ(VectorAngle(3, 4, 0, 0), 0.0f);
  // Both lengths rounded to floats push these cosines past +-1.
  EXPECT_EQ(VectorAngle(1, 1, 2, 2), 0.0f);
  EXPECT_EQ(VectorAngle(1, 1, -3, -3), 180.0f);
  // The dot product is -700 and the lengths are 50 each, so the cosine is -0.28.
  EXPECT_NEAR(VectorAngle(40, 30, -40, 30), 106.26f, 0.005f);

  EXPECT_DOUBLE_EQ(PointDistance(1, 2, 4, 6), 5.0);
  EXPECT_DOUBLE_EQ(PointDistance(4, 6, 1, 2), 5.0);
  EXPECT_DOUBLE_EQ(PointDistance(0, 0, 50000, 0), 50000.0);  // square beyond 2^31
}

// A negative exponent is the number of decimals to print; zero or a positive one prints the whole
// part alone, without scaling the value.
struct TextCase {
  float value;
  int exponent;
  const char *russian;
  const char *point;
};

TEST(FormatTexts, ValuesAndDegreesOnRussianAndPointLocales) {
  // With no decimals the value is cut towards zero, not rounded: 7.9 gives 7, and -0.5 gives 0
  // without a minus sign. With decimals it is rounded, as 3.14159 to 3,1416.
  const TextCase values[] = {
      {2.345f, -2, "2,35", "2.35"},
      {7.9f, 0, "7", "7"},
      {-7.9f, 0, "-7", "-7"},
      {-0.5f, 0, "0", "0"},
      {12345.9f, 3, "12345", "12345"},
      {1.5f, -1, "1,5", "1.5"},
      {0.25f, -3, "0,250", "0.250"},
      {3.14159f, -4, "3,1416", "3.1416"},
      {2.5f, -5, "2,50000", "2.50000"},
      {0.1234567f, -6, "0,123457", "0.123457"},
      {76800.0f, -2, "76800,00", "76800.00"},  // no group separator
  };
  const struct {
    float angle;
    const char *text;
  } angles[] = {
      {90.0f, "90°0'"}, {30.5f, "30°30'"}, {0.99f, "0°59'"}, {45.5f, "45°30'"},
      {0.7f, "0°42'"},  // stored as 0.69999999
      {180.0f, "180°0'"}, {0.0f, "0°0'"}, {12.25f, "12°15'"},
  };
  const QLocale locales[] = {immtest::kRussian(), QLocale::c()};
  immtest::LocaleScope locale;
  // Index 0 selects the Russian column and index 1 the point column. The degree texts contain no
  // separator, so the same strings must hold under both locales.
  for (int l = 0; l < 2; ++l) {
    QLocale::setDefault(locales[l]);
    for (const auto &c : values)
      EXPECT_EQ(FormatValue(c.value, std::int8_t(c.exponent)), QString::fromUtf8(l ? c.point : c.russian))
          << c.value << " e" << c.exponent;
    for (const auto &c : angles) EXPECT_EQ(FormatDegMin(c.angle), QString::fromUtf8(c.text)) << c.angle;
  }
  // The exponent as stored in a byte: code 250 is -6.
  QLocale::setDefault(locales[0]);
  EXPECT_EQ(FormatValue(1.0f, std::int8_t(std::uint8_t(250))), QStringLiteral("1,000000"));
  // Checks the degree sign by its code point, independently of how the string literals in this
  // source are encoded.
  EXPECT_EQ(FormatDegMin(1.0f).at(1), QChar(0x00B0));
}

}  // namespace
