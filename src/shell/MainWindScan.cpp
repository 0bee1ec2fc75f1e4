// The main window's scanner commands: the TWAIN button with its menu.
#include <QCoreApplication>
#include <QAction>
#include <QMenu>
#include <QComboBox>
#include <QMessageBox>
#include <QToolButton>

#include "imagelib/FileNumbering.h"
#include "imagelib/ImageLib.h"
#include "scales/MastWidgets.h"
#include "scales/ScaleOfPicture.h"
#include "shell/MainWind.h"
#include "acquire/scan/Twainmodul.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindScan)
};

}  // namespace

void TMainForm::BuildScanMenu() {
  SetTWAIN = ScanMenu->addAction(Texts::tr("Настройка TWAIN"));
  SetTWAIN->setObjectName(QStringLiteral("SetTWAIN"));
  SaveScanAs = ScanMenu->addAction(Texts::tr("Сохранить как..."));
  SaveScanAs->setObjectName(QStringLiteral("SaveScanAs"));
  AutoNum = ScanMenu->addAction(Texts::tr("Автонумерация"));
  AutoNum->setObjectName(QStringLiteral("AutoNum"));
  AutoNum->setCheckable(true);
  AutoNum->setChecked(true);
  connect(TWAINButton, &QToolButton::clicked, this, &TMainForm::TWAINButtonClick);
  connect(SetTWAIN, &QAction::triggered, this, &TMainForm::SetTWAINClick);
  connect(SaveScanAs, &QAction::triggered, this, &TMainForm::SaveScanAsClick);
  // The action reverses its own check mark before this runs.
  connect(AutoNum, &QAction::triggered, this, &TMainForm::AutoNumClick);
}

void TMainForm::TWAINButtonClick() {
  QString name = ScanTemplate;
  if (AutoNum->isChecked()) {
    // Earlier scans are kept: the first number not in use from the counter on.
    const std::optional<QString> free = FirstFreeScanName(ScanTemplate, ScanCounter);
    if (!free) {
      QMessageBox::warning(this, Texts::tr("Сканирование"),
                           Texts::tr("Все номера от 0 до 65535 для файлов «%1» уже заняты. Выберите другое имя "
                                          "командой «Сохранить как...».")
                               .arg(ScanTemplate));
      return;
    }
    name = *free;
  }
  ++ScanCounter;  // also when the scan fails or is cancelled; wraps to 0
  // The saved scan enters the working list with its picture, not read back.
  QImage picture;
  ScanResult result;
  const auto noteOf = [this](double dpi) { return ScaleNoteText(ScanScale(dpi)); };
  if (!TwainAcquireToFile(TwainHideUI, TwainLibraryPath, name, ScanConfigPath, this, &picture, Platform.Scanner,
                          noteOf, &result))
    return;
  const double dpi = result.resolution.dpi;
  const base::PictureScale scale = dpi > 0 ? ScanScale(dpi) : base::PictureScale();
  QString note = result.resolution.notice;
  if (scale.Known() && CatalogueIndexOf(MastBase, scale) < 0) {
    // The scan's scale joins the catalogue (and "Mast.dat" at exit) so that
    // it can be chosen; a full catalogue keeps what it has.
    const QString added = MastBase.Count < MastBase.Capacity
                              ? Texts::tr("В каталог добавлен масштаб «%1».").arg(scale.name)
                              : Texts::tr("Каталог масштабов полон (%1): масштаб «%2» не добавлен, снимок "
                                               "сохраняет свой.")
                                    .arg(MastBase.Capacity)
                                    .arg(scale.name);
    if (MastBase.Count < MastBase.Capacity) {
      const int current = MastBase.Current;
      MastBase.AddEntry(EntryOfPictureScale(scale));
      MastBase.Current = quint16(current);  // the user's choice stays active
      FillNameList(MastBase, MastBox);
    }
    note = note.isEmpty() ? added : note + QLatin1Char(' ') + added;
  }
  Images.AddImage(name, picture, scale);
  if (!note.isEmpty()) ShowScaleNote(Images.IdAt(Images.Count() - 1), note);
}

base::PictureScale TMainForm::ScanScale(double dpi) const {
  base::PictureScale s;
  s.unitsPerPixel = 25.4 / dpi;
  s.unitCode = UnitCodeOfIndex(luMillimetre);
  s.name = QStringLiteral("Сканер %1 dpi").arg(ShortNumberText(dpi));
  // A catalogue scale of that value keeps its own name.
  const int known = CatalogueIndexOf(MastBase, s);
  if (known >= 0) s.name = MastBase.GetEntry(known).NameText();
  return s;
}

void TMainForm::SetTWAINClick() { TwainSelectSource(TwainLibraryPath, ScanConfigPath, this, Platform.Scanner); }

void TMainForm::SaveScanAsClick() {
  const QString name = imagelib::SaveImageDialog(Texts::tr("Сохранить как"), ScanTemplate, this);
  if (name.isNull()) return;
  ScanTemplate = name;
  ScanCounter = 0;
}

void TMainForm::AutoNumClick() { ScanCounter = 0; }
