// The main window: the scale selection, the scale list and the overlay commands.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <QListWidget>
#include <QToolButton>
#include <QMessageBox>

#include "base/AppSettings.h"

#include "scales/MastWidgets.h"
#include "scales/MastabDialog.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindScale)
};

}  // namespace

// The dialog works through a pointer to MastBase, not on a copy, and the result of exec() is not
// looked at: the steps after the settings check run however the dialog was closed.
void TMainForm::SpeedButton1Click() {
  if (!MastForm) return;
  MastForm->Base = &MastBase;
  FillScaleGrid(MastBase, MastForm->MastGrid);
  MastForm->FollowPictureBox->setChecked(FollowPictureScale);
  MastForm->exec();
  // The setting is written only when the box differs from the value it was opened with. A failed
  // write brings a warning, but the new value still holds for this run.
  if (MastForm->FollowPictureBox->isChecked() != FollowPictureScale) {
    FollowPictureScale = MastForm->FollowPictureBox->isChecked();
    const base::WriteOutcome kept =
        base::AppSettings(ProgramFolder).SetValue(QStringLiteral("Scales/FollowPicture"), FollowPictureScale);
    if (!kept.ok)
      QMessageBox::warning(this, QStringLiteral("Vizorta Mensur"),
                           Texts::tr("Не удалось сохранить настройку «Масштаб следует за снимком»:\n%1")
                               .arg(kept.error));
    followedEntry_ = 0;  // turned on: the shown picture's scale is taken now
  }
  chosenScale_ = -1;  // what the dialog leaves active is the user's choice
  FillNameList(MastBase, MastBox);
  MastLabel->setText(MastBase.LabelText(-1));
  SaveCatalogue(false);
  RefreshStartHint();
  if (WorkImageList->count() > 0) {
    RefreshImageInfo();
    if (MastBase.OverlayVisible == 1) RedisplayImage(true);
  }
}

void TMainForm::CheckStoredOverlayKind() {
  switch (MastBase.Overlay) {
    case okSegment: pm1->setChecked(true); break;
    case okCrossHair: pm2->setChecked(true); break;
    case okGrid: pm3->setChecked(true); break;
    default: break;  // the design-time check on pm2 stays
  }
}

void TMainForm::MastBoxChange() {
  // An empty list gives index -1, which a bare cast to quint16 would turn into 65535; qMax makes
  // it entry 0.
  MastBase.Current = quint16(qMax(0, MastBox->currentIndex()));
  chosenScale_ = -1;
  MastLabel->setText(MastBase.LabelText(-1));
  if (WorkImageList->count() > 0) {
    RefreshImageInfo();
    if (MastBase.OverlayVisible == 1) RedisplayImage(true);
  }
}

void TMainForm::ScaleButtonClick() {
  // Swaps the two states by arithmetic, 1 - 0 = 1 and 1 - 1 = 0, so it relies on the field holding
  // only 0 or 1.
  MastBase.OverlayVisible = quint8(1 - MastBase.OverlayVisible);
  ScaleButton->setChecked(MastBase.OverlayVisible == 1);
  RedisplayImage(true);
}

void TMainForm::pm1Click() {
  pm1->setChecked(true);
  // The kind is kept even while the overlay is hidden; ScaleButtonClick then redisplays with the
  // kind chosen last.
  MastBase.Overlay = okSegment;
  if (MastBase.OverlayVisible == 1) RedisplayImage(true);
}

void TMainForm::pm2Click() {
  pm2->setChecked(true);
  MastBase.Overlay = okCrossHair;
  if (MastBase.OverlayVisible == 1) RedisplayImage(true);
}

void TMainForm::pm3Click() {
  pm3->setChecked(true);
  MastBase.Overlay = okGrid;
  if (MastBase.OverlayVisible == 1) RedisplayImage(true);
}

