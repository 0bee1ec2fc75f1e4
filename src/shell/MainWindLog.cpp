// The main window: the measurement log window and its journal.
#include "shell/MainWind.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "measure/MensurLogWind.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MainWindLog)
};

}  // namespace

QString TMainForm::LogMeasurement(const MeasureOutcome &out, int *number) {
  *number = 0;
  if (!MensurLogForm) return QString();
  MeasureRecord record;
  record.When = QDateTime::currentDateTime();
  const int sel = SelectedIndex();
  if (sel >= 0 && sel < ImagePaths.size()) record.FileName = QFileInfo(ImagePaths[sel]).fileName();
  // The scale the measurement used: the active one, or the first when the
  // active index is out of use (as the unit and the factor fall back).
  if (MastBase.Count > 0)
    record.ScaleName = MastBase.GetEntry(MastBase.Current < MastBase.Count ? -1 : 0).NameText();
  record.Unit = MastBase.UnitText(-1);
  record.Tool = Tool;
  record.Values = LogValues(out);
  record.UnitsPerPixel = MastBase.UnitsPerPixelOf(-1);
  record.PictureId = Images.IdAt(sel);
  *number = MensurLogForm->Log.NextNumber();
  QString error;
  if (MensurLogForm->AddMeasurement(record, &error)) {
    journalFailing_ = false;
    return QString();
  }
  if (journalFailing_) return QString();
  journalFailing_ = true;
  return Texts::tr("Не удалось записать измерение в журнал\n%1\n\n%2\n\n"
                        "Измерение осталось в окне «Журнал измерений». Пока запись не восстановится, "
                        "об этом больше не будет сообщений.")
      .arg(QDir::toNativeSeparators(MensurLogForm->Journal.Path()), error);
}

void TMainForm::LogButtonClick() {
  if (MensurLogForm) MensurLogForm->ShowLog();
}
