/*
 * Adds a row of controls to the capture window for holding the picture, preferring uncompressed
 * formats and drawing a scale overlay on the live view. Refresh works out the scale of the next
 * saved frame and keeps the overlay's catalogue in `shown_`; Paint later draws it at the position
 * Place computes. The constructor's connections call Refresh when a control that affects the
 * overlay is used. The uncompressed choice is read when a device is selected and written when the
 * box is clicked, under a key of that device.
 */
#include "acquire/video/CaptureAids.h"

#include <QCoreApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

#include "acquire/video/Cupture.h"
#include "acquire/video/VideoGrabber.h"
#include "base/AppSettings.h"
#include "acquire/video/VideoView.h"
#include "scales/ScaleOfPicture.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CaptureAids)
};

}  // namespace

namespace {

// The scale the next saved frame gets, in camera pixels (before the save
// percent), and whether it is the one bound to the set-up.
base::PictureScale NextFrameScale(const TCupMaster &w, bool *bound) {
  const QString name = w.BoundScaleName();
  const base::PictureScale s = w.ScaleOfNextFrame();
  // A bound name the catalogue no longer has leaves the active scale.
  *bound = !name.isEmpty() && s.Known() && s.name == name;
  return s;
}

}  // namespace

// The window's controls, its grabber and Panel1 must exist already, as they are used at once. Qt
// runs slots in the order of connection, so this object has to be built before the window connects
// its own handler of VideoDeviceSelected. The window is the parent and deletes this object.
CaptureAids::CaptureAids(TCupMaster *window, QBoxLayout *panelColumn) : QObject(window), w_(window) {
  // A row of its own under the panel's rows, which are full at the window's
  // smallest width.
  auto *panelRow = new QHBoxLayout;
  panelRow->setContentsMargins(6, 0, 6, 0);
  panelRow->setSpacing(6);
  panelColumn->addLayout(panelRow);
  // Grows the panel from its height at this moment, so the panel must have its final height
  // before; building a second CaptureAids on it would add another 28 pixels.
  window->Panel1->setFixedHeight(window->Panel1->height() + 28);
  auto *overlayLabel = new QLabel(Texts::tr("Разметка на видео"), window->Panel1);
  overlayLabel->setObjectName(QStringLiteral("OverlayLabel"));
  StillButton = new QToolButton(window->Panel1);
  StillButton->setObjectName(QStringLiteral("StillButton"));
  StillButton->setText(Texts::tr("Стоп-кадр"));
  StillButton->setCheckable(true);
  StillButton->setToolTip(Texts::tr("Остановить изображение (F8); видеопоток идёт, кнопка съёмки "
                                         "сохраняет остановленный кадр"));
  StillKey = new QShortcut(QKeySequence(kStillKey), window);
  StillKey->setContext(Qt::WindowShortcut);
  // The key clicks the button instead of calling SetHeld, so the checked state and the held
  // picture change together.
  connect(StillKey, &QShortcut::activated, StillButton, &QToolButton::click);
  // Listens to toggled, not clicked, so that the setChecked(false) at the closing of the window
  // releases the picture too.
  connect(StillButton, &QToolButton::toggled, this, [this](bool on) { w_->VideoGrabber1->SetHeld(on); });
  // A still of one opening would show at the next as if it were live.
  connect(window, &QDialog::finished, StillButton, [this] { StillButton->setChecked(false); });

  OverlayBox = new QComboBox(window->Panel1);
  OverlayBox->setObjectName(QStringLiteral("OverlayBox"));
  // The order matters: Refresh compares the index with okSegment and okGrid and passes it on as
  // the overlay kind.
  OverlayBox->addItems({Texts::tr("Без разметки"), Texts::tr("Отрезок"), Texts::tr("Перекрестие"),
                        Texts::tr("Сетка")});
  OverlayBox->setToolTip(Texts::tr("Разметка главного окна поверх видео, в единицах масштаба, "
                                        "который получит сохраняемый кадр"));
  OverlayScaleLabel = new QLabel(window->Panel1);
  OverlayScaleLabel->setObjectName(QStringLiteral("OverlayScaleLabel"));
  CheckUncompressed = new QCheckBox(Texts::tr("Без сжатия"), window->Panel1);
  CheckUncompressed->setObjectName(QStringLiteral("CheckUncompressed"));
  CheckUncompressed->setToolTip(Texts::tr("Кадры без сжатия (YUYV, GREY, RGB) для каждого размера, где устройство их даёт: без артефактов JPEG, "
      "но по USB 2 частота кадров больших размеров падает в несколько раз (1280 x 720 — около 10 кадров/с)"));
  // The signal clicked comes from the user's action only; setting the box from the stored value
  // does not come back here as a new choice.
  connect(CheckUncompressed, &QCheckBox::clicked, this, [this](bool on) { UncompressedClick(on); });
  // Before the window's own handler, which fills the lists from the device.
  connect(w_->Video, &VideoGrabber::VideoDeviceSelected, this, [this] { ApplyStoredUncompressed(); });
  panelRow->addWidget(CheckUncompressed);
  panelRow->addSpacing(12);
  panelRow->addWidget(overlayLabel);
  panelRow->addWidget(OverlayBox);
  panelRow->addWidget(OverlayScaleLabel);
  panelRow->addStretch(1);
  panelRow->addWidget(StillButton);

  // Queued: the window's own handlers of these controls run first.
  auto later = [this] { Refresh(); };
  // Connected directly, unlike those below, and also raised when code changes the index. The
  // activated signal of the other boxes comes only from a choice by the user, so code that changes
  // them has to call Refresh itself.
  connect(OverlayBox, qOverload<int>(&QComboBox::currentIndexChanged), this, later);
  for (QComboBox *box : {w_->ComboSave, w_->ComboView, w_->VideoSizeBox, w_->DeviceBox})
    connect(box, qOverload<int>(&QComboBox::activated), this, later, Qt::QueuedConnection);
  connect(w_->SetupScaleBox, qOverload<int>(&QComboBox::activated), this, later, Qt::QueuedConnection);
  connect(w_->CheckCrop, &QCheckBox::toggled, this, later, Qt::QueuedConnection);
  connect(w_->CropW, qOverload<int>(&QSpinBox::valueChanged), this, later, Qt::QueuedConnection);
}

namespace {

// Reading and writing both take the key from here, so they cannot come to differ.
QString UncompressedKey(const QString &deviceKey) {
  return QStringLiteral("capture/uncompressed/") + base::AppSettings::KeyPart(deviceKey);
}

}  // namespace

void CaptureAids::ApplyStoredUncompressed() {
  const QString key = w_->Video->DeviceKey();
  const bool offered = w_->Video->OffersUncompressedChoice();
  // Off unless the device offers the choice, has a key, a settings folder is set and the stored
  // value is true. The result is passed on even when off, so the preference of the device before
  // does not carry over.
  const bool on = offered && !key.isEmpty() && !w_->SettingsFolder.isEmpty() &&
                  base::AppSettings(w_->SettingsFolder).Value(UncompressedKey(key), false).toBool();
  w_->Video->SetPreferUncompressed(on);
  // Holds back the box's signals until the function returns, so showing the stored state notifies
  // nobody.
  const QSignalBlocker block(CheckUncompressed);
  CheckUncompressed->setChecked(on);
  CheckUncompressed->setEnabled(offered);
}

void CaptureAids::UncompressedClick(bool on) {
  w_->Video->SetPreferUncompressed(on);
  // Calls the window's handler directly to fill the lists again. Raising VideoDeviceSelected
  // instead would also run ApplyStoredUncompressed, which would put back the stored value, not yet
  // updated at this point.
  w_->VideoGrabber1VideoDeviceSelected();
  const QString key = w_->Video->DeviceKey();
  // Without a key or a folder the choice still applies to the device but is not stored, and no
  // message is shown. If the writing fails, the choice stays in force and the user is told.
  if (!key.isEmpty() && !w_->SettingsFolder.isEmpty()) {
    const base::WriteOutcome out = base::AppSettings(w_->SettingsFolder).SetValue(UncompressedKey(key), on);
    if (!out)
      QMessageBox::warning(w_, w_->windowTitle(),
                           Texts::tr("Не удалось сохранить настройку «Без сжатия»:\n") + out.error);
  }
}

bool CaptureAids::StillOn() const { return StillButton->isChecked(); }

// Returns the view's frame without asking whether it is held; the caller checks StillOn first.
QImage CaptureAids::HeldFrame() const { return w_->VideoGrabber1->Frame(); }

LiveOverlayPlace CaptureAids::Place() const {
  // Computed from the window's values on each call and not kept, so a repaint follows a new
  // preview percent or crop without a Refresh.
  return PlaceLiveOverlay(w_->VideoGrabber1->FrameSize(), w_->PreviewPercent, w_->SavePercent,
                          w_->CheckCrop->isChecked(), w_->CropW->value());
}

// Updates the scale label first, then the catalogue, then asks for a repaint. The label is kept up
// to date even with the overlay switched off.
void CaptureAids::Refresh() {
  const int kind = OverlayBox->currentIndex();
  bool bound = false;
  const base::PictureScale scale = NextFrameScale(*w_, &bound);
  OverlayScaleLabel->setText(
      !scale.Known() ? Texts::tr("Масштаб кадра не задан")
                     : (bound ? Texts::tr("Привязанный: ") : Texts::tr("Активный: ")) + PictureScaleText(scale));
  OverlayScaleLabel->setToolTip(OverlayScaleLabel->text());
  // Any one of these leaves nothing to draw: an index outside the kinds, including -1 of an empty
  // selection, a scale that is not known, or no catalogue.
  if (kind < okSegment || kind > okGrid || !scale.Known() || !w_->Catalogue) {
    shown_.reset();
  } else {
    // Takes the scale from camera pixels to those of the saved picture: a SavePercent of 50 gives
    // 0.5 and a zoomed scale, while 100 gives exactly 1.0 and the scale goes in unchanged. A
    // percent of zero or less counts as 1.0.
    const double s = w_->SavePercent > 0.0f ? w_->SavePercent / 100.0 : 1.0;
    shown_ = LiveOverlayCatalogue(*w_->Catalogue, scale, s == 1.0 ? scale : scale.Zoomed(s), quint8(kind));
  }
  // Asked for in both cases, so that an overlay just switched off disappears from the view.
  w_->VideoGrabber1->update();
}

void CaptureAids::Paint(QPainter &p, const QRect &exposed) const {
  // Draws what the last Refresh left and works out no scale itself; an empty `shown_` means no
  // overlay.
  if (shown_)
    DrawLiveOverlay(p, *shown_, Place(), exposed);
}
