/*
 * Turns pairs of clicks on a picture into a series of lengths and, once the user accepts their
 * mean, into a Result the caller reads after exec() returns mrOk. SetReferencePicture has to come
 * before the window is shown; showing it then starts an empty series. ClickCount drives the mouse
 * handlers: the first click opens a segment, moves stretch it, and the second passes it to
 * EvaluateSegment, which runs the two dialogs. Segment ends are kept in image pixels and converted
 * through Zoom only for drawing, so zooming between the clicks does not change the length
 * measured.
 */
#include "scales/KalWin.h"
#include "base/AppTitle.h"

#include <QCoreApplication>
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "scales/CalRezData.h"
#include "workspace/ImageControl.h"
#include "scales/KalkDlg.h"
#include "scales/ModalResult.h"
#include "base/NumberText.h"
#include "workspace/Serviceunit.h"
#include "workspace/ZoomSteps.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(KalWin)
};

}  // namespace

TKalibWin *KalibWin = nullptr;

TKalibWin::TKalibWin(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KalibWin"));
  setWindowTitle(Texts::tr("Калибровка масштаба"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);

  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  // The picture keeps its zoomed size and the area scrolls over it, instead of stretching it to
  // the viewport.
  ScrollBox->setWidgetResizable(false);
  // Created without a parent: setWidget below makes the scroll area its owner.
  Image = new TImageControl;
  Image->setObjectName(QStringLiteral("Image"));
  ScrollBox->setWidget(Image);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollBox);

  // Opened maximised; the geometry is given too, since without a window
  // manager the maximised state alone leaves the window small.
  if (QScreen *screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  setWindowState(Qt::WindowMaximized);

  // Both are watched because a wheel event goes first to the widget under the pointer, either the
  // picture or the bare viewport around it.
  ScrollBox->viewport()->installEventFilter(this);
  Image->installEventFilter(this);
  // A step of 0 marks the reset to zoom 1. Ctrl+= is there for keyboards where plus needs Shift.
  const std::pair<QKeySequence, float> keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Plus), zoomsteps::kStep},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_Equal), zoomsteps::kStep},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_Minus), -zoomsteps::kStep},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_0), 0.0f}};
  for (const auto &[sequence, step] : keys) {
    auto *action = new QAction(this);
    action->setShortcut(sequence);
    addAction(action);
    // The step is copied into the lambda, since the key table is gone once the constructor
    // returns.
    connect(action, &QAction::triggered, this, [this, step = step] {
      const QPoint centre = ScrollBox->viewport()->rect().center();
      SetZoom(step == 0.0f ? 1.0f : Zoom + step, centre);
    });
  }

  connect(Image, &TImageControl::mouseDown, this, &TKalibWin::ImageMouseDown);
  connect(Image, &TImageControl::mouseMove, this, &TKalibWin::ImageMouseMove);
}

void TKalibWin::SetReferencePicture(const QImage &picture) {
  // Image is handed the address of Picture, so it lets go of the old picture before that object is
  // overwritten.
  Image->clearPicture();
  Picture = picture;
  Zoom = 1.0f;
  Image->setPicture(&Picture, Zoom);
}

QPoint TKalibWin::ToImage(QPoint display) const {
  // Fractions are cut off, so at zoom 2 display points 4 and 5 both give image pixel 2, which
  // ToDisplay takes back to 4.
  return QPoint(int(display.x() / Zoom), int(display.y() / Zoom));
}

QPoint TKalibWin::ToDisplay(QPoint image) const { return QPoint(int(image.x() * Zoom), int(image.y() * Zoom)); }

void TKalibWin::SetZoom(float zoom, QPoint atViewport) {
  // The lower bound keeps Zoom above zero for the divisions here and in ToImage. Ctrl+− at 0.125
  // asks for 0, is raised to 0.125 again and returns on the next line.
  zoom = qMax(zoomsteps::kStep, qMin(zoom, zoomsteps::kMaxWheelZoom));
  if (zoom == Zoom || Picture.isNull()) return;
  QScrollBar *h = ScrollBox->horizontalScrollBar(), *v = ScrollBox->verticalScrollBar();
  // Must be worked out before Zoom changes. With the picture at x = -300, zoom 1 and the pointer
  // at 100, px is 400; at zoom 2 the scroll bar goes to 400 * 2 - 100 = 700, which leaves pixel
  // 400 under the pointer.
  const QPoint inImage = atViewport - Image->pos();
  const double px = inImage.x() / double(Zoom), py = inImage.y() / double(Zoom);
  // A line drawn at the old zoom could not be taken off by drawing it again at the new one.
  Image->clearMarks();
  Zoom = zoom;
  Image->setPicture(&Picture, Zoom);
  CentreInScrollBox(ScrollBox, Image);
  if (Image->width() > ScrollBox->viewport()->width()) h->setValue(int(px * Zoom - atViewport.x()));
  if (Image->height() > ScrollBox->viewport()->height()) v->setValue(int(py * Zoom - atViewport.y()));
  if (ClickCount == 1) DrawRubberLine();  // the segment under way, at the new zoom
}

bool TKalibWin::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Wheel && (watched == ScrollBox->viewport() || watched == Image)) {
    auto *w = static_cast<QWheelEvent *>(event);
    if (!(w->modifiers() & Qt::ControlModifier)) return false;  // scrolling, as before
    wheelRemainder_ += w->angleDelta().y();
    // A wheel notch is 120 units, and finer devices send less at a time. Three deltas of 50 add up
    // to 150: one notch, with 30 carried over to the next event.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (notches != 0) {
      // The event's position is relative to the widget that got it, while SetZoom expects viewport
      // coordinates.
      const QPoint at = static_cast<QWidget *>(watched) == Image ? Image->mapTo(ScrollBox->viewport(), w->position().toPoint())
                                                                 : w->position().toPoint();
      SetZoom(zoomsteps::WheelZoom(Zoom, notches), at);
    }
    // Consumed even before a full notch has gathered, so that Ctrl+wheel does not scroll as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TKalibWin::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A spontaneous show comes from the window system, for instance on restoring a minimised window,
  // and must not wipe the series.
  if (!e->spontaneous()) FormShow();
}

void TKalibWin::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  FormResize();
}

void TKalibWin::FormShow() {
  Image->clearMarks();  // a line left by a window closed halfway through a segment
  CentreInScrollBox(ScrollBox, Image);
  ClickCount = 0;
  ClearSeries();
  Result = {};
}

void TKalibWin::FormResize() { CentreInScrollBox(ScrollBox, Image); }

void TKalibWin::ImageMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
  ++ClickCount;
  if (ClickCount == 1) {
    // Both ends start equal, so the first move already has a segment to take off.
    StartPoint = EndPoint = ToImage(pos);
    DrawRubberLine();
  } else if (ClickCount == 2) {
    // Reset before the dialogs run, so the next click starts a new segment whatever the user
    // answers.
    ClickCount = 0;
    EvaluateSegment();
  }
}

void TKalibWin::ImageMouseMove(Qt::KeyboardModifiers, QPoint pos) {
  if (ClickCount != 1) return;
  // Drawing a segment twice removes it, so the old one is drawn again before EndPoint moves.
  DrawRubberLine();
  EndPoint = ToImage(pos);
  DrawRubberLine();
}

void TKalibWin::ClearSeries() { Series.ClearSeries(); }

void TKalibWin::DrawRubberLine() {
  Image->drawSegment(ToDisplay(StartPoint), ToDisplay(EndPoint), true, QColor(255, 0, 0), 1);
}

void TKalibWin::EvaluateSegment() {
  const float dx = float(StartPoint.x() - EndPoint.x());
  const float dy = float(StartPoint.y() - EndPoint.y());
  const float d = std::sqrt(dx * dx + dy * dy);
  // Two clicks on one spot give length 0 and are not offered as a measurement. Ends 30 and 40
  // pixels apart give 50.
  if (d > 0.0f && CalibrStatForm && KalkMastDialog) {
    KalkMastDialog->ScrSz->setText(FormatFixed(d, 1));
    KalkMastDialog->FSz->setText(FormatFixed(d, 1));
    Series.CurrentLength = d;
    CalibrStatForm->Series = &Series;
    // mrOk keeps the length and goes on measuring, mrYes keeps it and computes the scale, and any
    // other answer drops this length alone.
    const int answer = CalibrStatForm->exec();
    if (answer == mrOk) {
      AddSample();
    } else if (answer == mrYes) {
      AddSample();
      // Read before the rejection, which shrinks the series; SampleCount() afterwards gives the
      // lengths kept.
      const int measured = Series.SampleCount();
      KalkMastDialog->LabelAllCount->setText(Texts::tr("Всего измерений\t%1").arg(measured));
      bool go = true;
      if (CalibrStatForm->CheckBoxT->isChecked()) {
        go = RejectOutliers();
        // The mean and its error have to describe the lengths that are left.
        if (go) ComputeStatistics();
      }
      if (go) {
        KalkMastDialog->LabelVerCount->setText(
            Texts::tr("Значимых измерений\t%1").arg(Series.SampleCount()));
        KalkMastDialog->ScrSz->setText(FormatFixed(Series.SampleMean, 1));
        KalkMastDialog->FSz->setText(FormatFixed(Series.SampleMean, 1));
        KalkMastDialog->LabelStdError->setText(
            Texts::tr("Стандартная ошибка среднего: %1 пикс").arg(FormatFixed(Series.StdError, 2)));
        if (KalkMastDialog->exec() == mrOk) {
          Result.MeanLength = Series.SampleMean;
          Result.MeasuredCount = measured;
          Result.KeptCount = Series.SampleCount();
          Result.PhysicalSize = ParseNumber(KalkMastDialog->FSz->text());
          // Compared as text: a mean of 152.34 is offered with one decimal, and leaving that text
          // untouched counts as the mean itself.
          Result.SizeIsTheMean = KalkMastDialog->FSz->text() == FormatFixed(Series.SampleMean, 1);
          Result.UnitIndex = KalkMastDialog->ComboRaz->currentIndex();
          // A mean that reads as 0 is divided as 1, and the dialog says so.
          if (ParseNumber(KalkMastDialog->ScrSz->text()) == 0.0f)
            KalkMastDialog->ScrSz->setText(QStringLiteral("1"));
          // Calls done() directly, so the question in reject() is not asked.
          done(mrOk);
        }
      }
    }
  }
  DrawRubberLine();  // takes the segment off the picture
}

void TKalibWin::AddSample() { Series.AddSample(); }

void TKalibWin::ComputeStatistics() { Series.ComputeStatistics(); }

// False keeps the computation dialog from opening, both for an unreadable level and for one that
// would leave no length; this window stays open for another segment.
bool TKalibWin::RejectOutliers() {
  const QString text = CalibrStatForm->EditAlf->text();
  double alpha = 0.0;
  if (!ParseLevelStrict(text, &alpha)) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    Texts::tr("\"%1\" не является правильным числом").arg(text), QMessageBox::Ok, this);
    box.exec();
    return false;
  }
  // Also picks the Russian word form in the message: 1 and 21 take the singular, 5 and 11 the
  // plural.
  const int count = Series.SampleCount();
  if (!Series.RejectOutliers(alpha)) {
    // The level is the significance: a typed 95 (meant as a 95 % interval)
    // leaves no length, and a mean of none would give a senseless scale.
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                    Texts::tr("При уровне значимости %1\u00a0% ни одно из %2 %3 не попадает "
                                   "в доверительный интервал среднего, и масштаб вычислить нельзя.\n\n"
                                   "В поле «Учесть доверительный интервал» вводится уровень значимости: "
                                   "5\u00a0% для 95-процентного доверительного интервала.\n"
                                   "Измерения сохранены: измерьте следующий отрезок и нажмите «Расчет» "
                                   "с другим уровнем.")
                        .arg(text)
                        .arg(count)
                        .arg(count % 10 == 1 && count % 100 != 11 ? Texts::tr("измерения")
                                                                  : Texts::tr("измерений")),
                    QMessageBox::Ok, this);
    box.exec();
    return false;
  }
  return true;
}

bool TKalibWin::MayDiscardSeries() {
  const int n = Series.SampleCount();
  if (n == 0) return true;
  // Two Escapes (the measurement dialog's, then this window's) would throw
  // a whole series of lengths away.
  QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                  Texts::tr("Прервать калибровку? Измерено длин: %1").arg(n),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("AbortCalibrationQuestion"));
  // Enter pressed without reading keeps the series.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void TKalibWin::reject() {
  // Returning without done() leaves the window open with its lengths.
  if (!MayDiscardSeries()) return;
  done(mrCancel);
}
