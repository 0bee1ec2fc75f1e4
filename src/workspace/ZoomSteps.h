#pragma once
// Zoom factors for the wheel, the pinch and "fit into the view". Plain
// arithmetic on the 0.125 grid the toolbar's zoom buttons step on; no widget
// header here.

#include <QSize>

namespace zoomsteps {

constexpr float kStep = 0.125f;  // the toolbar's step and the smallest zoom
// The wheel stops here: a picture wider than Qt's largest widget (16 777 215
// pixels) cannot be shown.
constexpr float kMaxWheelZoom = 64.0f;

// The zoom after `notches` wheel notches (positive in, negative out): each
// notch multiplies by about 1.25, rounded to the grid, at least one grid step,
// never below kStep nor (when zooming in) above kMaxWheelZoom.
float WheelZoom(float zoom, int notches);

// The largest grid zoom (at least kStep) at which a picture of `picture`
// pixels, shown trunc(zoom x size), fits into `view`.
float FitZoom(QSize picture, QSize view);

}  // namespace zoomsteps
