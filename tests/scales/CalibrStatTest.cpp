#include <QLocale>
#include <cmath>
#include <vector>

#include "scales/CalibrStat.h"
#include "support/TestSupport.h"

namespace {

struct QuantileCase {
  int n;
  double alphaPercent;
  double expected;
  double tolerance;
};

float LevelFraction(double alphaPercent) { return float(alphaPercent * 0.005); }

// The printed two-sided 95 % table gives five significant digits, so a
// correct value may differ from it by half a unit of the last digit; the
// bisection stops on a bracket narrower than 1e-5, which is added.
TEST(StudentQuantile, FivePercentTable) {
  const QuantileCase cases[] = {
      {1, 5, 12.706, 0.0005 + 1e-5},  {2, 5, 4.3026, 0.00005 + 1e-5}, {3, 5, 3.1824, 0.00005 + 1e-5},
      {4, 5, 2.7764, 0.00005 + 1e-5}, {5, 5, 2.5706, 0.00005 + 1e-5}, {10, 5, 2.2281, 0.00005 + 1e-5},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(StudentQuantile(c.n, LevelFraction(c.alphaPercent)), c.expected, c.tolerance) << "n=" << c.n;
}

// Reference values from a numerical integration of the t density (Simpson's
// rule on x = sqrt(n) tan u, 20000 panels, then bisection; Python standard
// library), a method independent of the closed-form series, rounded to 5
// decimals. They agree with the printed 1 %, 10 % and 0.1 % tables to the
// tables' digits. Tolerance: the 1e-5 bracket, the 5e-6 rounding of the
// reference and two float steps of the result (t is returned as a float).
TEST(StudentQuantile, OtherLevelsAgainstNumericalIntegration) {
  const struct {
    int n;
    double alphaPercent, expected;
  } cases[] = {
      {1, 1, 63.65674},   {3, 1, 5.84091},    {5, 1, 4.03214},    {10, 1, 3.16927},   {30, 1, 2.75000},
      {1, 10, 6.31375},   {3, 10, 2.35336},   {10, 10, 1.81246},  {30, 10, 1.69726},
      {1, 0.1, 636.61925}, {2, 0.1, 31.59905}, {5, 0.1, 6.86883}, {10, 0.1, 4.58689},
  };
  for (const auto &c : cases) {
    const double tolerance = 1e-5 + 5e-6 + 2.4e-7 * c.expected;
    EXPECT_NEAR(StudentQuantile(c.n, LevelFraction(c.alphaPercent)), c.expected, tolerance)
        << "n=" << c.n << " alpha=" << c.alphaPercent;
  }
}

TEST(StudentTail, ClosedFormsOfSmallDegrees) {
  for (unsigned n : {1u, 2u, 3u, 6u, 7u}) EXPECT_NEAR(StudentTail(n, 0.0f), 1.0, 1e-12) << n;
  EXPECT_NEAR(StudentTail(1, 1.0f), 0.5, 1e-12);                                   // Cauchy quartile
  EXPECT_NEAR(StudentTail(2, 2.0f), 1.0 - 2.0 / std::sqrt(6.0), 1e-12);            // 1 - t/sqrt(2+t^2)
  EXPECT_NEAR(StudentTail(3, 1.0f), 1.0 - 2.0 / M_PI * (std::atan(1 / std::sqrt(3.0)) + std::sqrt(3.0) / 4),
              1e-12);
}

// A level of 0 or below closes the bracket on 10000; a tiny level drives t
// far out. Either way the search ends with a t inside the bracket.
TEST(StudentQuantile, EndsForDegenerateLevels) {
  for (int n : {1, 3, 10, 200}) {
    const float atZero = StudentQuantile(n, 0.0f);
    const float negative = StudentQuantile(n, LevelFraction(-5));
    const float tiny = StudentQuantile(n, 1e-30f);
    SCOPED_TRACE(n);
    EXPECT_NEAR(negative, 10000.0f, 0.01f);
    for (float t : {atZero, tiny}) {
      EXPECT_TRUE(std::isfinite(t));
      EXPECT_LE(t, 10000.0f);
      EXPECT_GT(t, StudentQuantile(n, LevelFraction(0.1)));
    }
  }
  CalibrSeries s;
  for (double x : {10.0, 11.0, 50.0}) {
    s.CurrentLength = x;
    s.AddSample();
  }
  s.RejectOutliers(0.0);
  EXPECT_EQ(s.SampleCount(), 3);
}

CalibrSeries SeriesOf(const std::vector<double> &lengths) {
  CalibrSeries s;
  for (double x : lengths) {
    s.CurrentLength = x;
    s.AddSample();
  }
  return s;
}

TEST(CalibrSeries, GrowsWithMeanAndStandardError) {
  CalibrSeries s;
  EXPECT_EQ(s.SampleCount(), 0);
  const struct {
    double length, mean, stdError;
  } steps[] = {{200, 200, 0}, {199, 199.5, 0.5}, {201, 200, std::sqrt(1.0 / 3.0)}};
  for (const auto &step : steps) {
    s.CurrentLength = step.length;
    s.AddSample();
    EXPECT_DOUBLE_EQ(s.SampleMean, step.mean);
    EXPECT_NEAR(s.StdError, step.stdError, 1e-12);
  }
  EXPECT_EQ(s.SampleCount(), 3);
  // t = 3.1824 for n = 3: bounds 198.16 to 201.84 keep all three.
  s.RejectOutliers(5.0);
  s.ComputeStatistics();
  EXPECT_EQ(s.Samples, (std::vector<double>{200, 199, 201}));
  EXPECT_NEAR(s.StdError, 0.577, 0.0005);

  s.ClearSeries();
  EXPECT_EQ(s.SampleCount(), 0);
  EXPECT_EQ(s.SampleMean, 0.0);
  EXPECT_EQ(s.StdError, 0.0);
  EXPECT_EQ(s.CurrentLength, 0.0);
}

TEST(CalibrSeries, RejectsLengthsOutsideTheInterval) {
  CalibrSeries s = SeriesOf({100, 101, 99, 100, 130});
  EXPECT_DOUBLE_EQ(s.SampleMean, 106.0);
  EXPECT_NEAR(s.StdError, 6.0083, 0.00005);
  // t = 2.5706 for n = 5: bounds 90.555 to 121.445.
  s.RejectOutliers(5.0);
  EXPECT_EQ(s.Samples, (std::vector<double>{100, 101, 99, 100}));
  s.ComputeStatistics();
  EXPECT_DOUBLE_EQ(s.SampleMean, 100.0);
  EXPECT_NEAR(s.StdError, 0.41, 0.005);

  // Two neighbouring outliers: the walk checks the length that moves up.
  // Mean 106.1, standard error 4.067, t = 2.2281: bounds 97.04 to 115.16.
  s = SeriesOf({100, 130, 131, 100, 100, 100, 100, 100, 100, 100});
  s.RejectOutliers(5.0);
  EXPECT_EQ(s.Samples, std::vector<double>(8, 100.0));

  // Low outliers go as well as high ones.
  s = SeriesOf({100, 101, 99, 100, 70});
  s.RejectOutliers(5.0);
  EXPECT_EQ(s.Samples, (std::vector<double>{100, 101, 99, 100}));
}

// A level typed as the interval (95 for 95 %) narrows the bounds to almost
// nothing: when no length would remain, the series stays whole.
TEST(CalibrSeries, ALevelThatRejectsEveryLengthKeepsTheSeries) {
  const struct {
    double level;
    bool remains;
    std::vector<double> after;
  } rows[] = {
      {95.0, false, {199, 201, 198}},  // mean 199.33, t = 0.066: bounds +-0.06
      {5.0, true, {199, 201, 198}},
      {60.0, true, {199}},  // t = 0.77: bounds 198.65 to 200.01
  };
  for (const auto &row : rows) {
    CalibrSeries s = SeriesOf({199, 201, 198});
    EXPECT_EQ(s.RejectOutliers(row.level), row.remains) << row.level;
    EXPECT_EQ(s.Samples, row.after) << row.level;
  }
}

TEST(CalibrSeries, TwoLengthsAreNeverRejected) {
  for (double level : {5.0, 50.0, 99.0}) {
    CalibrSeries s = SeriesOf({1, 1000});
    s.RejectOutliers(level);
    EXPECT_EQ(s.SampleCount(), 2) << level;
  }
}

TEST(CalibrSeries, KeepsEveryLengthBeyondTwoHundred) {
  CalibrSeries s;
  double sum = 0;
  for (int i = 0; i < 250; ++i) {
    s.CurrentLength = 100 + i % 7;
    sum += s.CurrentLength;
    s.AddSample();
  }
  ASSERT_EQ(s.SampleCount(), 250);
  EXPECT_EQ(s.Samples[249], 100 + 249 % 7);
  EXPECT_NEAR(s.SampleMean, sum / 250, 1e-9);
  // Mean 102.98, standard error 0.126, t about 1.97: only the 36 lengths
  // of 103 lie within 102.73 to 103.23.
  s.RejectOutliers(5.0);
  EXPECT_EQ(s.Samples, std::vector<double>(36, 103.0));
}

TEST(ParseLevelStrict, OnlyTheLocaleDecimalSeparator) {
  const struct {
    const char *text;
    bool russianOk, pointOk;
    double value;
  } cases[] = {
      {"5", true, true, 5}, {"2,5", true, false, 2.5}, {"2.5", false, true, 2.5}, {"", false, false, 0},
      {"abc", false, false, 0}, {"5%", false, false, 0}, {"1\u00a0000", false, false, 0},
      {"1,000", true, false, 1.0},
  };
  immtest::LocaleScope locale;
  for (int l = 0; l < 2; ++l) {
    QLocale::setDefault(l == 0 ? immtest::kRussian() : QLocale::c());
    for (const auto &c : cases) {
      double v = -1;
      const bool expectOk = l == 0 ? c.russianOk : c.pointOk;
      EXPECT_EQ(ParseLevelStrict(QString::fromUtf8(c.text), &v), expectOk) << c.text << " locale " << l;
      if (expectOk) EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      else EXPECT_EQ(v, -1.0) << c.text;  // untouched on failure
    }
  }
}

// The scale a calibration hands over divides the physical size by the exact
// mean; a mean whose one-decimal text reads as 0 divides as 1; a size left
// as the dialog wrote it is the exact mean. Under either locale.
TEST(CalibrationResult, DividesBySizeOverTheExactMean) {
  const struct {
    double mean;
    float size;
    bool sizeIsTheMean;
    double screen;
    float scale;
  } cases[] = {
      {200.0, 1.0f, false, 200.0, 0.005f},
      {599.0 / 3.0, 1.0f, false, 599.0 / 3.0, float(3.0 / 599.0)},  // 1 mm over 199,667 px
      {100.0 + 1.0 / 3.0, 50.15f, false, 100.0 + 1.0 / 3.0, float(50.15f / (100.0 + 1.0 / 3.0))},
      {12.25, 12.3f, false, 12.25, float(12.3f / 12.25)},
      {0.05, 1.0f, false, 0.05, 20.0f},
      {0.04, 3.0f, false, 1.0, 3.0f},  // reads as 0,0
      {0.0, 2.0f, false, 1.0, 2.0f},
      // Untouched: the size is the mean itself, so a pixel calibration is 1.
      {100.0 + 1.0 / 3.0, 100.3f, true, 100.0 + 1.0 / 3.0, 1.0f},
      {599.0 / 3.0, 199.7f, true, 599.0 / 3.0, 1.0f},
      {0.04, 0.0f, true, 1.0, 0.0f},  // "0,0" over a mean that reads as 0
  };
  immtest::LocaleScope locale;
  for (const QLocale &l : {immtest::kRussian(), QLocale::c()}) {
    QLocale::setDefault(l);
    for (const auto &c : cases) {
      CalibrationResult r;
      r.MeanLength = c.mean;
      r.PhysicalSize = c.size;
      r.SizeIsTheMean = c.sizeIsTheMean;
      EXPECT_DOUBLE_EQ(r.ScreenLength(), c.screen) << c.mean;
      EXPECT_EQ(r.UnitsPerPixel(), c.scale) << c.mean << " " << c.sizeIsTheMean;
    }
  }
}

}  // namespace
