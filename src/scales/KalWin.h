#pragma once
// The calibration window: the reference picture shown pixel for pixel, on
// which the user draws the reference length with two clicks as often as
// wanted. Each length is offered in the measurement dialog; "Расчет" goes on
// to the computation dialog, whose "Применить" closes this window with OK
// and leaves what was computed in Result.

#include <QDialog>
#include <QImage>
#include <QPoint>

#include "scales/CalibrStat.h"

class QScrollArea;
class TImageControl;

class TKalibWin : public QDialog {
  Q_OBJECT
 public:
  explicit TKalibWin(QWidget *parent = nullptr);

  QScrollArea *ScrollBox = nullptr;
  TImageControl *Image = nullptr;  // shows Picture at Zoom; StartPoint and EndPoint are image pixels
  // As in the main window: Ctrl+wheel, Ctrl++ and Ctrl+− (steps of 0.125,
  // 0.125 the smallest), Ctrl+0 pixel for pixel; 1 for every new reference.
  // A large reference fits the screen for both clicks of a segment.
  float Zoom = 1.0f;
  // The zoom changed; the picture point under `atViewport` stays there and a
  // segment under way keeps its first point.
  void SetZoom(float zoom, QPoint atViewport);

  QPoint StartPoint;  // first click of the segment being drawn
  QPoint EndPoint;    // its other end; follows the pointer between the clicks
  quint8 ClickCount = 0;
  // The lengths measured (in image pixels), their mean, standard error and
  // the length just measured.
  CalibrSeries Series;
  // Set when "Применить" of the computation dialog closes the window with
  // OK; empty from every showing until then.
  CalibrationResult Result;

  // Puts a copy of `picture` into Image, replacing the previous reference.
  void SetReferencePicture(const QImage &picture);

  void FormShow();
  void FormResize();
  void ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
  void ImageMouseMove(Qt::KeyboardModifiers mods, QPoint pos);

  void ClearSeries();
  void DrawRubberLine();
  void EvaluateSegment();
  void AddSample();
  void ComputeStatistics();
  // Drops the lengths outside the confidence interval at the level typed in
  // the measurement dialog. A level that is not a number in the locale's
  // format is reported and nothing is dropped: false.
  bool RejectOutliers();

  // Title bar, Escape: Cancel, once the user agrees to lose the lengths
  // measured (only «Применить» closes without asking).
  void reject() override;

 protected:
  void showEvent(QShowEvent *) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *) override;

 private:
  QImage Picture;
  QPoint ToImage(QPoint display) const;
  QPoint ToDisplay(QPoint image) const;
  int wheelRemainder_ = 0;
  // True when no length is measured or the user agrees to drop them.
  bool MayDiscardSeries();
};

// The one calibration window, created by the program entry.
extern TKalibWin *KalibWin;
