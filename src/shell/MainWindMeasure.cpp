// The main window: the measuring tools on the displayed picture.
#include "MainWind.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "ImageControl.h"
#include "MensurRezWind.h"
#include "Mensurmetods.h"

namespace {


// The measuring figures: red solid 2-pixel pens and hollow brushes on the
// marks layer of the image control.
void DrawSegment(TImageControl *image, int x1, int y1, int x2, int y2, bool xorMode) {
  // A zero-length line draws nothing, so the first rubber line after a click
  // leaves no dot on the marker.
  if (x1 == x2 && y1 == y2) return;
  image->drawSegment(QPoint(x1, y1), QPoint(x2, y2), xorMode);
}

void DrawCircle(TImageControl *image, int x, int y, int r) {
  image->drawEllipse(QRect(QPoint(x - r, y - r), QPoint(x + r + 2, y + r + 2)));
}

void DrawQuad(TImageControl *image, const QPoint *points) {
  image->drawPolygon(QPolygon({points[0], points[1], points[2], points[3]}));
}

int PointsOfTool(MeasureTool t) {
  switch (t) {
    case mtLine: return 2;
    case mtAngle: return 3;
    case mtGuideAngle: return 4;
    case mtCircle: return 3;
    case mtQuad: return 4;
    case mtTwoCircles: return 6;
    default: return 0;
  }
}


}  // namespace

void TMainForm::ChooseTool(MeasureTool tool, int pointsNeeded) {
  Measuring = false;
  RedisplayImage(false);
  Tool = tool;
  if (tool != mtNone) PointsNeeded = pointsNeeded;
  PointCount = 0;
  if (QAbstractButton *b = ToolGroup->button(int(tool))) b->setChecked(true);
}

void TMainForm::NoToolButtonClick() { ChooseTool(mtNone, 0); }
void TMainForm::LineButtonClick() { ChooseTool(mtLine, PointsOfTool(mtLine)); }
void TMainForm::UgolButtonClick() { ChooseTool(mtAngle, PointsOfTool(mtAngle)); }
void TMainForm::VectorButtonClick() { ChooseTool(mtGuideAngle, PointsOfTool(mtGuideAngle)); }
void TMainForm::CircButtonClick() { ChooseTool(mtCircle, PointsOfTool(mtCircle)); }
void TMainForm::PolyButtonClick() { ChooseTool(mtQuad, PointsOfTool(mtQuad)); }
void TMainForm::ToolButtonDoubleRClick() { ChooseTool(mtTwoCircles, PointsOfTool(mtTwoCircles)); }

void TMainForm::WorkImageMouseDown(Qt::MouseButton, QPoint pos) {
  Measuring = true;
  DownPoint = pos;
  WorkImage->setCursor(Qt::PointingHandCursor);
  if (Tool == mtNone) return;
  for (int i = PointCount; i < 10; ++i) Points[i] = pos;
  DrawCircle(WorkImage, pos.x(), pos.y(), 2);
  if (PointCount < 9) ++PointCount;
  if (PointCount < PointsNeeded) return;
  CompleteMeasurement();
  // Clean-up: remove the rubber-band sides and draw the markers again.
  if (Tool == mtLine || Tool == mtAngle || Tool == mtGuideAngle)
    for (int i = 0; i <= PointCount - 2; ++i) {
      if (Tool == mtGuideAngle && i == 1) continue;
      DrawSegment(WorkImage, Points[i].x(), Points[i].y(), Points[i + 1].x(), Points[i + 1].y(), true);
    }
  for (int i = 0; i < PointCount; ++i) DrawCircle(WorkImage, Points[i].x(), Points[i].y(), 2);
  Measuring = false;
  PointCount = 0;
}

void TMainForm::CompleteMeasurement() {
  const float LengthFactor = MastBase.UnitsPerPixelOf(-1) / Zoom;
  MensurRezForm->UnitName = MastBase.UnitText(-1);
  const QPoint *p = Points;
  bool shown = false;
  auto seg = [this](QPoint a, QPoint b) { DrawSegment(WorkImage, a.x(), a.y(), b.x(), b.y(), false); };
  auto circleFigure = [this](const QPoint *q, const CircleResult &c) {
    const int cx = int(c.CenterX), cy = int(c.CenterY);
    const double dx = q[0].x() - double(c.CenterX), dy = q[0].y() - double(c.CenterY);
    DrawCircle(WorkImage, cx, cy, int(std::sqrt(dx * dx + dy * dy)));
  };
  switch (Tool) {
    case mtLine: {
      LineResult r;
      if (MeasureLine(p, LengthFactor, r)) {
        seg(p[0], p[1]);
        MensurRezForm->ShowLineResult(r.Length, r.Angle);
        shown = true;
      }
      break;
    }
    case mtAngle: {
      AngleResult r;
      if (MeasureAngle(p, r)) {
        seg(p[0], p[1]);
        seg(p[1], p[2]);
        MensurRezForm->ShowAngleResult(r.Angle);
        shown = true;
      }
      break;
    }
    case mtGuideAngle: {
      AngleResult r;
      if (MeasureGuideAngle(p, r)) {
        seg(p[0], p[1]);
        seg(p[2], p[3]);
        MensurRezForm->ShowAngleResult(r.Angle);
        shown = true;
      }
      break;
    }
    case mtCircle: {
      CircleResult c;
      if (MeasureCircle(p, LengthFactor, c)) {
        circleFigure(p, c);
        MensurRezForm->ShowCircleResult(c);
        shown = true;
      }
      break;
    }
    case mtQuad: {
      QuadResult q;
      if (MeasureQuad(p, LengthFactor, q)) {
        DrawQuad(WorkImage, p);
        MensurRezForm->ShowQuadResult(q);
        shown = true;
      }
      break;
    }
    case mtTwoCircles: {
      CircleResult c1, c2;
      if (MeasureCircle(p, LengthFactor, c1) && MeasureCircle(p + 3, LengthFactor, c2)) {
        const QPoint centres[2] = {QPoint(int(c1.CenterX), int(c1.CenterY)),
                                   QPoint(int(c2.CenterX), int(c2.CenterY))};
        LineResult r;
        MeasureLine(centres, LengthFactor, r);  // coinciding centres show 0,00
        circleFigure(p, c1);
        circleFigure(p + 3, c2);
        seg(centres[0], centres[1]);
        MensurRezForm->ShowLineResult(r.Length, r.Angle);
        shown = true;
      }
      break;
    }
    case mtNone: break;
  }
  if (shown) {
    MensurRezForm->exec();
    RedisplayImage(false);
  }
}

void TMainForm::WorkImageMouseMove(QPoint pos) {
  if (!Measuring) return;
  if (Tool == mtNone) {
    QScrollBar *hs = ImageBox->horizontalScrollBar(), *vs = ImageBox->verticalScrollBar();
    hs->setValue(hs->value() + (DownPoint.x() - pos.x()));
    vs->setValue(vs->value() + (DownPoint.y() - pos.y()));
    return;
  }
  const bool rubber = Tool == mtLine || Tool == mtAngle || (Tool == mtGuideAngle && PointCount != 2);
  if (!rubber || PointCount < 1) return;
  QPoint &from = Points[PointCount - 1];
  QPoint &to = Points[PointCount];
  DrawSegment(WorkImage, from.x(), from.y(), to.x(), to.y(), true);
  to = pos;
  DrawSegment(WorkImage, from.x(), from.y(), to.x(), to.y(), true);
}

void TMainForm::WorkImageMouseUp(Qt::MouseButton, QPoint) {
  if (Tool == mtNone) Measuring = false;
  WorkImage->unsetCursor();
}
