#pragma once
// Statistics of a calibration series: the lengths of a reference object
// drawn on an image, their mean and standard error, and the rejection of
// lengths outside a Student confidence interval of the mean.

#include <QString>
#include <vector>

struct CalibrSeries {
  std::vector<double> Samples;  // lengths in image pixels, in the order measured
  double SampleMean = 0.0;
  double CurrentLength = 0.0;  // the length just measured
  double StdError = 0.0;       // s / sqrt(n), s the sample standard deviation

  int SampleCount() const { return static_cast<int>(Samples.size()); }

  // Empties the series and zeroes the three values.
  void ClearSeries();
  // Appends CurrentLength (the series grows without limit), then
  // ComputeStatistics.
  void AddSample();
  // SampleMean and StdError from Samples.
  void ComputeStatistics();
  // Removes, in one pass, the lengths outside SampleMean +- t * StdError,
  // t the Student quantile for `alphaPercent` per cent and SampleCount
  // degrees of freedom. Series of two or fewer stay whole. Uses the
  // statistics as they stand and leaves them stale: call
  // ComputeStatistics afterwards. When no length would remain, nothing is
  // removed and the result is false: an empty series has no scale.
  bool RejectOutliers(double alphaPercent);
};

// What a confirmed calibration hands to the scale editor: the mean length
// of the series, how many lengths were measured and how many of them were
// kept, and the physical size typed for the mean with its unit.
struct CalibrationResult {
  double MeanLength = 0.0;  // image pixels
  int MeasuredCount = 0;    // before the rejection
  int KeptCount = 0;        // after it
  float PhysicalSize = 0.0f;
  int UnitIndex = 0;  // position in the unit list
  // The physical size field still held the text the dialog put there (the
  // mean): the size is then the exact mean, not its one-decimal text.
  bool SizeIsTheMean = false;

  // The divisor: the exact mean; a mean whose one-decimal text reads as 0
  // counts as 1, so that the quotient stays finite.
  double ScreenLength() const;
  // The length of one pixel in the unit: the physical size over
  // ScreenLength(), in float. An untouched pixel calibration gives exactly 1.
  float UnitsPerPixel() const;
};

// Probability that |T| >= t for Student's t with n degrees of freedom.
double StudentTail(unsigned n, float t);

// The t in [0, 10000] whose two-sided tail is 2a (a = 0.025 gives the 95 %
// critical value). Always ends, also for a <= 0 and very small a.
float StudentQuantile(int n, float a);

// Reads a level typed by the user with the locale's strict conversion: only
// the locale's decimal separator, no group separators. False on bad text.
bool ParseLevelStrict(const QString &text, double *value);
