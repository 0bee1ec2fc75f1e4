// The overlay drawn line by line, the slow and plain way: the reference the
// program's banded drawing is checked and timed against. Not part of the
// program.
#include <QPainter>

#include "scales/MastOverlayParts.h"
#include "scales/Mastmetods.h"

void MastBase::DrawOverlayByLines(QPainter &painter, QSize display, float zoom) const {
  const int W = display.width(), H = display.height();
  if (W <= 0 || H <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const int s = OverlayStep(zoom);
  if (Overlay == okSegment && H > 20) {
    DrawSegment(painter, display, s);
    painter.restore();
    return;
  }
  painter.setPen(OverlayPen(OverlayColor()));
  const int cx = W / 2, cy = H / 2;
  auto tick = [&](int i, int gridLength) {
    return Overlay == okGrid ? gridLength : Overlay == okCrossHair ? CrossTick(i) : kFallbackTick;
  };
  painter.drawLine(cx, 0, cx, H - 1);
  painter.drawLine(0, cy, W - 1, cy);
  for (int i = 0; i <= cx / s; ++i) {
    const int t = tick(i, cy);
    painter.drawLine(cx + i * s, cy - t, cx + i * s, cy + t);
    painter.drawLine(cx - i * s, cy - t, cx - i * s, cy + t);
  }
  for (int i = 0; i <= cy / s; ++i) {
    const int t = tick(i, cx);
    painter.drawLine(cx - t, cy + i * s, cx + t, cy + i * s);
    painter.drawLine(cx - t, cy - i * s, cx + t, cy - i * s);
  }
  painter.restore();
}
