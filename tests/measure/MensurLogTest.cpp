// The measurement log without a window: summary statistics, the per-tool
// tables, the clipboard and CSV texts on two locales, and the journal file.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "support/CsvReadBack.h"
#include "support/DiskLimits.h"
#include "measure/MensurJournal.h"
#include "measure/MensurLog.h"
#include "support/TestSupport.h"

namespace {

// Follows measurement records from plain numbers to every text made of them and, for the journal,
// back again. Most tests build records with one helper, pass them to the summary, table, export or
// journal functions and compare the result with values worked out by hand. The two ways of
// summarising, a table built in one go and a running summary fed record by record, are held to the
// same expected texts. Texts expected outside a locale scope have decimal commas, so these tests
// need Russian as the default locale. The journal tests share one file path in a temporary folder
// and depend on the order of their appends.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The moment is fixed so that expected rows can spell it out, as 09:26:53 in the tables and
// 2026-03-14 09:26:53 in exports and journal. The values must come in the tool's own order: length
// then direction for a line, and radius, diameter, area, circumference, centre X, centre Y for a
// circle. Tests that hand the record to a log pass 0 as the number, because the log gives its own.
MeasureRecord Record(int number, MeasureTool tool, QList<double> values, QString unit = QStringLiteral("мм"),
                     QString file = QStringLiteral("a.jpg"), QString scale = QStringLiteral("x10")) {
  MeasureRecord r;
  r.Number = number;
  r.When = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53));
  r.FileName = file;
  r.ScaleName = scale;
  r.Unit = unit;
  r.Tool = tool;
  r.Values = values;
  return r;
}

// NaN compares unequal to everything, itself included, so an expected NaN needs a branch of its
// own. Otherwise the tolerance grows with the expected value: 1e-9 for anything up to 1 in size, a
// zero spread among them, and about 1.2e-4 for 123456.78125.
void ExpectStat(double actual, double expected, const char *what, int row) {
  if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << what << " row " << row << ": " << actual;
  else EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what << " row " << row;
}

// The spread is the sample one, divided by the count less one. For -1.5 and 1.5 the squared
// deviations are 2.25 + 2.25 = 4.5 over 1, hence sqrt(4.5). One value would divide by zero and no
// value has no mean either, so those results are NaN rather than 0.
TEST(MensurLogTest, SummaryStatistics) {
  const struct {
    QList<double> values;
    // Values that are not NaN. For 1, NaN, 3 it is 2, and the mean is 4 / 2 = 2; counting the NaN
    // as well would give 3 and a wrong mean.
    int count;
    double mean, stdDev, min, max;
  } cases[] = {
      {{}, 0, kNaN, kNaN, kNaN, kNaN},
      {{5.25}, 1, 5.25, kNaN, 5.25, 5.25},  // no spread from one value
      {{3, 3, 3}, 3, 3, 0, 3, 3},
      // Large equal values: deviations, not squares of values, so exactly 0.
      {{123456.78125, 123456.78125, 123456.78125, 123456.78125}, 4, 123456.78125, 0, 123456.78125, 123456.78125},
      // By hand: mean 5, squared deviations 9+1+1+1+0+0+4+16 = 32, 32/7.
      {{2, 4, 4, 4, 5, 5, 7, 9}, 8, 5, std::sqrt(32.0 / 7.0), 2, 9},
      // Mean 2.5, squared deviations 2.25+0.25+0.25+2.25 = 5, 5/3.
      {{4, 1, 3, 2}, 4, 2.5, std::sqrt(5.0 / 3.0), 1, 4},
      {{-1.5, 1.5}, 2, 0, std::sqrt(4.5), -1.5, 1.5},
      // A value a tool does not give is no value.
      {{1, kNaN, 3}, 2, 2, std::sqrt(2.0), 1, 3},
  };
  int row = 0;
  for (const auto &c : cases) {
    const ColumnStats s = Summarize(c.values);
    EXPECT_EQ(s.Count, c.count) << "row " << row;
    ExpectStat(s.Mean, c.mean, "mean", row);
    ExpectStat(s.StdDev, c.stdDev, "std", row);
    ExpectStat(s.Min, c.min, "min", row);
    ExpectStat(s.Max, c.max, "max", row);
    ++row;
  }
}

TEST(MensurLogTest, TablesShowTheResultFormatsAndTheirSummaries) {
  struct Case {
    MeasureTool tool;
    // One inner list per record, in the tool's value order. It can be longer than the row of
    // cells: a circle has six values but five value columns, since both centre coordinates share
    // the last one.
    QList<QList<double>> values;
    QStringList valueHeader;
    QList<QStringList> cells;    // value columns of each row
    QList<QStringList> summary;  // count, mean, std, min, max
  };
  // Lengths are rounded, so 26.125 shows as 26,13, while centre coordinates lose their fraction:
  // 150.7 and 150.2 show as 150;150, and -3.5 as -3. The summary does the same after computing on
  // the full values: the mean X is (150.7 + 20.9) / 2 = 85.8, shown as 85, and the spread of X is
  // 129.8 / sqrt(2) = 91.78, shown as 91. Directions are averaged as plain numbers, so 90, -90 and
  // 0 give mean 0 and spread sqrt(16200 / 2) = 90.
  const Case cases[] = {
      {mtLine,
       {{25.0, 90.0}, {24.5, -90.0}, {26.125, 0.0}},
       {"Длина, мм", "Угол, град"},
       {{"25,00", "90,00"}, {"24,50", "-90,00"}, {"26,13", "0,00"}},
       // Mean 25.208333, std sqrt((0.208333^2 + 0.708333^2 + 0.916667^2) / 2) = 0.8323.
       {{"3", "3"}, {"25,21", "0,00"}, {"0,83", "90,00"}, {"24,50", "-90,00"}, {"26,13", "90,00"}}},
      // Angles keep degrees and minutes in the summary too.
      {mtAngle,
       {{30.5}, {45.0}},
       {"Угол, град"},
       {{"30°30'"}, {"45°0'"}},
       // Mean 37.75, std 14.5 / sqrt(2) = 10.2530 degrees.
       {{"2"}, {"37°45'"}, {"10°15'"}, {"30°30'"}, {"45°0'"}}},
      {mtCircle,
       {{50, 100, 7853.75, 314.15, 150.7, 150.2}, {10, 20, 314.15, 62.83, 20.9, -3.5}},
       {"Радиус, мм", "Диаметр, мм", "Площадь круга, мм2", "Длина окружности, мм", "Координаты центра, пикс"},
       {{"50,00", "100,00", "7853,75", "314,15", "150;150"}, {"10,00", "20,00", "314,15", "62,83", "20;-3"}},
       {{"2", "2", "2", "2", "2"},
        {"30,00", "60,00", "4083,95", "188,49", "85;73"},
        {"28,28", "56,57", "5331,30", "177,71", "91;108"},
        {"10,00", "20,00", "314,15", "62,83", "20;-3"},
        {"50,00", "100,00", "7853,75", "314,15", "150;150"}}},
      // One record: no spread.
      {mtQuad,
       {{50, 50, 50, 1200, 140}},
       {"Большая диагональ, мм", "Меньшая диагональ, мм", "Средняя диагональ, мм", "Площадь, мм2", "Периметр, мм"},
       {{"50,00", "50,00", "50,00", "1200,00", "140,00"}},
       {{"1", "1", "1", "1", "1"},
        {"50,00", "50,00", "50,00", "1200,00", "140,00"},
        {"", "", "", "", ""},
        {"50,00", "50,00", "50,00", "1200,00", "140,00"},
        {"50,00", "50,00", "50,00", "1200,00", "140,00"}}},
  };
  for (const Case &c : cases) {
    QList<MeasureRecord> records;
    // The size is read before the record is added, so numbers run 1, 2, 3, which the row check
    // below relies on when it expects r + 1 in the first column.
    for (const auto &v : c.values) records << Record(int(records.size()) + 1, c.tool, v);
    const LogTable t = BuildLogTable(c.tool, records);
    // Every split at column 5 below rests on this count, so the test stops here if it differs.
    ASSERT_EQ(t.LeadColumns, 5);
    EXPECT_EQ(t.Header.mid(0, 5), (QStringList{"№", "Время", "Файл", "Масштаб", "Единица"}));
    EXPECT_EQ(t.Header.mid(5), c.valueHeader) << ToolName(c.tool).toStdString();
    // The loop indexes the expected cells by table row; a differing row count has to end the test
    // before that.
    ASSERT_EQ(t.Rows.size(), c.cells.size());
    for (int r = 0; r < t.Rows.size(); ++r) {
      EXPECT_EQ(t.Rows[r].mid(0, 5), (QStringList{QString::number(r + 1), "09:26:53", "a.jpg", "x10", "мм"}));
      EXPECT_EQ(t.Rows[r].mid(5), c.cells[r]) << ToolName(c.tool).toStdString() << " row " << r;
    }
    EXPECT_EQ(t.SummaryLabels,
              (QStringList{"Количество", "Среднее", "Ст. отклонение", "Минимум", "Максимум"}));
    // The summary holds value columns and nothing for the five lead columns, so its first cell
    // belongs to the first value.
    EXPECT_EQ(t.Summary, c.summary) << ToolName(c.tool).toStdString();
  }
}

TEST(MensurLogTest, LengthsOfDifferentUnitsAreAveragedInTheFirstUnitAndPixelsApart) {
  struct Case {
    const char *what;
    MeasureTool tool;
    QList<MeasureRecord> records;
    QStringList header;
    QStringList labels;
    QList<QStringList> summary;
  };
  const QStringList plain{"Количество", "Среднее", "Ст. отклонение", "Минимум", "Максимум"};
  // Makes the labels a summary has once a unit must be named: the five plain ones for each unit in
  // turn. For мм and пикс that is ten labels, with the whole мм group before the first pixel
  // label, matching the order of the summary rows.
  auto with = [&](const QStringList &units) {
    QStringList l;
    for (const QString &u : units)
      for (const QString &p : plain) l << p + ", " + u;
    return l;
  };
  // With mixed units the length headers lose their unit, while the direction keeps its degrees.
  // For "µm first", 1.5 mm counts as 1500, so the mean with 500 is 1000 and the spread sqrt(500^2
  // + 500^2) = 707.11. In "pixels apart" the directions are split with the lengths, so the 90
  // degrees of the pixel record stay out of the first group. For "angles", the spread is 60 /
  // sqrt(2) = 42.426 degrees; 0.426 of a degree is 25.6 minutes, shown as 25 because minutes are
  // cut, not rounded.
  const Case cases[] = {
      // 2 mm, 2000 µm and 1000 µm are 2, 2 and 1 mm; the directions have no unit.
      {"mm and µm",
       mtLine,
       {Record(1, mtLine, {2.0, 10.0}, "мм"), Record(2, mtLine, {2000.0, 20.0}, "мкм"),
        Record(3, mtLine, {1000.0, 30.0}, "мкм")},
       {"Длина", "Угол, град"},
       with({"мм"}),
       {{"3", "3"}, {"1,67", "20,00"}, {"0,58", "10,00"}, {"1,00", "10,00"}, {"2,00", "30,00"}}},
      // The first length unit leads, whichever it is.
      {"µm first",
       mtLine,
       {Record(1, mtLine, {500.0, 0.0}, "мкм"), Record(2, mtLine, {1.5, 0.0}, "мм")},
       {"Длина", "Угол, град"},
       with({"мкм"}),
       {{"2", "2"}, {"1000,00", "0,00"}, {"707,11", "0,00"}, {"500,00", "0,00"}, {"1500,00", "0,00"}}},
      // Areas by the square of the factor: 1 mm2 = 1 000 000 µm2.
      {"areas",
       mtQuad,
       {Record(1, mtQuad, {2, 1, 1.5, 1, 4}, "мм"), Record(2, mtQuad, {2000, 1000, 1500, 1e6, 4000}, "мкм")},
       {"Большая диагональ", "Меньшая диагональ", "Средняя диагональ", "Площадь", "Периметр"},
       with({"мм"}),
       {{"2", "2", "2", "2", "2"},
        {"2,00", "1,00", "1,50", "1,00", "4,00"},
        {"0,00", "0,00", "0,00", "0,00", "0,00"},
        {"2,00", "1,00", "1,50", "1,00", "4,00"},
        {"2,00", "1,00", "1,50", "1,00", "4,00"}}},
      // Pixels never mix with a length: their rows are a group of their own,
      // after the lengths when a length came first.
      {"pixels apart",
       mtLine,
       {Record(1, mtLine, {2.0, 0.0}, "мм"), Record(2, mtLine, {100.0, 90.0}, "пикс"),
        Record(3, mtLine, {4.0, 0.0}, "мм")},
       {"Длина", "Угол, град"},
       with({"мм", "пикс"}),
       {{"2", "2"}, {"3,00", "0,00"}, {"1,41", "0,00"}, {"2,00", "0,00"}, {"4,00", "0,00"},
        {"1", "1"}, {"100,00", "90,00"}, {"", ""}, {"100,00", "90,00"}, {"100,00", "90,00"}}},
      // One unit: the labels and headers as ever.
      {"one unit",
       mtLine,
       {Record(1, mtLine, {100.0, 0.0}, "пикс"), Record(2, mtLine, {50.0, 0.0}, "пикс")},
       {"Длина, пикс", "Угол, град"},
       plain,
       {{"2", "2"}, {"75,00", "0,00"}, {"35,36", "0,00"}, {"50,00", "0,00"}, {"100,00", "0,00"}}},
      // Angles have no length: one group whatever the units.
      {"angles",
       mtAngle,
       {Record(1, mtAngle, {90.0}, "мм"), Record(2, mtAngle, {30.0}, "пикс")},
       {"Угол, град"},
       plain,
       {{"2"}, {"60°0'"}, {"42°25'"}, {"30°0'"}, {"90°0'"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const LogTable t = BuildLogTable(c.tool, c.records);
    EXPECT_EQ(t.Header.mid(5), c.header);
    EXPECT_EQ(t.SummaryLabels, c.labels);
    EXPECT_EQ(t.Summary, c.summary);
    // The running summary of the window says the same.
    TabSummary running(c.tool);
    // Appending one at a time means a second unit turns up after the summary has begun, so labels
    // and groups have to adapt to records already taken in.
    for (const MeasureRecord &r : c.records) running.Append(r);
    QStringList labels;
    QList<QStringList> rows;
    running.Compute(&labels, &rows);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(rows, c.summary);
    // The rows keep their own units.
    for (int r = 0; r < c.records.size(); ++r) EXPECT_EQ(t.Rows[r][4], c.records[r].Unit);
  }
}

TEST(MensurLogTest, UnitTextsGiveTheirMetres) {
  // The first two units look alike but are different letters, Latin A and Cyrillic А, and both
  // must be known. A factor of 0 marks a text that is no length unit, such as pixels or the
  // squared мкм2. The comparison is exact, so the factors must be these very doubles.
  const struct {
    const char *unit;
    double metres;
  } rows[] = {{"A", 1e-10}, {"А", 1e-10}, {"нм", 1e-9}, {"мкм", 1e-6}, {"мм", 1e-3}, {"см", 1e-2},
              {"дм", 1e-1}, {"м", 1.0},   {"км", 1e3},  {"пикс", 0.0}, {"", 0.0},    {"мкм2", 0.0}};
  for (const auto &r : rows) EXPECT_EQ(MetresOfUnit(QString::fromUtf8(r.unit)), r.metres) << r.unit;
}

// Removing by position leaves the summary of what is left, also when the
// record that set the tab's unit goes.
TEST(MensurLogTest, TabSummaryAfterRemovalsEqualsOneBuiltAfresh) {
  // Positions 0 and 3 hold both millimetre records. Without them 300 µm comes first, followed by 7
  // pixels and 900 µm, so the base unit has to change from мм to мкм and the mean has to be worked
  // out anew.
  QList<MeasureRecord> records{Record(1, mtLine, {1.0, 0.0}, "мм"), Record(2, mtLine, {300.0, 5.0}, "мкм"),
                               Record(3, mtLine, {7.0, 0.0}, "пикс"), Record(4, mtLine, {2.0, 1.0}, "мм"),
                               Record(5, mtLine, {900.0, 2.0}, "мкм")};
  TabSummary s(mtLine);
  for (const MeasureRecord &r : records) s.Append(r);
  // The positions all refer to the list as it was before the call, and they may come unsorted.
  s.RemoveAt({3, 0, 0});  // duplicates count once
  // The higher position goes first; removing 0 before it would shift the record at 3 to 2 and take
  // out the wrong one.
  records.removeAt(3);
  records.removeAt(0);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.BaseUnit(), QStringLiteral("мкм"));
  QStringList labels;
  QList<QStringList> rows;
  s.Compute(&labels, &rows);
  const LogTable fresh = BuildLogTable(mtLine, records);
  EXPECT_EQ(labels, fresh.SummaryLabels);
  EXPECT_EQ(rows, fresh.Summary);
  EXPECT_EQ(rows[1][0], QStringLiteral("600,00"));  // 300 and 900 µm
}

// Starting from 41, the three lines get 41 to 43 and the angle 44, so numbers run across tools and
// not per tool.
TEST(MensurLogTest, RemovingRecordsKeepsNumbersAndUpdatesTheSummary) {
  MeasureLog log;
  log.SetNextNumber(41);
  for (double len : {10.0, 20.0, 60.0}) log.Add(Record(0, mtLine, {len, 0.0}));
  log.Add(Record(0, mtAngle, {90.0}));
  EXPECT_EQ(log.Records().last().Number, 44);
  // Takes the record's number, not its position. The line of 60 goes, which lowers the mean of the
  // lines from 30 to 15 and their maximum from 60 to 20.
  log.Remove({43});
  const LogTable t = BuildLogTable(mtLine, log.RecordsOf(mtLine));
  EXPECT_EQ(t.Numbers, (QList<int>{41, 42}));
  EXPECT_EQ(t.Summary[0][0], QStringLiteral("2"));
  EXPECT_EQ(t.Summary[1][0], QStringLiteral("15,00"));
  EXPECT_EQ(t.Summary[4][0], QStringLiteral("20,00"));
  EXPECT_EQ(log.RecordsOf(mtAngle).size(), 1);
  EXPECT_EQ(log.Add(Record(0, mtLine, {1.0, 0.0})).Number, 45);  // no number is given twice
}

// A file name and a scale name that need quoting, and Cyrillic.
QList<MeasureRecord> AwkwardRecords() {
  return {Record(7, mtCircle, {50, 100, 7853.75, 314.15, 150.7, 150.2}, "мкм", QStringLiteral("Зерно; \"крупное\".jpg"),
                 QStringLiteral("Объектив ×10, \"МБС\"")),
          Record(8, mtCircle, {0.125, 0.25, 0.05, 0.79, 3, 4}, "мкм", QStringLiteral("обычное.jpg"),
                 QStringLiteral("Объектив ×10, \"МБС\""))};
}

TEST(MensurLogTest, ClipboardAndCsvOnTheRussianAndTheCLocale) {
  struct Case {
    QLocale locale;
    char separator;
    QString r7, r8;  // the radius of each record as written
  };
  const Case cases[] = {
      {immtest::kRussian(), ';', "50,00", "0,13"},
      {QLocale::c(), ',', "50.00", "0.13"},
  };
  for (const Case &c : cases) {
    // The export and CSV functions are given no locale, so the scope has to be in place before the
    // first of them and last until the end of the round. Where the comma is the decimal sign, the
    // separator is a semicolon.
    immtest::LocaleScope scope(c.locale);
    const QList<QStringList> rows = ExportRows(mtCircle, AwkwardRecords());
    const QStringList header{"№", "Дата и время", "Файл", "Масштаб", "Единица", "Радиус, мкм", "Диаметр, мкм",
                             "Площадь круга, мкм2", "Длина окружности, мкм", "Центр X, пикс", "Центр Y, пикс"};
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(rows[1].mid(0, 6), (QStringList{"7", "2026-03-14 09:26:53", "Зерно; \"крупное\".jpg",
                                              "Объектив ×10, \"МБС\"", "мкм", c.r7}));
    // The centre, one cell "150;150" in the table, is split here into X and Y, still with the
    // fraction cut off: 150.7 gives 150.
    EXPECT_EQ(rows[1].mid(9), (QStringList{"150", "150"}));
    EXPECT_EQ(rows[2][5], c.r8);

    // The CSV as bytes: mark, separator, quotes doubled, CR LF.
    EXPECT_EQ(CsvSeparator(), QLatin1Char(c.separator));
    const QByteArray csv = CsvBytes(rows);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // No field holds a line feed, so splitting at it is enough: piece 0 is the mark and header,
    // piece 1 the first record.
    const QByteArray firstRecord = csv.split('\n')[1];
    if (c.separator == ';')
      EXPECT_TRUE(firstRecord.startsWith(QStringLiteral("7;2026-03-14 09:26:53;\"Зерно; \"\"крупное\"\".jpg\";"
                                                        "\"Объектив ×10, \"\"МБС\"\"\";мкм;50,00;").toUtf8()))
          << firstRecord.toStdString();
    else
      EXPECT_TRUE(firstRecord.startsWith(QStringLiteral("7,2026-03-14 09:26:53,\"Зерно; \"\"крупное\"\".jpg\","
                                                        "\"Объектив ×10, \"\"МБС\"\"\",мкм,50.00,").toUtf8()))
          << firstRecord.toStdString();
    EXPECT_TRUE(csv.endsWith("\r\n"));
    // A reader independent of this program takes the quoting apart again; the fields must equal
    // the rows that went in, whichever separator was used.
    EXPECT_EQ(immtest::readDelimitedWithPython(csv, c.separator), rows);

    // The clipboard: tabs, the same fields.
    const QString tsv = ClipboardText(rows);
    EXPECT_TRUE(tsv.startsWith(QStringLiteral("№\tДата и время\tФайл\t")));
    EXPECT_EQ(immtest::readDelimitedWithPython(tsv.toUtf8(), '\t'), rows);
  }
}

TEST(MensurLogTest, JournalNumbersAreTheShortestThatReadBackAsTheSameFloat) {
  const struct { float value; const char *text; } cases[] = {
      {0.1f, "0,1"}, {25.0f, "25"}, {7853.75f, "7853,75"}, {0.00001f, "0,00001"}, {-90.0f, "-90"},
      {-53.130102f, "-53,1301"}, {123456.78f, "123456,78"},
  };
  // The text has to be short and exact at once: -53.130102f is written as -53,1301 because that
  // already reads back as the same float. Small values must not turn to exponents, so 0.00001f is
  // 0,00001.
  for (const auto &c : cases) {
    const QString text = ShortestNumber(c.value, QLatin1Char(','));
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    // Qt's toFloat reads numbers by the C locale, so the comma must become a point first.
    EXPECT_EQ(QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toFloat(), c.value) << c.text;
  }
  // A value that is not there gives an empty text rather than "nan".
  EXPECT_EQ(ShortestNumber(kNaN, QLatin1Char(',')), QString());
}

// Each test gets a new folder, removed again with the fixture, so the journal does not exist until
// the test's first append.
class JournalTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath(QStringLiteral("Журнал.csv")); }
  // Reads the file from disk on each call, so a copy kept from before a step can be compared with
  // the file after it.
  QByteArray bytes() const { return immtest::readFileOrFail(path()); }
};

TEST_F(JournalTest, CreatedWithMarkAndHeaderThenOnlyGrows) {
  MeasureJournal first(path());
  EXPECT_EQ(first.LastNumber(), 0);
  QString error;
  ASSERT_TRUE(first.Append(Record(1, mtLine, {25.0, 90.0}), &error)) << error.toStdString();
  ASSERT_TRUE(first.Append(Record(2, mtAngle, {45.5}), &error));
  // The first journal object is still alive here, so its lines must be in the file by the time
  // Append returns, not when the object goes.
  const QByteArray afterFirstRun = bytes();
  EXPECT_TRUE(afterFirstRun.startsWith("\xEF\xBB\xBF"));

  // The next run appends below, without a second mark or header.
  MeasureJournal second(path());
  // The last number is found in the file itself; a later run can go on numbering from it.
  EXPECT_EQ(second.LastNumber(), 2);
  ASSERT_TRUE(second.Append(Record(3, mtCircle, {50, 100, 7853.75, 314.15, 150.7, 150.2}), &error));
  const QByteArray all = bytes();
  EXPECT_TRUE(all.startsWith(afterFirstRun));
  EXPECT_EQ(all.count("\xEF\xBB\xBF"), 1);

  const QList<QStringList> rows = immtest::readDelimitedWithPython(all, ';');
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0], JournalHeader());
  // Every line has all 20 fields whatever the tool, with blanks where another tool's values would
  // go. A line's values stand in fields 6 and 7, an angle's in 8 and a circle's in 9 to 14.
  for (const QStringList &r : rows) EXPECT_EQ(r.size(), 20);
  //                                 length  direction angle
  EXPECT_EQ(rows[1].mid(0, 9), (QStringList{"1", "2026-03-14 09:26:53", "a.jpg", "x10", "мм", "Длина", "25", "90", ""}));
  EXPECT_EQ(rows[2].mid(5, 4), (QStringList{"Угол", "", "", "45,5"}));  // decimal degrees
  // Unlike the tables and exports, the journal keeps the fractions of the centre: 150,7 and not
  // 150.
  EXPECT_EQ(rows[3].mid(9, 6), (QStringList{"50", "100", "7853,75", "314,15", "150,7", "150,2"}));
  EXPECT_EQ(rows[3].mid(15), (QStringList{"", "", "", "", ""}));
}

// Names that a spreadsheet would run as formulas: every delimited output
// (journal, CSV, clipboard) writes them behind an apostrophe; numbers,
// negative ones too, stay numbers; our own reader gives the names back.
TEST_F(JournalTest, FormulasInNamesAreNeverWrittenAsFormulas) {
  // The start of the name decides: = + - @, a tab or a carriage return gets an apostrophe, an =
  // further in does not. A leading apostrophe gets a second one if such a sign follows it, since
  // reading back would otherwise strip the name's own; before an ordinary letter it is left as it
  // is.
  const struct {
    const char *name;
    bool guarded;
  } cases[] = {
      {"=HYPERLINK(\"http://example.invalid/\";\"клик\").jpg", true},
      {"+7 сверху.jpg", true},
      {"-1.jpg", true},
      {"@SUM(A1).jpg", true},
      {"\tтаб.jpg", true},
      {"\rвозврат.jpg", true},
      {"'=уже с апострофом.jpg", true},  // so that reading back keeps its own apostrophe
      {"'обычный.jpg", false},
      {"a=b.jpg", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each name starts a new journal, so that the file holds just a header and one record, the two
    // rows expected below.
    QFile::remove(path());
    const QString name = QString::fromUtf8(c.name);
    const QString written = c.guarded ? QLatin1Char('\'') + name : name;
    const MeasureRecord record = Record(1, mtLine, {25.0, -90.0}, QStringLiteral("мм"), name, name);
    ASSERT_TRUE(MeasureJournal(path()).Append(record));
    const QList<QStringList> journal = immtest::readDelimitedWithPython(bytes(), ';');
    ASSERT_EQ(journal.size(), 2);
    EXPECT_EQ(journal[1].mid(0, 8), (QStringList{"1", "2026-03-14 09:26:53", written, written, "мм", "Длина", "25", "-90"}));

    const QList<QStringList> rows = ExportRows(mtLine, {record});
    const QList<QStringList> csv = immtest::readDelimitedWithPython(CsvBytes(rows), ';');
    ASSERT_EQ(csv.size(), 2);
    EXPECT_EQ(csv[1][2], written);
    EXPECT_EQ(csv[1][3], written);
    EXPECT_EQ(csv[1].last(), rows[1].last());  // "-90,00": a number, unguarded
    const QList<QStringList> clip = immtest::readDelimitedWithPython(ClipboardText(rows).toUtf8(), '\t');
    ASSERT_EQ(clip.size(), 2);
    EXPECT_EQ(clip[1][2], written);

    // Our own reader of the journal: the names as they were.
    const JournalReadBack back = ReadJournal(bytes());
    ASSERT_EQ(back.Records.size(), 1);
    EXPECT_EQ(back.Skipped, 0);
    EXPECT_EQ(back.Records[0].FileName, name);
    EXPECT_EQ(back.Records[0].ScaleName, name);
    EXPECT_EQ(back.Records[0].Values, (QList<double>{25.0, -90.0}));
  }
}

TEST_F(JournalTest, KeepsTheSeparatorOfAFileBegunUnderAnotherLocale) {
  {
    // The scope ends with this block, so the second append runs under the default locale again and
    // must take separator and decimal sign from the file, not from the locale.
    immtest::LocaleScope c(QLocale::c());
    ASSERT_TRUE(MeasureJournal(path()).Append(Record(1, mtLine, {2.5, 0.0})));
  }
  // Now on the Russian locale: still commas between fields, points in numbers.
  ASSERT_TRUE(MeasureJournal(path()).Append(Record(2, mtLine, {3.75, 0.0})));
  const QList<QStringList> rows = immtest::readDelimitedWithPython(bytes(), ',');
  ASSERT_EQ(rows.size(), 3);
  // This heading contains a comma itself, so it has to be quoted in a comma-separated file;
  // unquoted it would split and shift the fields after it.
  EXPECT_EQ(rows[0][7], QStringLiteral("Направление, град"));
  EXPECT_EQ(rows[1][6], QStringLiteral("2.5"));
  EXPECT_EQ(rows[2][6], QStringLiteral("3.75"));
}

TEST_F(JournalTest, ALineCutShortByACrashIsEndedBeforeTheNextOne) {
  ASSERT_TRUE(MeasureJournal(path()).Append(Record(1, mtLine, {2.5, 0.0})));
  {
    // The inner block closes the file, so that the torn text is on disk before the journal looks
    // at it.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("2;2026-03-14 09:2");  // what a power cut left of the next line
  }
  MeasureJournal journal(path());
  // The torn line begins with 2 but is no whole record, so it does not count and the number 2 is
  // still free.
  EXPECT_EQ(journal.LastNumber(), 1);
  ASSERT_TRUE(journal.Append(Record(2, mtLine, {4.0, 0.0})));
  const QList<QStringList> rows = immtest::readDelimitedWithPython(bytes(), ';');
  // Header, record 1, the torn line and the new record. The torn text is kept as a short row of
  // its own; without a line break put after it, the new record would run on from it and be lost
  // too.
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[2], (QStringList{"2", "2026-03-14 09:2"}));
  EXPECT_EQ(rows[3][0], QStringLiteral("2"));
  EXPECT_EQ(rows[3][6], QStringLiteral("4"));
}

TEST_F(JournalTest, AFailedAppendIsToldAndLeavesNoPartOfItsLine) {
  ASSERT_TRUE(MeasureJournal(path()).Append(Record(1, mtLine, {2.5, 0.0})));
  const QByteArray before = bytes();
  // Room for a few bytes more, not for a line: the disk runs full mid-line.
  const QByteArray result = immtest::runUnderFileSizeLimit(before.size() + 10, [this] {
    QString error;
    const bool ok = MeasureJournal(path()).Append(Record(2, mtLine, {3.5, 0.0}), &error);
    return QByteArray(ok ? "ok" : "failed:") + error.toUtf8();
  });
  EXPECT_TRUE(result.startsWith("failed:")) << result.toStdString();
  // The prefix "failed:" is 7 characters, so anything longer includes the error text.
  EXPECT_GT(result.size(), 7);  // with a reason
  // The few bytes that did fit must be taken back, or the next append would find a torn line.
  EXPECT_EQ(bytes(), before);

  QString error;
  // The folder in this path does not exist, and the append is expected to fail with a reason
  // rather than create it.
  EXPECT_FALSE(MeasureJournal(dir.filePath(QStringLiteral("нет/Журнал.csv"))).Append(Record(1, mtLine, {1, 0}), &error));
  EXPECT_FALSE(error.isEmpty());
}


// A journal read back: either separator, with or without the byte-order
// mark, quoted fields, a torn last line and lines that hold no record.
TEST(JournalReadBackTest, EitherSeparatorAMarkAndATornLastLine) {
  const QList<MeasureRecord> written{
      Record(7, mtCircle, {50, 100, 7853.75, 314.15, 150.7, 150.2}, "мкм", QStringLiteral("Зерно; \"крупное\".jpg"),
             QStringLiteral("Объектив ×10, \"МБС\"")),
      Record(8, mtAngle, {30.5}, "пикс"), Record(9, mtLine, {2.5, -90}, "мм")};
  struct Case {
    const char *what;
    // The two go together: a comma can separate fields only where numbers use a point.
    QChar separator, decimal;
    bool mark;
    QByteArray tail;  // after the whole lines
    // Skipped counts whole lines that give no record. The empty line is not counted, so rubbish
    // followed by an empty line makes 1, and neither is a torn tail, which has its own flag. One
    // unreadable number drops its whole line.
    int records, skipped;
    bool torn;
  };
  const Case cases[] = {
      {"semicolons, mark", ';', ',', true, "", 3, 0, false},
      {"commas, no mark", ',', '.', false, "", 3, 0, false},
      {"torn last line", ';', ',', true, "10;2026-03-14 09:2", 3, 0, true},
      {"a line of rubbish and an empty one", ',', '.', true, "rubbish,line\r\n\r\n", 3, 1, false},
      {"a bad number", ';', ',', false, "11;2026-03-14 09:26:53;a;b;мм;Длина;x;;;;;;;;;;;;;\r\n", 3, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The file is put together by hand instead of through the journal class, so that separator,
    // decimal sign and mark can be chosen freely, without a locale.
    QList<QStringList> rows{JournalHeader()};
    for (const MeasureRecord &r : written) rows << JournalFields(r, c.decimal);
    QByteArray bytes = JoinDelimited(rows, c.separator, QStringLiteral("\r\n")).toUtf8();
    if (c.mark) bytes.prepend("\xEF\xBB\xBF");
    // The tail goes straight after the joined text, so the join must end its last line too;
    // otherwise the tail would run into record 9 and spoil it.
    bytes += c.tail;
    const JournalReadBack back = ReadJournal(bytes);
    EXPECT_EQ(back.TornTail, c.torn);
    EXPECT_EQ(back.Skipped, c.skipped);
    ASSERT_EQ(back.Records.size(), c.records);
    for (int i = 0; i < c.records; ++i) {
      const MeasureRecord &a = back.Records[i], &b = written[i];
      EXPECT_EQ(a.Number, b.Number);
      // The journal writes times to the second; they compare equal because the test records have
      // no milliseconds.
      EXPECT_EQ(a.When, b.When);
      EXPECT_EQ(a.FileName, b.FileName);
      EXPECT_EQ(a.ScaleName, b.ScaleName);
      EXPECT_EQ(a.Unit, b.Unit);
      EXPECT_EQ(a.Tool, b.Tool);
      ASSERT_EQ(a.Values.size(), b.Values.size());
      // The journal's numbers are the floats' shortest texts.
      for (int k = 0; k < a.Values.size(); ++k) EXPECT_EQ(float(a.Values[k]), float(b.Values[k])) << k;
      EXPECT_EQ(a.PictureId, 0);
      // The log's texts come out the same.
      EXPECT_EQ(BuildLogTable(a.Tool, {a}).Rows, BuildLogTable(b.Tool, {b}).Rows);
    }
  }
}

}  // namespace
