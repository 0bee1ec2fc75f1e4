#pragma once
// The preview of the scanner bed in the device dialog: the low-resolution
// picture of the whole bed and the scan area on it, which the user drags
// out with the mouse.

#include <QImage>
#include <QRectF>
#include <QWidget>

class TScanPreview : public QWidget {
  Q_OBJECT
public:
  explicit TScanPreview(QWidget *parent = nullptr);
  void SetImage(const QImage &image);
  const QImage &Image() const { return image_; }
  // The scan area in parts of the bed (0..1 both ways).
  void SetArea(const QRectF &area);
  QRectF Area() const { return area_; }
  // Where the bed is drawn inside the widget.
  QRectF BedRect() const;
  QSize sizeHint() const override { return {320, 360}; }

signals:
  // A new area dragged out by the user, in parts of the bed.
  void AreaChosen(const QRectF &area);

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;

private:
  QPointF ToBed(const QPointF &p) const;
  QImage image_;
  QRectF area_{0, 0, 1, 1};
  bool dragging_ = false;
  QPointF from_;
};
