#pragma once
// The live picture of the capture window: the newest frame at the preview
// scale, with the window's overlays painted over it at paint time in frame
// pixels. The frame itself is never drawn on. The widget takes the size of
// the frame times the preview scale (auto-size), and shows a text in the
// place of the picture when there is none to show.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class CaptureSource;
class QMenu;

// A shape control: a filled rectangle in its pen and brush colour. The two
// bars of the mark are never shown themselves; the view draws them at their
// geometry taken in frame pixels. The colour swatch of the window is one too.
class TShape : public QWidget {
  Q_OBJECT
 public:
  explicit TShape(QWidget *parent = nullptr);
  QColor PenColor, BrushColor;
  std::function<void(QMouseEvent *)> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *e) override;
};

class TVideoView : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoView(QWidget *parent = nullptr);

  void SetGrabber(CaptureSource *grabber);
  // Integer percent of the frame size the widget takes.
  void SetPreviewZoomSize(int percent);
  int PreviewZoomSize() const { return zoom_; }
  // The frame's size (the size of the last frame shown, else the format's).
  QSize FrameSize() const;

  void SetShapeOverlayEnabled(bool on);
  bool ShapeOverlayEnabled() const { return shapesOn_; }
  // Adds (true) or removes (false) a shape of the overlay list.
  void ShapeOverlayList(TShape *shape, bool add);

  // Called at each paint with a painter in frame pixels, after the frame.
  std::function<void(QPainter &p, qint64 frameNumber)> OnFrameOverlay;
  // Called last at each paint with a painter in the widget's own pixels and
  // the part being painted (drawings whose lines and texts keep their
  // screen size at every preview scale).
  std::function<void(QPainter &p, const QRect &exposed)> OnDisplayOverlay;
  // While held, the picture keeps the frame it shows; frames still arrive
  // and are counted.
  void SetHeld(bool held);
  bool Held() const { return held_; }
  qint64 FramesArrived() const { return arrived_; }
  // Text shown in the place of the picture ("Устройство отключено"); empty
  // shows the picture.
  void SetMessage(const QString &text);
  QString Message() const { return message_; }
  void SetPopupMenu(QMenu *menu) { menu_ = menu; }

  const QImage &Frame() const { return frame_; }
  qint64 FramesShown() const { return shown_; }
  // Resizes to the frame times the preview scale.
  void AutoSize();

 signals:
  void Resized();

 protected:
  void paintEvent(QPaintEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;

 private:
  void TakeFrame();

  QPointer<CaptureSource> grabber_;
  QImage frame_;
  int zoom_ = 100;
  bool shapesOn_ = false;
  QList<QPointer<TShape>> shapes_;
  QString message_;
  QMenu *menu_ = nullptr;
  qint64 shown_ = 0;
  qint64 arrived_ = 0;
  bool held_ = false;
};
