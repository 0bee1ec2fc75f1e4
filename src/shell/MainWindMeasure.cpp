// The main window: the measuring tools on the displayed picture.
#include "shell/MainWind.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>

#include "workspace/ImageControl.h"
#include "measure/MensurLog.h"
#include "measure/MensurRezWind.h"
#include "measure/Mensurmetods.h"

namespace {

// The measuring figures: red solid 2-pixel pens and hollow brushes on the
// marks layer of the image control.
void DrawSegment(TImageControl *image, int x1, int y1, int x2, int y2, bool xorMode) {
  // A zero-length line draws nothing, so the first rubber line after a click
  // leaves no dot on the marker.
  if (x1 == x2 && y1 == y2) return;
  image->drawSegment(QPoint(x1, y1), QPoint(x2, y2), xorMode);
}

// Both QRect corners belong to the rectangle: r = 2 at (10, 10) gives (8, 8) to (14, 14), 7 by 7
// pixels.
void DrawCircle(TImageControl *image, int x, int y, int r) {
  image->drawEllipse(QRect(QPoint(x - r, y - r), QPoint(x + r + 2, y + r + 2)));
}

// The pointer must lead to at least four points, taken in drawing order.
void DrawQuad(TImageControl *image, const QPoint *points) {
  image->drawPolygon(QPolygon({points[0], points[1], points[2], points[3]}));
}

}  // namespace

// Drops any measurement in progress and keeps the scroll position. The panel is refreshed again at
// the end because the refresh inside RedisplayImage ran before Session.Choose, when the hint still
// belonged to the previous tool.
void TMainForm::ChooseTool(MeasureTool tool, int pointsNeeded) {
  Measuring = false;
  RedisplayImage(false);
  Session.Choose(tool, pointsNeeded);
  // The group's button ids are the MeasureTool values; button() gives null for a tool without a
  // button.
  if (QAbstractButton *b = ToolGroup->button(int(tool))) b->setChecked(true);
  RefreshToolPanel();
}

void TMainForm::NoToolButtonClick() { ChooseTool(mtNone, 0); }
void TMainForm::LineButtonClick() { ChooseTool(mtLine, PointsOfTool(mtLine)); }
void TMainForm::UgolButtonClick() { ChooseTool(mtAngle, PointsOfTool(mtAngle)); }
void TMainForm::VectorButtonClick() { ChooseTool(mtGuideAngle, PointsOfTool(mtGuideAngle)); }
void TMainForm::CircButtonClick() { ChooseTool(mtCircle, PointsOfTool(mtCircle)); }
void TMainForm::PolyButtonClick() { ChooseTool(mtQuad, PointsOfTool(mtQuad)); }
void TMainForm::ToolButtonDoubleRClick() { ChooseTool(mtTwoCircles, PointsOfTool(mtTwoCircles)); }

void TMainForm::WorkImageMouseDown(Qt::MouseButton, QPoint pos) {
  WorkImage->setCursor(Qt::PointingHandCursor);
  // The session gets the press even for mtNone; the marker and the completion below are for
  // measuring tools.
  const bool complete = Session.Press(pos);
  if (Tool == mtNone) return;
  DrawCircle(WorkImage, pos.x(), pos.y(), 2);
  RefreshToolPanel();
  if (!complete) return;
  CompleteMeasurement();
  // Clean-up: remove the rubber-band sides and draw the markers again.
  for (const auto &[a, b] : Session.RubberSides()) DrawSegment(WorkImage, a.x(), a.y(), b.x(), b.y(), true);
  for (int i = 0; i < PointCount; ++i) DrawCircle(WorkImage, Points[i].x(), Points[i].y(), 2);
  Session.Finish();
  RefreshToolPanel();
}

// Computes the outcome, draws its figures, fills the result window, logs, and only then opens the
// window. An outcome of None returns before anything is drawn, logged or shown.
void TMainForm::CompleteMeasurement() {
  MensurRezForm->UnitName = MastBase.UnitText(-1);
  // Clicks are in pixels of the zoomed control, hence Zoom beside the scale: 300 of them at zoom 2
  // span 150 picture pixels, or 15 units at 0.1 per pixel.
  const MeasureOutcome out = Session.Complete(MastBase.UnitsPerPixelOf(-1), Zoom);
  if (out.kind == MeasureOutcome::None) return;
  for (const MeasureFigure &f : out.figures) {
    switch (f.kind) {
      case MeasureFigure::Segment: DrawSegment(WorkImage, f.a.x(), f.a.y(), f.b.x(), f.b.y(), false); break;
      case MeasureFigure::Circle: DrawCircle(WorkImage, f.a.x(), f.a.y(), f.radius); break;
      case MeasureFigure::Quad: DrawQuad(WorkImage, f.quad); break;
    }
  }
  switch (out.kind) {
    case MeasureOutcome::Line: MensurRezForm->ShowLineResult(out.line.Length, out.line.Angle); break;
    case MeasureOutcome::Angle: MensurRezForm->ShowAngleResult(out.angle.Angle); break;
    case MeasureOutcome::Circle: MensurRezForm->ShowCircleResult(out.circle); break;
    case MeasureOutcome::Quad: MensurRezForm->ShowQuadResult(out.quad); break;
    case MeasureOutcome::None: break;
  }
  // Logged before the result is shown, so that it is kept even if the
  // program ends while the result window is open.
  int number = 0;
  const QString journalProblem = LogMeasurement(out, &number);
  // The number stays 0 when there is no log window, and then no annotation is made. A failed
  // journal write still leaves a number, so the annotation is added all the same.
  if (number > 0) AddAnnotation(MakeAnnotation(number, Tool, out, Zoom, MastBase.UnitText(-1)));
  MensurRezForm->exec();
  // exec() blocks until the result window closes, so the figures stay visible beside it; this
  // redisplay follows without moving the view. The journal warning waits until then too.
  RedisplayImage(false);
  if (!journalProblem.isEmpty()) QMessageBox::warning(this, QStringLiteral("Vizorta Mensur"), journalProblem);
}

void TMainForm::WorkImageMouseMove(QPoint pos) {
  if (!Measuring) return;
  if (Tool == mtNone) {
    QScrollBar *hs = ImageBox->horizontalScrollBar(), *vs = ImageBox->verticalScrollBar();
    // DownPoint is not updated, because pos is relative to the picture, which moves with the
    // scrolling. Pressed at 100 and dragged to 90, the bar advances by 10 and the pointer is over
    // 100 again.
    hs->setValue(hs->value() + (DownPoint.x() - pos.x()));
    vs->setValue(vs->value() + (DownPoint.y() - pos.y()));
    return;
  }
  if (!Session.RubberBandActive()) return;
  // References into Points: the last placed point and the slot after it, which holds the loose
  // end. PointCount must be at least 1 here.
  QPoint &from = Points[PointCount - 1];
  QPoint &to = Points[PointCount];
  // Drawing the same segment again in xor mode removes it, so this must use the old end, before
  // pos overwrites it.
  DrawSegment(WorkImage, from.x(), from.y(), to.x(), to.y(), true);
  to = pos;
  DrawSegment(WorkImage, from.x(), from.y(), to.x(), to.y(), true);
}

void TMainForm::WorkImageMouseUp(Qt::MouseButton, QPoint) {
  // With a tool chosen Measuring stays on, so the rubber band follows the pointer between clicks
  // with no button held.
  if (Tool == mtNone) Measuring = false;
  WorkImage->unsetCursor();
}
