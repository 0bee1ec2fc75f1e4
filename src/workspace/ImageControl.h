#pragma once
// The image control: shows a picture at a zoom factor without ever holding a
// zoomed bitmap. It paints, for the exposed region only, the picture, then the
// overlay, then the marks layer. The marks layer keeps what the measuring
// tools draw, in display coordinates; a not-xor figure drawn a second time
// takes the first one away, as drawing it twice in not-xor mode would. A new
// picture (a redisplay) clears the layer.

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QWidget>
#include <functional>

class TImageControl : public QWidget {
  Q_OBJECT
public:
  explicit TImageControl(QWidget *parent = nullptr);

  // Shows `picture` (not copied: it must outlive the display or be replaced)
  // at `zoom`: the control becomes trunc(zoom * w) x trunc(zoom * h). Clears
  // the marks.
  void setPicture(const QImage *picture, float zoom);
  // Shows nothing (an empty control) and clears the marks.
  void clearPicture();
  const QImage *picture() const { return picture_; }
  float zoom() const { return zoom_; }
  QSize displaySize() const { return size(); }

  // Paints the overlay in display coordinates after the picture; the rectangle
  // is the part being painted. Unset: no overlay.
  std::function<void(QPainter &, const QRect &exposed)> overlayPainter;

  // Paints a layer of the screen only, after the overlay and before the
  // marks: never part of the displayed copy that saving and printing use.
  // Unset: no such layer. Call update() when what it paints changes.
  std::function<void(QPainter &, const QRect &exposed)> screenLayerPainter;

  // Marks, in display coordinates; pens are solid, brushes hollow.
  void drawSegment(QPoint a, QPoint b, bool notXor, const QColor &colour = Qt::red, int width = 2);
  void drawEllipse(const QRect &box, const QColor &colour = Qt::red, int width = 2);
  void drawPolygon(const QPolygon &points, const QColor &colour = Qt::red, int width = 2);
  void clearMarks();
  int markCount() const { return int(marks_.size()); }

  // The displayed copy (or a part of it) as a bitmap, from the same painting
  // code as the screen: picture, overlay and marks. Null when it does not fit
  // in memory.
  QImage renderDisplayed(const QRect &area = QRect()) const;
  // Paints `area` of the displayed copy with its top-left at the painter's
  // origin (used for the screen, saving and printing).
  void paintDisplayed(QPainter &p, const QRect &area) const;

  // Parts of the displayed copy as bitmaps, from a copy of what the control
  // shows now (the picture shared, not copied; the zoom, the size, the marks)
  // and the given overlay painter, so that it can run on another thread
  // while the control goes on. A part that does not fit in memory is null.
  using OverlayPainter = std::function<void(QPainter &, const QRect &exposed)>;
  std::function<QImage(const QRect &)> displayedCopyRenderer(OverlayPainter overlay) const;

  // The pixels painted and the time spent painting, summed over all paints,
  // so the cost of the rubber band can be checked and measured.
  qint64 paintedPixels() const { return paintedPixels_; }
  qint64 paintNanoseconds() const { return paintNanoseconds_; }

signals:
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
  void mouseMove(Qt::KeyboardModifiers mods, QPoint pos);
  void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;

private:
  struct Mark {
    enum Kind { Segment, Ellipse, Polygon } kind;
    bool notXor;
    QPolygon points;  // segment: 2 points; ellipse: box corners; polygon: vertices
    QColor colour;
    int width;
    bool operator==(const Mark &o) const {
      return kind == o.kind && notXor == o.notXor && points == o.points && colour == o.colour &&
             width == o.width;
    }
  };
  void addMark(const Mark &m);
  static QRect markBounds(const Mark &m);
  static QRegion markRegion(const Mark &m);
  // What painting needs, without the widget.
  struct PaintState {
    const QImage *picture;
    float zoom;
    QSize size;
    const QVector<Mark> *marks;
    QColor background;
    const OverlayPainter *overlay;
    const OverlayPainter *screenLayer = nullptr;  // the screen's own layer
  };
  PaintState state() const;
  static void paintMarks(QPainter &p, const QRect &area, const PaintState &s);
  static void paintPicture(QPainter &p, const QRect &area, const PaintState &s);
  static void paintRegion(QPainter &p, const QRegion &region, const PaintState &s);
  static QImage renderArea(const QRect &area, const PaintState &s);

  const QImage *picture_ = nullptr;
  float zoom_ = 1.0f;
  QVector<Mark> marks_;
  qint64 paintedPixels_ = 0;
  qint64 paintNanoseconds_ = 0;
};
