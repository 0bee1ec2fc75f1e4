// The main window's scanner commands: the TWAIN button with its menu.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include "imagelib/FileNumbering.h"
#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "acquire/scan/Twainmodul.h"

void TMainForm::BuildScanMenu() {
  SetTWAIN = ScanMenu->addAction(QStringLiteral("Настройка TWAIN"));
  SetTWAIN->setObjectName(QStringLiteral("SetTWAIN"));
  SaveScanAs = ScanMenu->addAction(QStringLiteral("Сохранить как..."));
  SaveScanAs->setObjectName(QStringLiteral("SaveScanAs"));
  AutoNum = ScanMenu->addAction(QStringLiteral("Автонумерация"));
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
      QMessageBox::warning(this, QStringLiteral("Сканирование"),
                           QStringLiteral("Все номера от 0 до 65535 для файлов «%1» уже заняты. Выберите другое имя "
                                          "командой «Сохранить как...».")
                               .arg(ScanTemplate));
      return;
    }
    name = *free;
  }
  ++ScanCounter;  // also when the scan fails or is cancelled; wraps to 0
  // The saved scan enters the working list with its picture, not read back.
  QImage picture;
  if (TwainAcquireToFile(TwainHideUI, TwainLibraryPath, name, ScanConfigPath, this, &picture, Platform.Scanner))
    AddImageFile(name, picture);
}

void TMainForm::SetTWAINClick() { TwainSelectSource(TwainLibraryPath, ScanConfigPath, this, Platform.Scanner); }

void TMainForm::SaveScanAsClick() {
  const QString name = imagelib::SaveImageDialog(QStringLiteral("Сохранить как"), ScanTemplate, this);
  if (name.isNull()) return;
  ScanTemplate = name;
  ScanCounter = 0;
}

void TMainForm::AutoNumClick() { ScanCounter = 0; }
