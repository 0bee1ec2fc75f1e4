// The scale-bar overlay, checked on the pixels of a QImage.

#include <QBackingStore>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

#include <functional>
#include <limits>
#include <set>

#include "scales/Mastmetods.h"
#include "support/ScaleFixtures.h"
#include "support/TestSupport.h"

namespace {

const QRgb kBackground = qRgb(128, 128, 128);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

QImage Blank(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(kBackground);
  return img;
}

QImage Draw(const MastBase &base, QSize size, float zoom, QRect exposed = QRect()) {
  QImage img = Blank(size);
  QPainter p(&img);
  if (exposed.isNull()) exposed = QRect(QPoint(0, 0), size);
  p.setClipRect(exposed);
  base.DrawOverlay(p, size, zoom, exposed);
  return img;
}

QImage DrawByLines(const MastBase &base, QSize size, float zoom, QRect clip = QRect()) {
  QImage img = Blank(size);
  QPainter p(&img);
  if (!clip.isNull()) p.setClipRect(clip);
  base.DrawOverlayByLines(p, size, zoom);
  return img;
}

// A catalogue whose active scale has these values (or an empty one).
MastBase Catalogue(OverlayKind kind, float upp, int code, float bar) {
  MastBase base;
  base.SetDefaults();
  base.AddEntry(immtest::MakeScale(QStringLiteral("тест"), upp, code, bar));
  base.Overlay = kind;
  return base;
}

// The text as drawn by another path of QPainter: top-left aligned in a
// rectangle, black on white.
QImage TextReference(QSize size, const QString &text, const QRect &region) {
  QImage img = Blank(size);
  QPainter p(&img);
  p.fillRect(region, Qt::white);
  p.setPen(Qt::black);
  p.drawText(QRect(10, size.height() - 25, 1000, 100), Qt::AlignLeft | Qt::AlignTop, text);
  return img;
}

bool SamePixels(const QImage &a, const QImage &b, const QRect &r) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

TEST(Overlay, SegmentExampleAtZoomOneAndHalf) {
  const QSize size(640, 480);
  const MastBase base = Catalogue(okSegment, 0.5f, -6, 100.0f);
  ASSERT_EQ(base.OverlayStep(1.0f), 200);
  ASSERT_EQ(base.OverlayStep(0.5f), 100);
  const QString text = QStringLiteral("100 мкм");
  const int textWidth = QFontMetrics(QFont()).horizontalAdvance(text);
  ASSERT_LT(textWidth, 100) << "the example needs a text narrower than the bar";

  const QImage img = Draw(base, size, 1.0f);
  // The white box from (8, 455) to (212, 474), edges at 212 and 474 excluded.
  for (QPoint pt : {QPoint(8, 455), QPoint(211, 455), QPoint(8, 473), QPoint(211, 473), QPoint(100, 468)})
    EXPECT_EQ(img.pixel(pt), kWhite) << pt.x() << "," << pt.y();
  for (QPoint pt : {QPoint(7, 460), QPoint(212, 460), QPoint(100, 454), QPoint(100, 474)})
    EXPECT_EQ(img.pixel(pt), kBackground) << pt.x() << "," << pt.y();
  // The bar from (10, 470) to (210, 470), 2 pixels thick (rows 469, 470).
  for (int x = 10; x < 210; ++x) {
    ASSERT_EQ(img.pixel(x, 469), kRed) << x;
    ASSERT_EQ(img.pixel(x, 470), kRed) << x;
  }
  EXPECT_EQ(img.pixel(100, 468), kWhite);
  EXPECT_EQ(img.pixel(100, 471), kWhite);
  // Ticks at x 10 and 210 from y 467 to 472 (columns x-1 and x, 472 excluded).
  for (int x : {9, 10, 209, 210}) {
    EXPECT_EQ(img.pixel(x, 466), kWhite) << x;
    for (int y = 467; y < 472; ++y) EXPECT_EQ(img.pixel(x, y), kRed) << x << "," << y;
    EXPECT_EQ(img.pixel(x, 472), kWhite) << x;
  }
  EXPECT_EQ(img.pixel(211, 469), kWhite);
  EXPECT_EQ(img.pixel(8, 469), kWhite);
  // The text "100 мкм" with its top left corner at (10, 455).
  const QRect textRows(8, 455, 204, 12);
  EXPECT_TRUE(SamePixels(img, TextReference(size, text, QRect(8, 455, 204, 19)), textRows));

  // Zoom 0.5: bar of 100; the box is as wide as the bar (text narrower).
  const QImage half = Draw(base, size, 0.5f);
  EXPECT_EQ(half.pixel(109, 470), kRed);
  EXPECT_EQ(half.pixel(110, 469), kRed);  // right tick
  EXPECT_EQ(half.pixel(111, 469), kWhite);
  EXPECT_EQ(half.pixel(111, 460), kWhite);
  EXPECT_EQ(half.pixel(112, 460), kBackground);
  EXPECT_TRUE(SamePixels(half, TextReference(size, text, QRect(8, 455, 104, 19)), QRect(8, 455, 104, 12)));
}

TEST(Overlay, StepCutsImagePixelsBeforeZoom) {
  const MastBase base = Catalogue(okSegment, 1.0f, 10, 333.7f);
  EXPECT_EQ(base.OverlayStep(1.125f), 374);  // 333 * 1.125 = 374.625
  EXPECT_EQ(base.OverlayStep(1.0f), 333);
  EXPECT_EQ(base.OverlayStep(0.125f), 41);
  const QImage img = Draw(base, QSize(640, 480), 1.125f);
  EXPECT_EQ(img.pixel(383, 470), kRed);  // bar covers x 10 .. 383
  EXPECT_EQ(img.pixel(384, 470), kRed);  // tick at 384 covers columns 383, 384
  EXPECT_EQ(img.pixel(385, 470), kWhite);
  EXPECT_EQ(img.pixel(385, 460), kWhite);  // the box reaches 374 + 11
  EXPECT_EQ(img.pixel(386, 460), kBackground);
}

TEST(Overlay, EmptyCatalogueShowsHundredPixels) {
  MastBase base;
  base.SetDefaults();
  const QSize size(300, 200);
  const QImage img = Draw(base, size, 1.0f);
  const QString text = QStringLiteral("100 пикс");
  const int b = std::max(QFontMetrics(QFont()).horizontalAdvance(text), 100);
  EXPECT_EQ(img.pixel(109, 190), kRed);
  EXPECT_EQ(img.pixel(111, 190), kWhite);
  EXPECT_EQ(img.pixel(b + 11, 180), kWhite);
  EXPECT_EQ(img.pixel(b + 12, 180), kBackground);
  EXPECT_TRUE(SamePixels(img, TextReference(size, text, QRect(8, 175, b + 4, 19)), QRect(8, 175, b + 4, 12)));
}

TEST(Overlay, CrossHairTicks) {
  const MastBase base = Catalogue(okCrossHair, 1.0f, 10, 20.0f);
  const QImage img = Draw(base, QSize(640, 480), 1.0f);
  // Axes: column 319..320 rows 0..478, rows 239..240 columns 0..638.
  EXPECT_EQ(img.pixel(319, 0), kRed);
  EXPECT_EQ(img.pixel(320, 478), kRed);
  EXPECT_EQ(img.pixel(0, 239), kRed);
  EXPECT_EQ(img.pixel(638, 240), kRed);
  EXPECT_EQ(img.pixel(639, 240), kRed);  // the tick at x = 640 covers column 639
  EXPECT_EQ(img.pixel(321, 241), kBackground);
  for (int i = 1; i <= 17; ++i) {
    const int t = i % 10 == 0 ? 6 : i % 5 == 0 ? 4 : 2;
    for (int x : {320 + 20 * i, 320 - 20 * i}) {
      if (x - 1 > 639) continue;
      const int col = std::max(x - 1, 0);
      SCOPED_TRACE(testing::Message() << "x " << x << " i " << i);
      if (i > 16) {  // beyond cx / s: no tick
        EXPECT_EQ(img.pixel(col, 236), kBackground);
        continue;
      }
      EXPECT_EQ(img.pixel(col, 240 - t - 1), kBackground);
      EXPECT_EQ(img.pixel(col, 240 - t), kRed);
      EXPECT_EQ(img.pixel(col, 240 + t - 1), kRed);
      EXPECT_EQ(img.pixel(col, 240 + t), kBackground);
    }
  }
  for (int i = 1; i <= 12; ++i) {
    const int t = i % 10 == 0 ? 6 : i % 5 == 0 ? 4 : 2;
    for (int y : {240 + 20 * i, 240 - 20 * i}) {
      const int row = std::min(std::max(y - 1, 0), 479);
      SCOPED_TRACE(testing::Message() << "y " << y << " i " << i);
      EXPECT_EQ(img.pixel(320 - t - 1, row), kBackground);
      EXPECT_EQ(img.pixel(320 - t, row), kRed);
      EXPECT_EQ(img.pixel(320 + t - 1, row), kRed);
      EXPECT_EQ(img.pixel(320 + t, row), kBackground);
    }
  }
  EXPECT_EQ(img.pixel(330, 230), kBackground);
}

TEST(Overlay, GridLinesOneStepApart) {
  const MastBase base = Catalogue(okGrid, 0.5f, -3, 10.0f);  // 20 image pixels
  const QImage img = Draw(base, QSize(640, 480), 1.0f);
  std::set<int> expectCols, expectRows, cols, rows;
  for (int x = 0; x <= 640; x += 20)
    for (int c : {x - 1, x})
      if (c >= 0 && c < 640) expectCols.insert(c);
  for (int y = 0; y <= 480; y += 20)
    for (int r : {y - 1, y})
      if (r >= 0 && r < 480) expectRows.insert(r);
  for (int x = 0; x < 640; ++x) {
    bool full = true;
    for (int y = 0; y < 480 && full; ++y) full = img.pixel(x, y) == kRed;
    if (full) cols.insert(x);
  }
  for (int y = 0; y < 480; ++y) {
    bool full = true;
    for (int x = 0; x < 640 && full; ++x) full = img.pixel(x, y) == kRed;
    if (full) rows.insert(y);
  }
  EXPECT_EQ(cols, expectCols);
  EXPECT_EQ(rows, expectRows);
  EXPECT_EQ(img.pixel(330, 250), kBackground);
  EXPECT_EQ(img.pixel(1, 1), kBackground);
}

TEST(Overlay, LowImageFallsBackToAxesInTheOverlayColour) {
  MastBase base = Catalogue(okSegment, 1.0f, 10, 200.0f);
  base.OverlayRed = 10;
  base.OverlayGreen = 20;
  base.OverlayBlue = 30;
  const QRgb colour = qRgb(10, 20, 30);
  const QImage img = Draw(base, QSize(640, 20), 1.0f);
  for (int y = 0; y < 19; ++y) EXPECT_EQ(img.pixel(320, y), colour) << y;
  EXPECT_EQ(img.pixel(320, 19), kBackground);
  EXPECT_EQ(img.pixel(5, 9), colour);
  EXPECT_EQ(img.pixel(5, 10), colour);
  // Ticks of fixed half length 2 at x = 120 and 520, no white box anywhere.
  for (int x : {119, 120, 519, 520}) {
    EXPECT_EQ(img.pixel(x, 7), kBackground) << x;
    EXPECT_EQ(img.pixel(x, 8), colour) << x;
    EXPECT_EQ(img.pixel(x, 11), colour) << x;
    EXPECT_EQ(img.pixel(x, 12), kBackground) << x;
  }
  EXPECT_EQ(img.pixel(121, 8), kBackground);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_NE(img.pixel(x, y), kWhite);

  // 21 pixels high: the segment again.
  EXPECT_EQ(Draw(base, QSize(640, 21), 1.0f).pixel(8, 0), kWhite);
}

TEST(Overlay, BadValuesGiveTheOnePixelStep) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float upp, bar;
  } cases[] = {{0, 100}, {-1, 100}, {inf, 100}, {nan, 100}, {1, 0}, {1, -5}, {1, inf}, {1, nan}, {0, 0}, {1, 0.5f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.upp << " " << c.bar);
    MastBase base = Catalogue(okGrid, c.upp, 10, c.bar);
    EXPECT_EQ(base.OverlayStep(1.0f), 1);
    EXPECT_EQ(base.OverlayStep(8.0f), 1);
    // The step-1 grid covers columns -1 .. 2cx-1 and rows -1 .. 2cy-1.
    const QImage grid = Draw(base, QSize(64, 48), 4.0f);
    EXPECT_EQ(grid.pixel(0, 0), kRed);
    EXPECT_EQ(grid.pixel(63, 47), kRed);
    base.Overlay = okSegment;
    const QImage seg = Draw(base, QSize(64, 48), 1.0f);
    EXPECT_EQ(seg.pixel(10, 38), kRed);
  }
  // A zoom that is not a number draws the 1-pixel step too.
  EXPECT_EQ(Catalogue(okGrid, 1, 10, 100).OverlayStep(std::numeric_limits<float>::quiet_NaN()), 1);
  // A huge finite bar is drawn beyond the right edge, with its box.
  const MastBase huge = Catalogue(okSegment, 1e-30f, 10, 1e30f);
  EXPECT_EQ(huge.OverlayStep(1.0f), MastBase::kMaxOverlayStep);
  const QImage img = Draw(huge, QSize(64, 48), 1.0f);
  EXPECT_EQ(img.pixel(63, 38), kRed);
  EXPECT_EQ(img.pixel(63, 40), kWhite);
}

// The banded drawing gives the pixels of the drawing line by line, on whole
// images, on exposed parts and through a view's offset.
TEST(Overlay, BandsMatchLineDrawing) {
  const QSize sizes[] = {{640, 480}, {641, 481}, {1, 1}, {2, 3}, {21, 20}, {333, 201}, {50, 7}};
  const float steps[] = {1, 2, 3, 7, 20, 200, 100000};
  QRandomGenerator rng(7);
  int compared = 0;
  for (OverlayKind kind : {okSegment, okCrossHair, okGrid})
    for (QSize size : sizes)
      for (float bar : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " size " << size.width() << "x"
                                        << size.height() << " step " << bar);
        const MastBase base = Catalogue(kind, 1.0f, 10, bar);
        const QImage whole = DrawByLines(base, size, 1.0f);
        ASSERT_EQ(Draw(base, size, 1.0f), whole);
        for (int k = 0; k < 6; ++k) {
          const int x = rng.bounded(-3, size.width() + 1), y = rng.bounded(-3, size.height() + 1);
          const QRect part(x, y, rng.bounded(1, size.width() + 4), rng.bounded(1, size.height() + 4));
          ASSERT_EQ(Draw(base, size, 1.0f, part), DrawByLines(base, size, 1.0f, part))
              << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
          ++compared;
        }
        // A view of the display whose origin lies at `part`'s corner, as a
        // scrolled widget paints it.
        const QRect view(size.width() / 3, size.height() / 4, size.width() / 2 + 1, size.height() / 2 + 1);
        QImage viewImg = Blank(view.size());
        {
          QPainter p(&viewImg);
          p.translate(-view.topLeft());
          p.setClipRect(view);
          base.DrawOverlay(p, size, 1.0f, view);
        }
        ASSERT_EQ(viewImg, whole.copy(view));
      }
  EXPECT_GT(compared, 0);
}

TEST(Overlay, BandsMatchLineDrawingOnALargeDisplay) {
  const QSize size(4000, 3000);
  for (OverlayKind kind : {okCrossHair, okGrid})
    for (float bar : {1.0f, 3.0f, 37.0f}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " step " << bar);
      const MastBase base = Catalogue(kind, 1.0f, 10, bar);
      ASSERT_EQ(Draw(base, size, 1.0f), DrawByLines(base, size, 1.0f));
      const QRect view(1000, 900, 1920, 1080);
      ASSERT_EQ(Draw(base, size, 1.0f, view), DrawByLines(base, size, 1.0f, view));
    }
}

// A widget that paints as the live view does: a grey ground, then its
// painter's clip given up and the overlay bounded by the exposed rectangle,
// so only the widget's exposed region (the system clip) holds it in. The
// reference draws the lines one by one under that region.
class OverlayWidget : public QWidget {
 public:
  const MastBase *base = nullptr;
  bool byLines = false;

 protected:
  void paintEvent(QPaintEvent *e) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(kBackground));
    if (!base) return;
    if (byLines) {
      p.setClipRegion(e->region());
      base->DrawOverlayByLines(p, size(), 1.0f);
    } else {
      p.setClipping(false);
      base->DrawOverlay(p, size(), 1.0f, e->rect());
    }
  }
};

// Every kind of painter the overlay meets gives the pixels of the lines drawn
// one by one: pictures it writes row by row (under clip regions, a widget's
// exposed region, a shared painter's offset, a backing store) and those it
// leaves to the painter (a recording, a 16-bit picture).
TEST(Overlay, BandsMatchLineDrawingOnEveryKindOfPainter) {
  const QSize size(203, 151);
  // Two rectangles that cut bands across and along, and miss the centre.
  QRegion region(QRect(5, 3, 60, 140));
  region += QRect(90, 100, 100, 40);
  const QRect exposed = region.boundingRect();
  using Paint = std::function<QImage(const MastBase &, bool byLines)>;
  const auto picture = [&](QImage::Format format, const QRegion &clip, bool recorded) {
    return [=](const MastBase &base, bool byLines) {
      QImage img(size, format);
      img.fill(kBackground);
      QPicture rec;
      {
        QPainter p;
        if (recorded) p.begin(&rec); else p.begin(&img);
        p.setClipRegion(clip);
        if (byLines) base.DrawOverlayByLines(p, size, 1.0f); else base.DrawOverlay(p, size, 1.0f, exposed);
      }
      if (recorded) {
        QPainter p(&img);
        p.drawPicture(0, 0, rec);
      }
      return img.convertToFormat(QImage::Format_RGB32);
    };
  };
  const auto widget = [&](int how) {
    return [=](const MastBase &base, bool byLines) {
      OverlayWidget w;
      w.resize(size);
      w.base = &base;
      w.byLines = byLines;
      QImage img(size + QSize(30, 20), QImage::Format_RGB32);
      img.fill(qRgb(0, 0, 200));
      if (how == 0) {
        w.render(&img, QPoint(), region);
      } else if (how == 1) {  // a painter of the caller's, moved and clipped
        QPainter p(&img);
        p.translate(17, 9);
        p.setClipRect(QRect(0, 0, 150, 120));
        w.render(&p, QPoint(3, 2), region);
      } else {  // the widget's own paint into its backing store
        w.base = nullptr;
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) return QImage();
        w.repaint();
        w.base = &base;
        w.repaint(region);
        const QPaintDevice *d = w.backingStore()->paintDevice();
        if (d->devType() != QInternal::Image) return QImage();
        const QImage &store = *static_cast<const QImage *>(d);
        return store.copy(QRect(w.mapTo(w.window(), QPoint()), size)).convertToFormat(QImage::Format_RGB32);
      }
      return img;
    };
  };
  const struct {
    const char *name;
    Paint paint;
  } painters[] = {
      {"RGB32 under a region", picture(QImage::Format_RGB32, region, false)},
      {"ARGB32 premultiplied under a region", picture(QImage::Format_ARGB32_Premultiplied, region, false)},
      {"RGB16 under a region", picture(QImage::Format_RGB16, region, false)},
      {"a recording under a region", picture(QImage::Format_RGB32, region, true)},
      {"widget rendered with an exposed region", widget(0)},
      {"widget rendered through a moved, clipped painter", widget(1)},
      {"widget painted into its backing store", widget(2)},
  };
  for (const auto &painter : painters)
    for (OverlayKind kind : {okCrossHair, okGrid})
      for (float bar : {1.0f, 3.0f, 8.0f, 40.0f}) {
        SCOPED_TRACE(testing::Message() << painter.name << ", kind " << int(kind) << ", step " << bar);
        const MastBase base = Catalogue(kind, 1.0f, 10, bar);
        const QImage lines = painter.paint(base, true);
        ASSERT_FALSE(lines.isNull());
        ASSERT_NE(lines, painter.paint(Catalogue(kind, 1.0f, 10, 2.0f * bar + 5.0f), true)) << "the step shows";
        ASSERT_EQ(painter.paint(base, false), lines);
      }
}

}  // namespace
