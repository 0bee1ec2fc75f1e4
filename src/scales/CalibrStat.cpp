#include "scales/CalibrStat.h"

#include <QLocale>
#include <cmath>

#include "base/NumberText.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void CalibrSeries::ClearSeries() {
  Samples.clear();
  SampleMean = CurrentLength = StdError = 0.0;
}

void CalibrSeries::AddSample() {
  Samples.push_back(CurrentLength);
  ComputeStatistics();
}

void CalibrSeries::ComputeStatistics() {
  StdError = 0.0;
  const std::size_t n = Samples.size();
  if (n == 0) {
    SampleMean = 0.0;
    return;
  }
  if (n == 1) {
    SampleMean = Samples[0];
    return;
  }
  double sum = 0.0;
  for (double x : Samples) sum += x;
  SampleMean = sum / double(n);
  double squares = 0.0;
  for (double x : Samples) squares += (x - SampleMean) * (x - SampleMean);
  StdError = std::sqrt(squares / (double(n - 1) * double(n)));
}

bool CalibrSeries::RejectOutliers(double alphaPercent) {
  if (SampleCount() <= 2) return true;
  const float a = float(alphaPercent * 0.005);  // half the level, as a fraction
  const float t = StudentQuantile(SampleCount(), a);
  const float lower = float(SampleMean - double(t) * StdError);
  const float upper = float(SampleMean + double(t) * StdError);
  std::vector<double> kept;
  kept.reserve(Samples.size());
  for (double x : Samples)
    if (!(x < lower || x > upper)) kept.push_back(x);
  if (kept.empty()) return false;
  Samples = std::move(kept);
  return true;
}

double StudentTail(unsigned n, float t) {
  // Abramowitz and Stegun 26.7.3 (odd n) and 26.7.4 (even n).
  const double theta = std::atan(double(t) / std::sqrt(double(n)));
  const double c = std::cos(theta) * std::cos(theta);
  double A;
  // The term limits are written as 2k + 3 <= n and 2k + 2 <= n so that an
  // unsigned n below 3 never wraps into an endless sum.
  if (n % 2 == 1) {
    A = 2.0 * theta / kPi;
    if (n > 1) {
      double e = 1.0, S = 1.0;
      for (unsigned k = 1; 2 * k + 3 <= n; ++k) {
        e = e * c * (2.0 * k) / (2.0 * k + 1.0);
        S += e;
      }
      A += 2.0 / kPi * std::sin(theta) * std::cos(theta) * S;
    }
  } else {
    double e = 1.0, S = 1.0;
    for (unsigned k = 1; 2 * k + 2 <= n; ++k) {
      e = e * c * (2.0 * k - 1.0) / (2.0 * k);
      S += e;
    }
    A = std::sin(theta) * S;
  }
  return 1.0 - A;
}

float StudentQuantile(int n, float a) {
  // The bracket is kept in double: in float, two neighbouring values near
  // 10000 lie 0.001 apart and the width could never fall below the limit.
  // In double it halves every step, so the loop ends after 30 steps
  // whatever a is.
  const unsigned dof = n > 0 ? unsigned(n) : 0u;
  double lower = 0.0, upper = 10000.0, mid = 0.0;
  do {
    mid = (lower + upper) * 0.5;
    if (StudentTail(dof, float(mid)) - 2.0 * double(a) >= 0.0)
      lower = mid;
    else
      upper = mid;
  } while (upper - lower >= 0.00001);
  return float(mid);
}

bool ParseLevelStrict(const QString &text, double *value) {
  QLocale loc;
  loc.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = loc.toDouble(text, &ok);
  if (ok && value) *value = v;
  return ok;
}

double CalibrationResult::ScreenLength() const {
  return ParseNumber(FormatFixed(MeanLength, 1)) == 0.0f ? 1.0 : MeanLength;
}

float CalibrationResult::UnitsPerPixel() const {
  // Dividing by the one-decimal text of the mean put 1 mm over 199,667 px at
  // 0,005008 instead of 0,0050083, 0,02 % off before any rounding.
  const bool zeroMean = ParseNumber(FormatFixed(MeanLength, 1)) == 0.0f;
  const double size = SizeIsTheMean && !zeroMean ? MeanLength : double(PhysicalSize);
  return float(size / ScreenLength());
}
