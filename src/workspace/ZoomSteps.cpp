#include "workspace/ZoomSteps.h"

#include <algorithm>
#include <cmath>

namespace zoomsteps {

namespace {

// Multiples of kStep are exact in binary, so the grid is counted in steps.
int Steps(float zoom) { return int(std::lround(double(zoom) / kStep)); }

}  // namespace

float WheelZoom(float zoom, int notches) {
  int steps = std::max(1, Steps(zoom));
  const int maxSteps = Steps(kMaxWheelZoom);
  for (; notches > 0 && steps < maxSteps; --notches) {
    const int scaled = int(std::lround(steps * 1.25));
    steps = std::min(maxSteps, std::max(steps + 1, scaled));
  }
  for (; notches < 0 && steps > 1; ++notches) {
    const int scaled = int(std::lround(steps / 1.25));
    steps = std::max(1, std::min(steps - 1, scaled));
  }
  // A zoom above the wheel's limit (reached with the buttons) is left as it is
  // by a notch in.
  if (notches > 0 && Steps(zoom) > maxSteps) return zoom;
  return float(steps) * kStep;
}

float FitZoom(QSize picture, QSize view) {
  if (picture.isEmpty() || view.isEmpty()) return kStep;
  const double ratio = std::min(double(view.width()) / picture.width(), double(view.height()) / picture.height());
  int steps = std::max(1, int(ratio / kStep) + 1);
  auto fits = [&](int s) {
    const double z = double(float(s) * kStep);
    return int(z * picture.width()) <= view.width() && int(z * picture.height()) <= view.height();
  };
  while (steps > 1 && !fits(steps)) --steps;
  return float(steps) * kStep;
}

}  // namespace zoomsteps
