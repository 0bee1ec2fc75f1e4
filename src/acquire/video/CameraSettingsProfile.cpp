// The camera settings window's part in keeping settings per camera: each
// change of a row makes the camera's state its profile, and «Сбросить всё»
// takes the camera back to its driver's defaults and forgets the profile.
#include <QCoreApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

#include "acquire/video/KorvaneCameraControl.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CameraSettingsProfile)
};

}  // namespace

void TfrmVideoQuality::MakeProfileControls() {
  btnResetAll = new QPushButton(Texts::tr("Сбросить всё"), this);
  btnResetAll->setObjectName(QStringLiteral("btnResetAll"));
  btnResetAll->setToolTip(
      Texts::tr("Вернуть все настройки камеры к значениям драйвера и забыть сохранённые для неё"));
  const QRect close = btnClose->geometry();
  const int w = std::max(110, btnResetAll->sizeHint().width());
  btnResetAll->setGeometry(close.left() - 8 - w, close.top(), w, close.height());
  // The two mirrors one above the other, so that the row has room for the
  // button beside «Закрыть».
  const QRect vert = FlipVert->geometry();
  const int top = close.top() + close.height() / 2 - 23;
  // A box only takes clicks on its mark and text: no wider than those.
  const int room = btnResetAll->geometry().left() - 8 - vert.left();
  FlipVert->setGeometry(vert.left(), top, std::min(room, FlipVert->sizeHint().width()), 22);
  FlipHor->setGeometry(vert.left(), top + 23, std::min(room, FlipHor->sizeHint().width()), 22);
  connect(btnResetAll, &QPushButton::clicked, this, &TfrmVideoQuality::btnResetAllClick);
  // A bar being dragged is remembered once, where it is let go: every
  // write of the settings file waits for the disk.
  for (QSlider *bar : findChildren<QSlider *>())
    connect(bar, &QSlider::sliderReleased, this, [this] { RememberProfile(); });
}

void TfrmVideoQuality::RememberProfile() {
  if (!target_)
    return;
  for (const QSlider *bar : findChildren<QSlider *>())
    if (bar->isSliderDown())
      return;  // at the release
  const base::WriteOutcome out = target_->RememberProfile();
  if (out.ok || profileFailureTold_)
    return;
  profileFailureTold_ = true;
  QMessageBox::warning(this, windowTitle(),
                       Texts::tr("Не удалось запомнить настройки этой камеры: %1.\n"
                                      "Они действуют, пока камера подключена.")
                           .arg(out.error));
}

void TfrmVideoQuality::btnResetAllClick() {
  if (!target_ || !target_->HasDevice())
    return;
  if (QMessageBox::question(this, windowTitle(),
                            Texts::tr("Вернуть все настройки камеры к значениям драйвера по умолчанию "
                                           "и забыть настройки, сохранённые для этой камеры?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  const QStringList refused = target_->ResetAllToDefaults();
  const base::WriteOutcome forgot = target_->ForgetProfile();
  RefreshControls();
  if (!refused.isEmpty())
    QMessageBox::warning(this, windowTitle(),
                         Texts::tr("Камера не приняла значения по умолчанию: %1.")
                             .arg(refused.join(QStringLiteral(", "))));
  if (!forgot.ok)
    QMessageBox::warning(this, windowTitle(),
                         Texts::tr("Не удалось забыть настройки этой камеры: %1.").arg(forgot.error));
}
