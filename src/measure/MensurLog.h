#pragma once
// The measurement log: every completed measurement kept as a record of
// numbers, the per-tool tables the log window shows with their summary rows,
// and the delimited texts (clipboard, CSV, journal lines) made from them.
// No widget header here.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

#include "measure/MeasureSession.h"
#include "measure/Mensurmetods.h"

// Every value any tool gives, in the fixed order of the journal's columns.
enum class LogValue : int {
  Length,     // segment length, or the distance between two centres
  Direction,  // decimal degrees, of the segment or from centre to centre
  Angle,      // decimal degrees, 0 to 180
  Radius,
  Diameter,
  CircleArea,
  Circumference,
  CenterX,  // display pixels
  CenterY,
  GreaterDiagonal,
  SmallerDiagonal,
  MeanDiagonal,
  QuadArea,
  Perimeter,
};
constexpr int kLogValueCount = 14;

// The tools that give results, in toolbar order.
QList<MeasureTool> LoggedTools();
// "Длина", "Угол", ...: the name of a tool's tab and of its journal entries.
QString ToolName(MeasureTool tool);
// The same in the interface's language, for tabs, titles and reports.
QString ShownToolName(MeasureTool tool);
// The values a tool gives, in the order of its result window's rows (the
// circle's centre as two values, x then y).
QList<LogValue> ToolValues(MeasureTool tool);

struct MeasureRecord {
  int Number = 0;
  QDateTime When;
  QString FileName;   // the image's file name without its folder
  QString ScaleName;  // empty when no scale is defined
  QString Unit;       // the scale's unit text; "пикс" for pixels
  MeasureTool Tool = mtNone;
  QList<double> Values;  // one per ToolValues(Tool)
  // Not in the journal: the active scale's units per pixel when measured
  // (NaN when unknown, as for lines read back from a journal), and the
  // working-list entry the measurement was made on (0: none).
  double UnitsPerPixel = std::numeric_limits<double>::quiet_NaN();
  int PictureId = 0;

  // The value of that kind, or NaN when the tool gives none.
  double Value(LogValue v) const;
};

// The values of a result record in ToolValues order (a LineResult serves
// both the length tool and the distance between two centres).
QList<double> LogValues(const LineResult &r);
QList<double> LogValues(const AngleResult &r);
QList<double> LogValues(const CircleResult &r);
QList<double> LogValues(const QuadResult &r);
// The values of a completed measurement; empty when it gave none.
QList<double> LogValues(const MeasureOutcome &out);

// The records of one run. Numbers run on from SetNextNumber's value; removing
// records never renumbers the others.
class MeasureLog {
 public:
  const MeasureRecord &Add(MeasureRecord record);
  const QList<MeasureRecord> &Records() const { return records_; }
  QList<MeasureRecord> RecordsOf(MeasureTool tool) const;
  void Remove(const QList<int> &numbers);
  // A record numbered already (read back from a journal): it keeps its
  // number, and later numbers run on after it.
  void Append(const MeasureRecord &record);
  void Clear() { records_.clear(); }
  int NextNumber() const { return next_; }
  void SetNextNumber(int n) { next_ = n; }

 private:
  QList<MeasureRecord> records_;
  int next_ = 1;
};

// ---------------------------------------------------------------------------
// Summary statistics of one column.

struct ColumnStats {
  int Count = 0;
  double Mean = 0.0;    // NaN when there is no value
  double StdDev = 0.0;  // sample standard deviation (n - 1); NaN below two values
  double Min = 0.0;     // NaN when there is no value
  double Max = 0.0;
};
ColumnStats Summarize(const QList<double> &values);
ColumnStats Summarize(const double *values, qsizetype count);

// Metres in one of the unit texts a scale gives ("мкм", "мм", "A", ...); 0
// for "пикс" and for a text that names no length unit.
double MetresOfUnit(const QString &unit);

// ---------------------------------------------------------------------------
// The table of one tool as the log window shows it.

enum class CellFormat {
  Length,     // "0.00", header with the unit
  Area,       // "0.00", header with the unit and "2"
  Direction,  // "0.00" degrees
  DegMin,     // degrees and minutes
  Centre,     // "x;y", truncated display pixels
};

struct LogColumn {
  QString Label;  // the result window's row label without its unit
  CellFormat Format;
  QList<LogValue> Values;  // two for the centre, else one
};
QList<LogColumn> ToolColumns(MeasureTool tool);

// The unit shared by all the records, or a null string when they differ
// (or there are none).
QString CommonUnit(const QList<MeasureRecord> &records);

struct LogTable {
  QStringList Header;         // lead columns, then one per LogColumn
  QList<QStringList> Rows;    // the cells of each record
  QList<int> Numbers;         // the record numbers, parallel to Rows
  int LeadColumns = 0;        // "№", "Время", "Файл", "Масштаб", "Единица"
  QStringList SummaryLabels;  // "Количество", "Среднее", ...
  QList<QStringList> Summary; // one row per label: a text per value column
};
LogTable BuildLogTable(MeasureTool tool, const QList<MeasureRecord> &records);
// The cells of one record's row in its tool's table.
QStringList LogRow(MeasureTool tool, const MeasureRecord &record);
// The value columns' headers for records of `unit` (a null unit: mixed or
// none yet, no unit in the headers).
QStringList LogValueHeader(MeasureTool tool, const QString &unit);

// The summary rows of records (labels and rows as in LogTable), computed
// afresh from all their values. Lengths of different units are converted to
// the first length unit among them (areas by the square of the factor)
// before they are summarised; rows in pixels, or in a unit that is no
// length, are summarised apart, each group under its own labels.
void SummarizeRecords(MeasureTool tool, const QList<MeasureRecord> &records, QStringList *labels,
                      QList<QStringList> *rows);

// The same summary rows, kept up to date as records come and go: a new
// record adds its values to running sums, so a long tab costs the same per
// record as a short one. Removing records sums what is left again in one
// pass over plain numbers (the first length unit or a minimum may be among
// what went).
class TabSummary {
 public:
  explicit TabSummary(MeasureTool tool = mtNone);
  void Append(const MeasureRecord &record);
  // Positions in the order the records were appended (table rows).
  void RemoveAt(QList<int> positions);
  void Clear();
  int Count() const { return int(entries_.size()); }
  // The unit the lengths of the first group are summarised in; null when the
  // tab has no length record.
  QString BaseUnit() const { return baseUnit_; }
  // Labels and rows as in LogTable.
  void Compute(QStringList *labels, QList<QStringList> *rows) const;

 private:
  struct Entry {
    QString unit;
    double metres;  // of the unit; 0 when it is no length
  };
  // One value kind of one group.
  struct Sums {
    int count = 0;
    double sum = 0.0;
    // Deviations from the group's first value: a spread from sums of
    // squares of the values themselves would be lost to rounding.
    double shift = 0.0;
    double deviations = 0.0;
    double squares = 0.0;
    double min = 0.0;
    double max = 0.0;
  };
  struct Group {
    QString key;
    QString unit;
    std::vector<Sums> kinds;
  };
  void Add(const Entry &entry, const double *values);
  void ResetSums();

  MeasureTool tool_;
  bool hasUnits_ = false;
  int kinds_ = 0;
  std::vector<int> powers_;  // per value kind: 1 for a length, 2 for an area, else 0
  std::vector<Entry> entries_;
  std::vector<double> values_;  // kinds_ per entry
  std::vector<Group> groups_;
  QString baseUnit_;
  double baseMetres_ = 0.0;
  bool mixed_ = false;
};

// ---------------------------------------------------------------------------
// Delimited texts.

// The header and one row per record for a spreadsheet: numbers with the
// decimals the window shows and the locale's decimal separator, angles as
// decimal degrees, the centre as two columns.
QList<QStringList> ExportRows(MeasureTool tool, const QList<MeasureRecord> &records);

// Fields joined by `separator`, each row ended by `eol`; a field holding the
// separator, a quote or a line break is quoted, its quotes doubled. A field
// that a spreadsheet would run as a formula is written behind an apostrophe
// (GuardedField).
QString JoinDelimited(const QList<QStringList> &rows, QChar separator, const QString &eol);

// A field beginning with '=', '+', '-', '@', a tab or a carriage return (a
// formula to a spreadsheet) with an apostrophe before it, unless it is a
// plain number such as "-90,00"; a field beginning with the apostrophe and
// one of those gets a second one. Other fields as they are.
QString GuardedField(const QString &field);
// The field without the apostrophe GuardedField put before it.
QString UnguardedField(const QString &field);

// ';' where the locale writes a decimal comma, else ','.
QChar CsvSeparator();

// The tab-separated text the clipboard gets.
QString ClipboardText(const QList<QStringList> &rows);

// A CSV file: UTF-8 with a byte-order mark, CsvSeparator() between fields,
// CR LF line ends.
QByteArray CsvBytes(const QList<QStringList> &rows);

// The journal's fixed columns, the same for every tool.
QStringList JournalHeader();
// One record as journal fields: values as the shortest decimal text that reads
// back as the same float, `decimal` as the separator; empty where the tool
// gives no such value.
QStringList JournalFields(const MeasureRecord &record, QChar decimal);
// The shortest fixed-point text of `value` (as a float) with `decimal`.
QString ShortestNumber(double value, QChar decimal);
