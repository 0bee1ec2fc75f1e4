// The main window: the displayed picture, its information and the zoom.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QLocale>
#include <cmath>
#include <QToolButton>

#include "workspace/ImageControl.h"
#include "measure/MeasureSession.h"
#include "base/NumberText.h"
#include "workspace/Serviceunit.h"
#include "base/UiLanguage.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindDisplay)
};

}  // namespace

// Order matters here: the picture takes the current Zoom before CentreInScrollBox works with its
// size. Resetting PointCount means a half-placed measurement starts over on every redisplay, and
// the count is zero before RefreshImageInfo builds the click hint from it.
void TMainForm::RedisplayImage(bool recentre) {
  if (MastBase.OverlayVisible == 1) shownOverlay_ = MastBase;
  else shownOverlay_.reset();
  ScaleButton->setChecked(MastBase.OverlayVisible == 1);
  WorkImage->setPicture(&WorkBitmap, Zoom);
  if (recentre) CentreInScrollBox(ImageBox, WorkImage);
  PointCount = 0;
  RefreshImageInfo();
}

// Ends by refreshing the tool panel and the scale notice. UpdateScaleNotice may switch the active
// scale and so call this method again; followedEntry_ stops the nested call from switching once
// more.
void TMainForm::RefreshImageInfo() {
  const int sel = SelectedIndex();
  // With nothing selected the path stays empty, and both messages below need a path, so a leftover
  // loadError_ is not shown.
  const QString path = sel >= 0 && sel < ImagePaths.size() ? ImagePaths[sel] : QString();
  if (!path.isEmpty() && !loadError_.isEmpty())
    StatusPanel0->setText(Texts::tr("   Не удалось прочитать файл: %1 (%2)").arg(path, loadError_));
  else if (!path.isEmpty() && endsEarly_)
    StatusPanel0->setText(
        Texts::tr("   %1 (файл обрывается раньше конца: показана только прочитанная часть)").arg(path));
  else
    StatusPanel0->setText(QStringLiteral("   ") + path);
  const QString unit = QStringLiteral(", ") + base::ShownUnitName(MastBase.UnitText(-1));
  const double upp = MastBase.UnitsPerPixelOf(-1);
  const double mpp = MastBase.MetresPerPixel(-1);
  const int W = WorkBitmap.width(), H = WorkBitmap.height();
  // Sizes come from the picture's own pixels and do not depend on Zoom: 800x600 at 0.5 units per
  // pixel gives 400.00 by 300.00 and an area of 120000.00.
  const double pw = upp * W, ph = upp * H;
  QSize screen(1920, 1080);
  if (QScreen *s = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) screen = s->size();
  const double magnification = ScreenMagnification(MastBase.ScreenDiagonal, screen, mpp, Zoom);
  // Takes the column first, while item() takes the row first. Row 0 holds the headings and row 1
  // the values; the items must already exist, as they are used without a null test.
  auto set = [this](int col, int row, const QString &text) { PropGrid->item(row, col)->setText(text); };
  set(0, 0, Texts::tr("Разрешение"));
  set(1, 0, QStringLiteral("%1x%2").arg(W).arg(H));
  set(0, 1, Texts::tr("Ширина") + unit);
  set(1, 1, FormatFixed(pw, 2));
  set(0, 2, Texts::tr("Высота") + unit);
  set(1, 2, FormatFixed(ph, 2));
  set(0, 3, Texts::tr("Площадь") + unit + QStringLiteral("2"));
  set(1, 3, FormatFixed(pw * ph, 2));
  set(0, 4, Texts::tr("Увеличение"));
  set(1, 4, FormatFixed(magnification, 2));
  RefreshToolPanel();
  UpdateScaleNotice();
}

namespace {

// One decimal is kept for a fractional percentage: 1.0 gives 100, and 1.125 gives 112.5 with the
// locale's decimal sign.
QString ZoomPercent(float zoom) {
  const double percent = double(zoom) * 100.0;
  return QLocale().toString(percent, 'f', percent == std::floor(percent) ? 0 : 1);
}

}  // namespace

void TMainForm::RefreshToolPanel() {
  // Both tests count: a listed file that could not be read leaves a null bitmap, and closing the
  // last picture empties the list without ClosePicButtonClick itself resetting WorkBitmap.
  if (WorkImageList->count() == 0 || WorkBitmap.isNull()) {
    StatusToolPanel->clear();
    return;
  }
  QStringList parts;
  const QString hint = NextClickHint(Tool, PointCount);
  if (!hint.isEmpty()) parts << hint;
  parts << Texts::tr("Масштаб на экране %1 %").arg(ZoomPercent(Zoom));
  if (MastBase.OverlayVisible == 1) {
    // Told here, never drawn into the picture that Save As and printing use.
    const int s = MastBase.OverlayStep(Zoom);
    const QSize shown = WorkImage->displaySize();
    // A segment is mentioned only when it does not fit: with s at 500, a width of 505 gives the
    // notice (510 > 505), a width of 510 does not.
    if (MastBase.Overlay == okSegment && shown.height() > 20) {
      if (10 + s > shown.width())
        parts << Texts::tr("Шкала длиннее изображения: %1 пикс при ширине %2 пикс").arg(s).arg(shown.width());
    } else {
      // The step as drawn: whole display pixels, back in the scale's units.
      const double units = double(s) / double(Zoom) * MastBase.UnitsPerPixelOf(-1);
      // A step of 50 display pixels at zoom 2 spans 25 picture pixels, which at 0.1 units per
      // pixel reads 2.5.
      parts << QStringLiteral("%1 %2 %3")
                   .arg(MastBase.Overlay == okGrid ? Texts::tr("Шаг сетки") : Texts::tr("Шаг делений"),
                        QLocale().toString(units, 'g', 6), base::ShownUnitName(MastBase.UnitText(-1)));
    }
  }
  StatusToolPanel->setText(parts.join(QStringLiteral("   ·   ")));
}

void TMainForm::DiopNormalActionExecute() {
  Zoom = 1.0f;
  RedisplayImage(true);
}

void TMainForm::ZoomKeepingCentre(float step) {
  // The size before the step: a picture that fitted the view then stays where RedisplayImage
  // centred it.
  const int w = WorkImage->width(), h = WorkImage->height();
  QScrollBar *hs = ImageBox->horizontalScrollBar(), *vs = ImageBox->verticalScrollBar();
  const int cw = ImageBox->viewport()->width(), ch = ImageBox->viewport()->height();
  // The image point at the view's centre, before the change.
  const int cx = int((hs->value() + cw / 2) / Zoom);
  const int cy = int((vs->value() + ch / 2) / Zoom);
  // At 0.125 a further step down would make Zoom 0, and this method divides by Zoom.
  if (step > 0 || Zoom > 0.125f) Zoom += step;
  RedisplayImage(true);
  // Set after the redisplay, since setValue clamps to the bar's current range. With value 200,
  // view width 400 and zoom 1, cx is 400; at 1.125 the bar goes to 450 - 200 = 250.
  if (cw < w) hs->setValue(int(Zoom * cx - cw / 2));
  if (ch < h) vs->setValue(int(Zoom * cy - ch / 2));
}

void TMainForm::DiopPlusActionExecute() { ZoomKeepingCentre(0.125f); }

// 0.125 is the smallest zoom.
void TMainForm::DiopMinusActionExecute() { ZoomKeepingCentre(-0.125f); }

