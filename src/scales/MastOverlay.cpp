// The scale-bar overlay: a segment with its length, a cross-hair or a grid,
// drawn as bands over the exposed part only.
#include "scales/Mastmetods.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "scales/MastOverlayParts.h"
#include "base/NumberText.h"

int MastBase::OverlayStep(float zoom) const {
  const ScaleEntry e = GetEntry(Current);
  // Quotient in double precision of the two stored floats. A quotient that
  // is not finite (a zero, infinite or NaN value in the file), zero or
  // negative gives the 1-pixel step; a huge finite one the upper bound,
  // which is longer than any display. No undefined conversion either way.
  const double quotient = double(e.BarLength) / double(e.UnitsPerPixel);
  if (!std::isfinite(quotient)) return 1;
  const double imagePixels = quotient >= 1.0 ? std::trunc(std::min(quotient, double(kMaxOverlayStep))) : 0.0;
  const double display = imagePixels * double(zoom);
  if (!(display >= 1.0)) return 1;
  return int(std::trunc(std::min(display, double(kMaxOverlayStep))));
}

namespace {

// The pixels a 2-pixel flat-capped line covers: along the line from the
// lower to the higher end (the higher end excluded), across it the columns
// or rows c - 1 and c.
QRect VerticalBand(int x, int y0, int y1) { return QRect(x - 1, y0, 2, y1 - y0); }
QRect HorizontalBand(int y, int x0, int x1) { return QRect(x0, y - 1, x1 - x0, 2); }

// Collects bands in increasing order along one axis and fills runs that
// touch or overlap (same extent across) as one rectangle.
class BandFiller {
 public:
  BandFiller(QPainter &p, const QColor &c, const QRect &clip, bool vertical)
      : p_(p), color_(c), clip_(clip), vertical_(vertical) {}
  ~BandFiller() { Flush(); }
  void Add(const QRect &r) {
    if (r.isEmpty()) return;
    if (!cur_.isEmpty()) {
      if (vertical_ && r.top() == cur_.top() && r.height() == cur_.height() && r.left() <= cur_.right() + 1) {
        cur_.setRight(std::max(cur_.right(), r.right()));
        return;
      }
      if (!vertical_ && r.left() == cur_.left() && r.width() == cur_.width() && r.top() <= cur_.bottom() + 1) {
        cur_.setBottom(std::max(cur_.bottom(), r.bottom()));
        return;
      }
      Flush();
    }
    cur_ = r;
  }
  void Flush() {
    const QRect r = cur_ & clip_;
    if (!r.isEmpty()) p_.fillRect(r, color_);
    cur_ = QRect();
  }

 private:
  QPainter &p_;
  QColor color_;
  QRect clip_;
  bool vertical_;
  QRect cur_;
};

long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

}  // namespace

void MastBase::DrawSegment(QPainter &painter, QSize display, int step) const {
  const int H = display.height();
  const QString text = FormatGeneral15(double(GetEntry(Current).BarLength)) + QLatin1Char(' ') + UnitText(-1);
  const QFontMetrics fm = painter.fontMetrics();
  const int b = std::max(fm.horizontalAdvance(text), step);
  // The box from (8, H - 25) to (b + 12, H - 6), right and bottom edges
  // excluded.
  painter.fillRect(QRect(8, H - 25, b + 4, 19), Qt::white);
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  painter.drawText(QPoint(10, H - 25 + fm.ascent()), text);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(OverlayPen(OverlayColor()));
  painter.drawLine(10, H - 10, 10 + step, H - 10);
  painter.drawLine(10, H - 13, 10, H - 8);
  painter.drawLine(10 + step, H - 13, 10 + step, H - 8);
}

void MastBase::DrawOverlay(QPainter &painter, QSize display, float zoom, const QRect &exposed) const {
  const int W = display.width(), H = display.height();
  if (W <= 0 || H <= 0 || exposed.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setClipRect(exposed, Qt::IntersectClip);
  const int s = OverlayStep(zoom);
  if (Overlay == okSegment && H > 20) {
    DrawSegment(painter, display, s);
    painter.restore();
    return;
  }
  const QColor color = OverlayColor();
  const long long cx = W / 2, cy = H / 2;
  const bool grid = Overlay == okGrid, cross = Overlay == okCrossHair;
  auto tick = [&](int i, long long gridLength) -> long long {
    return grid ? gridLength : cross ? CrossTick(i) : kFallbackTick;
  };
  const long long L = exposed.left(), R = exposed.right(), T = exposed.top(), B = exposed.bottom();

  // The axes.
  painter.fillRect(VerticalBand(int(cx), 0, H - 1) & exposed, color);
  painter.fillRect(HorizontalBand(int(cy), 0, W - 1) & exposed, color);

  // Vertical lines at x = cx -+ i*s, i = 0 .. cx/s; a band covers the
  // columns x-1 and x, so it meets the exposed columns when L <= x <= R+1.
  {
    const long long n = cx / s;
    const long long minusLo = std::max(0LL, CeilDiv(cx - R - 1, s));
    const long long minusHi = std::min(n, FloorDiv(cx - L, s));
    const long long plusLo = std::max(0LL, CeilDiv(L - cx, s));
    const long long plusHi = std::min(n, FloorDiv(R + 1 - cx, s));
    // A band's rows are cy - t .. cy + t - 1; skip the loop when even the
    // longest misses the exposed rows.
    const long long tMax = grid ? cy : 6;
    if (cy - tMax <= B && cy + tMax - 1 >= T) {
      BandFiller fill(painter, color, exposed, true);
      for (long long i = minusHi; i >= minusLo; --i) {
        const long long t = tick(int(i % 10), cy);
        fill.Add(VerticalBand(int(cx - i * s), int(cy - t), int(cy + t)));
      }
      for (long long i = plusLo; i <= plusHi; ++i) {
        const long long t = tick(int(i % 10), cy);
        fill.Add(VerticalBand(int(cx + i * s), int(cy - t), int(cy + t)));
      }
    }
  }
  // Horizontal lines at y = cy -+ i*s, i = 0 .. cy/s.
  {
    const long long n = cy / s;
    const long long minusLo = std::max(0LL, CeilDiv(cy - B - 1, s));
    const long long minusHi = std::min(n, FloorDiv(cy - T, s));
    const long long plusLo = std::max(0LL, CeilDiv(T - cy, s));
    const long long plusHi = std::min(n, FloorDiv(B + 1 - cy, s));
    const long long tMax = grid ? cx : 6;
    if (cx - tMax <= R && cx + tMax - 1 >= L) {
      BandFiller fill(painter, color, exposed, false);
      for (long long i = minusHi; i >= minusLo; --i) {
        const long long t = tick(int(i % 10), cx);
        fill.Add(HorizontalBand(int(cy - i * s), int(cx - t), int(cx + t)));
      }
      for (long long i = plusLo; i <= plusHi; ++i) {
        const long long t = tick(int(i % 10), cx);
        fill.Add(HorizontalBand(int(cy + i * s), int(cx - t), int(cx + t)));
      }
    }
  }
  painter.restore();
}
