#pragma once
// The measurement log window «Журнал измерений»: not modal; one tab per tool
// with a row per measurement and the summary rows under it; copying, saving
// as CSV, deleting rows and clearing act on the window only, while every
// measurement also goes to the journal file as it completes.

#include <QDialog>
#include <QList>
#include <QString>

#include "measure/MensurJournal.h"
#include "measure/MensurLog.h"

class QPushButton;
class QTabWidget;
class QTableWidget;

class TMensurLogForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMensurLogForm(QWidget *parent = nullptr);

  MeasureLog Log;
  MeasureJournal Journal;
  // Where «Сохранить...» starts.
  QString SaveFolder;

  QTabWidget *LogTabs = nullptr;
  QPushButton *CopyButton = nullptr;    // «Копировать»: the selected rows, or all
  QPushButton *DeleteButton = nullptr;  // «Удалить»: the selected rows
  QPushButton *SaveButton = nullptr;    // «Сохранить...»: the current tab as CSV
  QPushButton *ClearButton = nullptr;   // «Очистить»: every row, after a question
  QPushButton *CloseButton = nullptr;

  // The journal lies in `folder` ("Журнал.csv"), numbering runs on from its
  // last record, and «Сохранить...» starts there.
  void SetProgramFolder(const QString &folder);

  // Keeps the measurement (numbering it), shows it on its tool's tab and
  // appends it to the journal. False when the journal could not be written;
  // `error` then says why in Russian. The record stays in the window anyway.
  bool AddMeasurement(MeasureRecord record, QString *error = nullptr);

  // Shows the window (not modal) and brings it to the front.
  void ShowLog();

  QTableWidget *TableOf(MeasureTool tool) const;
  QTableWidget *SummaryOf(MeasureTool tool) const;
  MeasureTool CurrentTool() const;
  // The records of the current tab that are selected, or all of them when no
  // row is selected, in table order.
  QList<MeasureRecord> ChosenRecords() const;

  void CopyButtonClick();
  void DeleteButtonClick();
  void SaveButtonClick();
  void ClearButtonClick();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Refresh(MeasureTool tool);
  int TabIndex(MeasureTool tool) const;

  QList<QTableWidget *> tables_, summaries_;
};

// The one log window, created by the program entry.
extern TMensurLogForm *MensurLogForm;
