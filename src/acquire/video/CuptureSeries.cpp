// The capture window's timed series: its controls, the locks while it runs
// and the frames it takes in place of single captures.
#include <QCoreApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

#include "acquire/video/CaptureSeries.h"
#include "acquire/video/Cupture.h"
#include "acquire/source/CaptureSourceSet.h"
#include "acquire/video/VideoGrabber.h"
#include "imagelib/BandedWriter.h"
#include "imagelib/ImageLib.h"

// A row of its own under the panel: the panel's groups fill the window's
// least width already.
namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CuptureSeries)
};

}  // namespace

// Needs Sources and CheckAutoNum to exist already, as both are connected to here. The callbacks
// set here serve every series; those that depend on the current settings (Prepare, Save, Saved)
// are set anew in SeriesButtonClick.
void TCupMaster::MakeSeriesControls(QBoxLayout *windowColumn) {
  SeriesPanel = new QFrame(this);
  SeriesPanel->setObjectName(QStringLiteral("SeriesPanel"));
  SeriesPanel->setFrameShape(QFrame::StyledPanel);
  auto *row = new QHBoxLayout(SeriesPanel);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(6);
  auto *label = new QLabel(Texts::tr("Серия:"), SeriesPanel);
  label->setObjectName(QStringLiteral("SeriesLabel"));
  SeriesCount = new QSpinBox(SeriesPanel);
  SeriesCount->setObjectName(QStringLiteral("SeriesCount"));
  SeriesCount->setToolTip(Texts::tr("Число кадров серии"));
  SeriesCount->setRange(1, 99999);
  SeriesCount->setValue(10);
  SeriesCount->setSuffix(Texts::tr(" кадр."));
  auto *every = new QLabel(Texts::tr("через"), SeriesPanel);
  every->setObjectName(QStringLiteral("SeriesEvery"));
  SeriesInterval = new QDoubleSpinBox(SeriesPanel);
  SeriesInterval->setObjectName(QStringLiteral("SeriesInterval"));
  SeriesInterval->setToolTip(Texts::tr("Промежуток между кадрами, секунды (от 0,1 с до 24 ч)"));
  SeriesInterval->setDecimals(1);
  SeriesInterval->setRange(CaptureSeries::kMinIntervalMs / 1000.0, CaptureSeries::kMaxIntervalMs / 1000.0);
  SeriesInterval->setSingleStep(1.0);
  SeriesInterval->setValue(5.0);
  SeriesInterval->setSuffix(Texts::tr(" с"));
  SeriesButton = new QPushButton(Texts::tr("Серия"), SeriesPanel);
  SeriesButton->setObjectName(QStringLiteral("SeriesButton"));
  SeriesButton->setToolTip(Texts::tr("Снять серию кадров (при включённой автонумерации)"));
  SeriesProgress = new QLabel(SeriesPanel);
  SeriesProgress->setObjectName(QStringLiteral("SeriesProgress"));
  row->addWidget(label);
  row->addWidget(SeriesCount);
  row->addWidget(every);
  row->addWidget(SeriesInterval);
  row->addWidget(SeriesButton);
  row->addSpacing(12);
  row->addWidget(SeriesProgress, 1);
  windowColumn->addWidget(SeriesPanel);

  Series = new CaptureSeries(this);
  // Only asks for the picture; it comes back through the FrameCaptureCompleted connection below.
  Series->RequestFrame = [this] { Sources->CaptureFrameTo(fc_TBitmap, QString()); };
  // Works on the window's own CaptureCounter, so a series continues the window's numbering and
  // leaves it where the series ended.
  Series->NextName = [this] {
    int counter = CaptureCounter;
    const QString name = FirstFreeNumberedName(FileTemplate, counter);
    CaptureCounter = counter;
    return name;
  };
  // Choosing a name and using it up are separate steps: the counter moves past a name only here.
  Series->NameUsed = [this] { ++CaptureCounter; };
  connect(Series, &CaptureSeries::Progress, this, [this] { SeriesProgress->setText(Series->ProgressText()); });
  connect(Series, &CaptureSeries::Finished, this, &TCupMaster::SeriesFinished);
  // Completions that arrive while the series awaits no frame are ignored. A null picture counts as
  // a failure even when success is reported, so Prepare and Save are not handed an empty image.
  connect(Sources, &CaptureSource::FrameCaptureCompleted, this,
          [this](const QImage &frame, int, int, qint64, double, int, const QString &, bool success, qint64) {
            if (!Series->AwaitsFrame())
              return;
            if (success && !frame.isNull())
              Series->FrameArrived(frame);
            else
              Series->FrameFailed(Texts::tr("видеопоток не идёт"));
          });
  connect(SeriesButton, &QPushButton::clicked, this, [this] { SeriesButtonClick(); });
  connect(CheckAutoNum, &QCheckBox::toggled, this, [this] { UpdateSeriesButton(); });
  UpdateSeriesButton();
}

// Numbering keeps every frame of a series: without it each would overwrite
// the one before.
void TCupMaster::UpdateSeriesButton() {
  const bool running = Series->IsRunning();
  SeriesButton->setText(running ? Texts::tr("Стоп") : Texts::tr("Серия"));
  // A running series keeps the button enabled whatever the check box says, since the same button
  // stops it.
  SeriesButton->setEnabled(running || CheckAutoNum->isChecked());
}

// One button starts and stops. A start freezes the settings into callbacks, locks the controls,
// then starts the series; after a stop the controls are released by SeriesFinished, not here.
void TCupMaster::SeriesButtonClick() {
  if (Series->IsRunning()) {
    Series->Stop();
    return;
  }
  // The button is disabled in this state, but the method is public and can be called without it.
  if (!CheckAutoNum->isChecked())
    return;
  // Crop and save scale as they are now, for every frame of the series.
  const bool crop = CheckCrop->isChecked();
  const int cropWidth = CropW->value();
  const float percent = SavePercent;
  // Crop comes before scaling because its width counts frame pixels: 640 x 480 with width 4 at 50
  // percent becomes 630 x 470, then 315 x 235. The other order would cut twice as much of the
  // scene.
  Series->Prepare = [crop, cropWidth, percent](const QImage &frame) {
    return ScaleFrame(crop ? CropFrame(frame, cropWidth) : frame, percent);
  };
  // The scale, its note and resolution as a single capture gives them.
  base::PictureScale scale = FrameScale ? FrameScale() : base::PictureScale();
  // The scale must describe the pixels as saved, so 50 percent zooms it by 0.5. Percents of 0 or
  // less are left out, as ScaleFrame does not resize for them either. The crop needs no
  // correction, since it leaves the size of a pixel alone.
  if (scale.Known() && percent > 0.0f && percent != 100.0f)
    scale = scale.Zoomed(percent / 100.0);
  // Taken from the zoomed scale, so that resolution and note agree with the reduced picture. Each
  // callback is tested first because calling an empty std::function throws.
  const double dpm = scale.Known() && ScaleDotsPerMetre ? ScaleDotsPerMetre(scale) : 0.0;
  const QString note = scale.Known() && ScaleNote ? ScaleNote(scale) : QString();
  // Resolution and note are captured by value: choosing another active scale midway does not alter
  // the later frames of this series.
  Series->Save = [dpm, note](const QString &path, const QImage &picture, QString *error) {
    return imagelib::SaveImageFile(path, picture, error,
                                   imagelib::StoredResolution(path, dpm, picture.dotsPerMeterX()), note);
  };
  // Passes on the same scale that the file's note and resolution came from. AddImage is looked up
  // at each save, so a callback replaced during the series takes effect.
  Series->Saved = [this, scale](const QString &path, const QImage &picture) {
    if (AddImage)
      AddImage(path, picture, scale);
  };
  // Tenths of a second are mostly inexact in binary; rounding makes 4.1 s exactly 4100 ms, where
  // truncation could lose one.
  const qint64 interval = std::llround(SeriesInterval->value() * 1000.0);
  // Locked before Start, so that a series ending within that call unlocks after the lock and not
  // before it. A refused start is undone at once.
  LockForSeries(true);
  if (!Series->Start(SeriesCount->value(), interval))
    LockForSeries(false);
  // The update inside LockForSeries ran before Start, while the series was not yet running; this
  // one switches the text to "Стоп".
  UpdateSeriesButton();
}

// Controls and progress text are settled before the message box, which holds this call until it is
// closed. While the window is closing the error is not shown.
void TCupMaster::SeriesFinished(const QString &error) {
  LockForSeries(false);
  SeriesProgress->setText(Series->ProgressText());
  if (!error.isEmpty() && !closing_)
    QMessageBox::warning(this, windowTitle(), error);
}

// While a series runs the device, its size, input and standard stay as they
// are, and so do the crop, the save scale and the numbering it uses.
void TCupMaster::LockForSeries(bool on) {
  for (QWidget *w : {static_cast<QWidget *>(DeviceBox), static_cast<QWidget *>(VideoSizeBox),
                     static_cast<QWidget *>(CrossBox), static_cast<QWidget *>(VideoStandBox),
                     static_cast<QWidget *>(DeviceBtn), static_cast<QWidget *>(ComboSave),
                     static_cast<QWidget *>(GroupBox4), static_cast<QWidget *>(CupButton),
                     static_cast<QWidget *>(FileButton), static_cast<QWidget *>(CheckAutoNum),
                     static_cast<QWidget *>(SeriesCount), static_cast<QWidget *>(SeriesInterval)})
    w->setEnabled(!on);
  // Unlocking does not simply enable these: they also depend on the kind of device selected.
  for (QAction *a : {MenuDevSetup, MenuStreamSetup, CrossDialog})
    a->setEnabled(!on && V4l2Selected());
  // The loop above enabled both boxes regardless of the device, so this must follow it to disable
  // those the selected source has no use for.
  if (!on) {
    VideoStandBox->setEnabled(Sources->GetIsAnalogVideoDecoderAvailable());
    CrossBox->setEnabled(Sources->GetIsVideoCrossbarAvailable());
  }
  UpdateSeriesButton();
}
