/*
 * Paints the tool icons, the application icon and the splash picture from code, with no image
 * files. A tool icon is a QIcon around an engine that keeps just the icon's name; when Qt asks for
 * a pixmap, the engine scales the painter and Draw picks the shapes for that name. Tool icons are
 * designed on a 36 x 36 square and the application icon on a 64 x 64 one, while the splash picture
 * has a fixed size in pixels.
 */
#include "workspace/Artwork.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFont>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Artwork)
};

}  // namespace

namespace {

const QColor kInk(40, 52, 72);
const QColor kRed(200, 30, 30);
const QColor kBlue(40, 110, 190);
const QColor kPaper(245, 245, 240);

// The lens is centred on (14, 14) with a radius of 10, so signs drawn into it must be centred
// there too.
void Magnifier(QPainter &p) {
  p.setPen(QPen(kInk, 3));
  p.setBrush(QColor(220, 235, 250));
  p.drawEllipse(QRectF(4, 4, 20, 20));
  p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(22, 22), QPointF(32, 32));
}

void PictureFrame(QPainter &p, QRectF r) {
  p.setPen(QPen(kInk, 1.5));
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, QColor(150, 200, 240));
  g.setColorAt(1, QColor(90, 160, 90));
  p.setBrush(g);
  p.drawRect(r);
  // The path is left open: filling closes it along the bottom, but the pen draws only the two
  // slopes. For the frame at (3, 9) of 24 x 20 the peak lies at (12.6, 18).
  QPainterPath hill;
  hill.moveTo(r.left(), r.bottom());
  hill.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
  hill.lineTo(r.right(), r.bottom());
  p.setBrush(QColor(70, 120, 70));
  p.drawPath(hill);
}

// Strokes with the painter's current pen, so the caller sets colour and width first.
void Arrow(QPainter &p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  // Each barb is 7 units long and turned 2.6 radians, about 149 degrees, from the arrow's
  // direction, so it points back. For an arrow from (16, 18) to (33, 18) the barbs end near (27,
  // 21.6) and (27, 14.4).
  for (double d : {2.6, -2.6})
    p.drawLine(to, to + QPointF(7 * std::cos(a + d), 7 * std::sin(a + d)));
}

// Draws in 36 x 36 units and leaves pen, brush and font changed, so the caller must save and
// restore the painter. A name that matches no branch draws nothing, which leaves a transparent
// icon.
void Draw(QPainter &p, const QString &n) {
  p.setRenderHint(QPainter::Antialiasing);
  QPen ink(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen red(kRed, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  if (n == u"open") {
    p.setPen(ink);
    p.setBrush(QColor(240, 200, 90));
    p.drawPolygon(QPolygonF({{3, 10}, {13, 10}, {16, 13}, {33, 13}, {33, 31}, {3, 31}}));
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygonF({{7, 17}, {35, 17}, {31, 31}, {3, 31}}));
  } else if (n == u"close" || n == u"closeall") {
    // The rear picture goes first, so that the front one, 6 units further left and down, covers
    // part of it.
    if (n == u"closeall") PictureFrame(p, QRectF(9, 3, 24, 20));
    PictureFrame(p, QRectF(3, 9, 24, 20));
    p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(32, 32));
    p.drawLine(QPointF(32, 20), QPointF(20, 32));
  } else if (n == u"video") {
    p.setPen(ink);
    p.setBrush(QColor(90, 100, 120));
    p.drawRoundedRect(QRectF(3, 11, 22, 16), 3, 3);
    p.drawPolygon(QPolygonF({{25, 16}, {33, 11}, {33, 27}, {25, 22}}));
    p.setBrush(QColor(150, 200, 240));
    p.drawEllipse(QRectF(8, 14, 10, 10));
  } else if (n == u"twain") {
    p.setPen(ink);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(3, 16, 30, 13));
    p.setBrush(QColor(150, 200, 240));
    p.drawPolygon(QPolygonF({{5, 16}, {10, 6}, {31, 6}, {31, 16}}));
    p.setPen(QPen(kBlue, 2));
    p.drawLine(QPointF(6, 22), QPointF(30, 22));
  } else if (n == u"saveas") {
    p.setPen(ink);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 4, 28, 28), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 4, 18, 11));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(9, 20, 18, 12));
  } else if (n == u"print") {
    p.setPen(ink);
    p.setBrush(kPaper);
    p.drawRect(QRectF(10, 3, 16, 12));
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(3, 13, 30, 13), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(10, 22, 16, 11));
  } else if (n == u"scale" || n == u"calibr") {
    p.setPen(ink);
    p.setBrush(QColor(250, 225, 120));
    p.drawRect(QRectF(2, 12, 32, 12));
    // Seven marks from x = 5 to x = 30.8; those with an even i reach down to 19, the odd ones to
    // 16.
    for (int i = 0; i <= 6; ++i) {
      const double x = 5 + i * 4.3;
      p.drawLine(QPointF(x, 12), QPointF(x, i % 2 ? 16 : 19));
    }
    // Two opposite arrows over the same line make one with a head at both ends.
    if (n == u"calibr") {
      p.setPen(red);
      Arrow(p, QPointF(5, 30), QPointF(31, 30));
      Arrow(p, QPointF(31, 30), QPointF(5, 30));
    }
  } else if (n.startsWith(u"zoom")) {
    Magnifier(p);
    p.setPen(QPen(kInk, 2.5));
    // The minus icon is this bar alone; the plus icon adds an upright one through the same centre
    // (14, 14).
    if (n != u"zoomnormal") p.drawLine(QPointF(9, 14), QPointF(19, 14));
    if (n == u"zoomplus") p.drawLine(QPointF(14, 9), QPointF(14, 19));
    if (n == u"zoomnormal") {
      QFont f = p.font();
      f.setPixelSize(10);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(4, 4, 20, 20), Qt::AlignCenter, QStringLiteral("1:1"));
    }
  } else if (n == u"notool") {
    p.setPen(ink);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{10, 4}, {10, 28}, {16, 22}, {21, 32}, {25, 30}, {20, 21}, {28, 21}}));
  } else if (n == u"line") {
    p.setPen(red);
    p.drawLine(QPointF(5, 29), QPointF(31, 7));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(5, 29), 2.5, 2.5);
    p.drawEllipse(QPointF(31, 7), 2.5, 2.5);
  } else if (n == u"angle") {
    p.setPen(red);
    p.drawPolyline(QPolygonF({{31, 6}, {5, 30}, {32, 30}}));
    p.setPen(ink);
    // The rectangle's centre is the angle's vertex (5, 30) and its radius 11. drawArc counts in
    // sixteenths of a degree, so 45 * 16 spans 45 degrees, just past the upper leg, which rises at
    // about 43.
    p.drawArc(QRectF(-6, 19, 22, 22), 0, 45 * 16);
  } else if (n == u"guideangle") {
    p.setPen(red);
    p.drawLine(QPointF(3, 27), QPointF(33, 21));
    p.drawLine(QPointF(5, 6), QPointF(31, 32));
  } else if (n == u"circle") {
    p.setPen(red);
    // No brush is set in this branch, so the circle stays an outline only while the painter
    // arrives without one.
    p.drawEllipse(QRectF(5, 5, 26, 26));
    p.setPen(ink);
    p.drawLine(QPointF(18, 18), QPointF(31, 18));
    p.drawPoint(QPointF(18, 18));
  } else if (n == u"quad") {
    p.setPen(red);
    p.drawPolygon(QPolygonF({{6, 9}, {29, 4}, {32, 30}, {4, 26}}));
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.drawLine(QPointF(6, 9), QPointF(32, 30));
  } else if (n == u"twocircles") {
    p.setPen(red);
    p.drawEllipse(QRectF(2, 10, 14, 14));
    p.drawEllipse(QRectF(19, 8, 16, 16));
    p.setPen(ink);
    p.drawLine(QPointF(9, 17), QPointF(27, 16));
  } else if (n == u"log") {
    // A sheet of rows with a red sum mark: the measurement log.
    p.setPen(ink);
    p.setBrush(kPaper);
    p.drawRect(QRectF(5, 3, 26, 30));
    for (int y = 9; y < 30; y += 5) p.drawLine(QPointF(9, y), QPointF(27, y));
    p.drawLine(QPointF(15, 5), QPointF(15, 31));
    p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{33, 20}, {22, 20}, {28, 26}, {22, 32}, {33, 32}}));
  } else if (n == u"annotations") {
    // A picture with a measured segment and its label: the annotation layer.
    p.setPen(ink);
    p.setBrush(kPaper);
    p.drawRect(QRectF(3, 5, 30, 26));
    p.setPen(QPen(QColor(0, 150, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 26), QPointF(27, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(17, 20, 14, 8), 2, 2);
  } else if (n == u"saveannotated") {
    // A floppy with a measured segment on its label.
    p.setPen(ink);
    p.setBrush(QColor(60, 90, 160));
    p.drawRect(QRectF(4, 4, 28, 28));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 4, 18, 11));
    p.drawRect(QRectF(8, 19, 20, 13));
    p.setPen(QPen(QColor(0, 150, 200), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 29), QPointF(25, 22));
  } else if (n == u"about") {
    p.setPen(ink);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(4, 4, 28, 28));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(18, 11));
    p.drawLine(QPointF(18, 17), QPointF(18, 26));
  } else if (n == u"exit") {
    p.setPen(ink);
    p.setBrush(QColor(160, 110, 70));
    p.drawRect(QRectF(6, 3, 18, 30));
    p.setPen(red);
    Arrow(p, QPointF(16, 18), QPointF(33, 18));
  } else if (n == u"add" || n == u"edit" || n == u"delete") {
    p.setPen(ink);
    p.setBrush(kPaper);
    p.drawRect(QRectF(5, 3, 22, 28));
    // Four text rows, at y = 9, 14, 19 and 24. The sheet is common to the three names; the sign
    // over its lower right part tells them apart.
    for (int y = 9; y < 28; y += 5) p.drawLine(QPointF(9, y), QPointF(23, y));
    if (n == u"add") {
      p.setPen(QPen(QColor(30, 150, 40), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(27, 20), QPointF(27, 32));
      p.drawLine(QPointF(21, 26), QPointF(33, 26));
    } else if (n == u"edit") {
      p.setPen(QPen(kBlue, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(18, 30), QPointF(33, 13));
    } else {
      p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(21, 20), QPointF(32, 31));
      p.drawLine(QPointF(32, 20), QPointF(21, 31));
    }
  } else if (n == u"up" || n == u"down") {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The down arrow is the up arrow mirrored about y = 18: each y becomes 36 - y, so the tip
    // moves from 4 to 32.
    if (n == u"up") p.drawPolygon(QPolygonF({{18, 4}, {32, 20}, {24, 20}, {24, 32}, {12, 32}, {12, 20}, {4, 20}}));
    else p.drawPolygon(QPolygonF({{18, 32}, {32, 16}, {24, 16}, {24, 4}, {12, 4}, {12, 16}, {4, 16}}));
  } else if (n == u"sortup" || n == u"sortdown") {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 4; ++i) {
      // The widths run 6, 11, 16, 21 for "sortup" and 21, 16, 11, 6 for "sortdown". The arrow
      // beside the bars points down in both, so the order of the bars is the only difference.
      const double w = n == u"sortup" ? 6 + i * 5 : 21 - i * 5;
      p.drawRect(QRectF(4, 5 + i * 7, w, 4));
    }
    p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
    Arrow(p, QPointF(30, 4), QPointF(30, 31));
  }
}

}  // namespace

namespace {

// Draws the icon at the size and device pixel ratio asked for, so that it
// stays sharp on a screen of 150 % or 200 % (a 36 x 36 pixmap would be
// stretched there).
class ToolIconEngine : public QIconEngine {
 public:
  explicit ToolIconEngine(QString name) : name_(std::move(name)) {}

  // Ignores the mode, as disabled and selected looks are made in scaledPixmap from the finished
  // picture.
  void paint(QPainter *p, const QRect &rect, QIcon::Mode, QIcon::State) override {
    p->save();
    p->translate(rect.topLeft());
    // Maps the 36-unit design onto the rectangle: at 54 x 54 the factor is 1.5 and a pen of width
    // 2 comes out 3 wide. A rectangle that is not square stretches the icon.
    p->scale(rect.width() / 36.0, rect.height() / 36.0);
    Draw(*p, name_);
    p->restore();
  }

  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // Qt asks with the size in device pixels and the ratio it is for.
  QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap pm(size);
    // A new pixmap has undefined contents, and the icons do not cover their whole square.
    pm.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is changed or passed on.
      QPainter p(&pm);
      paint(&p, QRect(QPoint(0, 0), size), QIcon::Normal, state);
    }
    // Set only after painting. With a ratio of 2 set earlier, the painter would count in logical
    // units, and a 72 x 72 icon would be drawn 144 pixels wide, mostly outside the pixmap.
    pm.setDevicePixelRatio(scale);
    // Disabled and selected looks as the style makes them of any pixmap.
    if (mode != QIcon::Normal && qApp && QApplication::style()) {
      QStyleOption opt;
      opt.palette = QApplication::palette();
      const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
      // If the style gives nothing, the normal look is used instead.
      if (!styled.isNull()) return styled;
    }
    return pm;
  }

  // Any size can be drawn exactly, so the requested one is granted; 36 x 36 below is merely the
  // size offered to those who ask for a list.
  QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(36, 36)}; }
  QString key() const override { return QStringLiteral("ImMensurToolIcon"); }
  QIconEngine *clone() const override { return new ToolIconEngine(name_); }

 private:
  QString name_;
};

}  // namespace

QIcon ToolIcon(const QString &name) {
  // The QIcon takes ownership of the engine. The name is not checked here, and nothing is drawn
  // until a pixmap is needed.
  return QIcon(new ToolIconEngine(name));
}

void DrawAppIcon(QPainter &p, double size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The drawing is laid out in 64 units, so a size of 32 halves everything, pen widths included.
  p.scale(size / 64.0, size / 64.0);
  // A rounded tile in the splash picture's blues.
  QLinearGradient g(0, 0, 0, 64);
  g.setColorAt(0, QColor(28, 44, 70));
  g.setColorAt(1, QColor(60, 96, 140));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 62, 62), 12, 12);
  // The lens field.
  p.setPen(QPen(QColor(200, 220, 240), 3));
  p.setBrush(QColor(230, 236, 220));
  p.drawEllipse(QPointF(32, 32), 23, 23);
  // The graduated cross-hair.
  p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(11, 32), QPointF(53, 32));
  p.drawLine(QPointF(32, 11), QPointF(32, 53));
  p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::FlatCap));
  // Ticks every 6 units from 14 to 50 on both axes, leaving out the centre, where the lines cross.
  // Those at i = -2 and 2 reach 5 units to each side, the others 3.
  for (int i = -3; i <= 3; ++i) {
    if (i == 0) continue;
    const double t = i % 2 == 0 ? 5 : 3;
    p.drawLine(QPointF(32 + i * 6, 32 - t), QPointF(32 + i * 6, 32 + t));
    p.drawLine(QPointF(32 - t, 32 + i * 6), QPointF(32 + t, 32 + i * 6));
  }
  p.restore();
}

QImage AppIconImage(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  // The image starts with undefined contents; what lies outside the rounded tile has to stay
  // transparent.
  img.fill(Qt::transparent);
  QPainter p(&img);
  DrawAppIcon(p, size);
  p.end();
  return img;
}

QImage SplashPicture() {
  // There is no alpha channel and no initial fill, since the gradient covers the whole image.
  QImage img(480, 270, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 270);
  g.setColorAt(0, QColor(28, 44, 70));
  g.setColorAt(1, QColor(60, 96, 140));
  p.fillRect(img.rect(), g);
  // A lens field with a graduated cross-hair.
  p.setPen(QPen(QColor(200, 220, 240), 3));
  p.setBrush(QColor(230, 236, 220));
  p.drawEllipse(QPointF(380, 135), 80, 80);
  p.setPen(QPen(kRed, 2));
  p.drawLine(QPointF(300, 135), QPointF(460, 135));
  p.drawLine(QPointF(380, 55), QPointF(380, 215));
  // Ticks every 10 pixels, up to 70 from the centre and so inside the lens of radius 80. Those at
  // i = -5, 0 and 5 are the longer ones; the remainder test works for negative i as well.
  for (int i = -7; i <= 7; ++i) {
    const double t = i % 5 == 0 ? 6 : 3;
    p.drawLine(QPointF(380 + i * 10, 135 - t), QPointF(380 + i * 10, 135 + t));
    p.drawLine(QPointF(380 - t, 135 + i * 10), QPointF(380 + t, 135 + i * 10));
  }
  p.setPen(Qt::white);
  QFont f(QStringLiteral("DejaVu Sans"));
  // Sizes in pixels keep the text in proportion to the fixed picture, whatever the screen's
  // resolution setting.
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QPointF(28, 110), QStringLiteral("Vizorta Mensur"));
  f.setPixelSize(16);
  f.setBold(false);
  p.setFont(f);
  // The lines are translated at the moment of drawing, so a translator has to be installed before
  // this function is called to have an effect.
  p.drawText(QPointF(30, 140), Texts::tr("Съемка и измерения"));
  p.drawText(QPointF(30, 240), Texts::tr("KORVANE   версия 1.0"));
  return img;
}
