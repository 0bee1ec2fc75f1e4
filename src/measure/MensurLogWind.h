#pragma once
// The measurement log window «Журнал измерений»: not modal; one tab per tool
// with a row per measurement and the summary rows under it; copying, saving
// as CSV, deleting rows and clearing act on the window only, while every
// measurement also goes to the journal file as it completes.

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

#include "measure/MensurJournal.h"
#include "measure/MensurReport.h"
#include "measure/MensurLog.h"

class QPrinter;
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
  // The sections of the report, from the window that knows the pictures;
  // unset: the records by file name, without pictures.
  std::function<QList<ReportPicture>()> ReportSource;

  QTabWidget *LogTabs = nullptr;
  QPushButton *CopyButton = nullptr;    // «Копировать»: the selected rows, or all
  QPushButton *DeleteButton = nullptr;  // «Удалить»: the selected rows
  QPushButton *SaveButton = nullptr;    // «Сохранить...»: the current tab as CSV
  QPushButton *ClearButton = nullptr;   // «Очистить»: every row, after a question
  QPushButton *OpenJournalButton = nullptr;  // «Открыть журнал»: a journal's lines into the window
  QPushButton *ReportButton = nullptr;       // «Отчёт...»: a PDF of the pictures and their tables
  QPushButton *PrintReportButton = nullptr;  // «Печать отчёта»: the same pages on a printer
  QPushButton *CloseButton = nullptr;

  // The journal lies in `folder` ("Журнал.csv"), numbering runs on from its
  // last record, and «Сохранить...» starts there.
  void SetProgramFolder(const QString &folder);

  // Keeps the measurement (numbering it), shows it on its tool's tab and
  // appends it to the journal. False when the journal could not be written;
  // `error` then says why in Russian. The record stays in the window anyway.
  bool AddMeasurement(MeasureRecord record, QString *error = nullptr);
  // Records that are kept elsewhere already (a journal read back): shown
  // with their own numbers, not written anywhere.
  void AddRecords(const QList<MeasureRecord> &records);

  // The records of a tab in table order.
  const QList<MeasureRecord> &RecordsOf(MeasureTool tool) const;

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
  void OpenJournalButtonClick();
  void ReportButtonClick();
  void PrintReportButtonClick();

  // A journal file's records into the window (none of the file's bytes are
  // written); lines already shown are not shown twice. False, with `error`
  // in Russian, when the file cannot be read.
  bool LoadJournal(const QString &path, QString *error = nullptr);
  // The report's sections: ReportSource's, or the records by file name.
  QList<ReportPicture> ReportSections() const;
  // Writes the report's PDF to `path`, on the disk before it returns true.
  bool WriteReport(const QString &path, QString *error = nullptr);
  // Paints the report's pages on `printer` (chosen in the print dialog);
  // false, with `error` in Russian, when the printer could not be used.
  bool PrintReport(QPrinter &printer, QString *error = nullptr);

 signals:
  // Records made on a picture left the window (deleted or cleared), by
  // number: their annotations go with them.
  void recordsRemoved(const QList<int> &numbers);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The rows appended at the end of the tab; the summary and the headers
  // follow, the table is not rebuilt.
  void AppendRows(MeasureTool tool, const QList<MeasureRecord> &records);
  void RemoveRows(MeasureTool tool, QList<int> rows);
  void UpdateSummary(int tab);
  void UpdateHeader(int tab);
  // «Длина (12)»: the tool and its count of rows.
  void UpdateTabText(int tab);
  // Columns are fitted once, when rows first come into an empty tab; later
  // rows only widen a column they do not fit.
  void FitColumns(int tab, int fromRow);
  // Widens columns whose header text no longer fits.
  void FitHeader(int tab);
  void FitLeadColumns(int tab);
  // The width of a text in a font, kept: the summary's texts mostly stay
  // the same from one record to the next, and so do a row's file and scale.
  // Kind 0 is the tables' font, 1 the summary's labels'.
  int TextWidth(int kind, const QFont &font, const QString &text);
  int TabIndex(MeasureTool tool) const;

  QList<QTableWidget *> tables_, summaries_;
  QList<QList<MeasureRecord>> rows_;
  QList<TabSummary> stats_;
  // CommonUnit of each tab's rows, kept as rows come and go.
  QStringList commonUnits_;
  struct TextWidths {
    QFont font;
    QHash<QString, int> of;
  };
  std::array<TextWidths, 2> widths_;
  // The sizes the tab widget last laid itself out by.
  std::array<QSize, 5> tabsLaidOut_;
};

// The one log window, created by the program entry.
extern TMensurLogForm *MensurLogForm;
