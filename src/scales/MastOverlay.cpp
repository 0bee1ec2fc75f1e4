// The scale-bar overlay: a segment with its length, a cross-hair or a grid,
// drawn as bands over the exposed part only.
#include "scales/Mastmetods.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "scales/MastOverlayParts.h"
#include "base/NumberText.h"
#include "base/UiLanguage.h"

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

// The picture a painter writes into when its pixels can be set directly:
// a raster QImage of 32-bit pixels under an integer translation, at full
// opacity, with the opaque overlay colour. `clip` is everything the painter
// may touch, in the picture's pixels: its own clip, the system clip (a
// widget's exposed region) and the picture's rectangle.
struct RowTarget {
  uchar *bits = nullptr;
  qsizetype bytesPerLine = 0;
  QPoint offset;
  QRegion clip;
  quint32 value = 0;
};

std::optional<RowTarget> RowTargetOf(QPainter &p, const QColor &color) {
  QPaintEngine *engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || color.alpha() != 255 || p.opacity() != 1.0 ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return std::nullopt;
  QPaintDevice *device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  auto *image = static_cast<QImage *>(device);
  const QImage::Format f = image->format();
  if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
      !image->isDetached())
    return std::nullopt;
  const QTransform &t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) ||
      std::abs(t.dx()) > 1e9 || std::abs(t.dy()) > 1e9)
    return std::nullopt;
  RowTarget target;
  target.offset = QPoint(int(t.dx()), int(t.dy()));
  target.clip = QRegion(image->rect());
  if (p.hasClipping()) target.clip &= p.clipRegion().translated(target.offset);
  const QRegion system = engine->systemClip();
  if (!system.isEmpty()) target.clip &= system;
  target.bits = image->bits();
  target.bytesPerLine = image->bytesPerLine();
  target.value = color.rgba();
  return target;
}

// Collects bands in increasing order along one axis, joins runs that touch
// or overlap (same extent across) into one rectangle, and fills them all at
// the end. A painter fills a rectangle row by row, so a dense grid's
// vertical bands, each two pixels wide over the whole height, cost one short
// fill per row per band, walking down the picture a memory page per row;
// where the picture's rows can be written directly, the same pixels are set
// a row at a time across all bands.
class BandFiller {
 public:
  BandFiller(QPainter &p, const QColor &c, const QRect &clip, bool vertical)
      : p_(p), color_(c), clip_(clip), vertical_(vertical) {}
  ~BandFiller() {
    Close();
    if (bands_.empty()) return;
    if (const std::optional<RowTarget> target = RowTargetOf(p_, color_))
      FillRows(*target);
    else
      for (const QRect &r : bands_) p_.fillRect(r, color_);
  }
  // Whether the bands so far have merged into one that covers `r` (lines so
  // dense that they touch), so that lines across would add no pixel.
  bool Covers(const QRect &r) {
    Close();
    return bands_.size() == 1 && bands_.front().contains(r);
  }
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
      Close();
    }
    cur_ = r;
  }

 private:
  void Close() {
    const QRect r = cur_ & clip_;
    if (!r.isEmpty()) bands_.push_back(r);
    cur_ = QRect();
  }
  // Bands that follow one another with the same rows (all of a grid's
  // vertical lines) are filled together, row by row. Most are lines two
  // pixels wide, set with one 8-byte store each.
  void FillRows(const RowTarget &t) const {
    std::vector<int> pairs;                  // first columns of two-pixel spans
    std::vector<std::pair<int, int>> spans;  // other spans' columns, last one excluded
    std::vector<quint32> filled;             // one long span's pixels
    const quint64 two = quint64(t.value) << 32 | t.value;
    for (const QRect &c : t.clip) {
      for (size_t first = 0; first < bands_.size();) {
        size_t end = first + 1;
        while (end < bands_.size() && bands_[end].top() == bands_[first].top() &&
               bands_[end].bottom() == bands_[first].bottom())
          ++end;
        const QRect rows = bands_[first].translated(t.offset);
        const int y0 = std::max(rows.top(), c.top()), y1 = std::min(rows.bottom(), c.bottom());
        pairs.clear();
        spans.clear();
        for (size_t i = first; i < end && y0 <= y1; ++i) {
          const QRect r = bands_[i].translated(t.offset);
          const int x0 = std::max(r.left(), c.left()), x1 = std::min(r.right(), c.right()) + 1;
          if (x1 - x0 == 2)
            pairs.push_back(x0);
          else if (x1 > x0)
            spans.emplace_back(x0, x1);
          if (x1 - x0 > kShortSpan && size_t(x1 - x0) > filled.size()) filled.assign(size_t(x1 - x0), t.value);
        }
        for (int y = y0; y <= y1 && (!pairs.empty() || !spans.empty()); ++y) {
          quint32 *line = reinterpret_cast<quint32 *>(t.bits + qsizetype(y) * t.bytesPerLine);
          for (const int x : pairs) std::memcpy(line + x, &two, sizeof two);
          for (const auto &[x0, x1] : spans) {
            if (x1 - x0 <= kShortSpan)
              std::fill(line + x0, line + x1, t.value);
            else  // a merged band of dense lines: the library's copy is the fastest fill
              std::memcpy(line + x0, filled.data(), size_t(x1 - x0) * sizeof(quint32));
          }
        }
        first = end;
      }
    }
  }

  static constexpr int kShortSpan = 16;
  QPainter &p_;
  QColor color_;
  QRect clip_;
  bool vertical_;
  QRect cur_;
  std::vector<QRect> bands_;
};

long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

}  // namespace

void MastBase::DrawSegment(QPainter &painter, QSize display, int step) const {
  const int H = display.height();
  const QString text = FormatGeneral15(double(GetEntry(Current).BarLength)) + QLatin1Char(' ') + base::ShownUnitName(UnitText(-1));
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
  bool covered = false;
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
      covered = fill.Covers(exposed);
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
    if (!covered && cx - tMax <= R && cx + tMax - 1 >= L) {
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
