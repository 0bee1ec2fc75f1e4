/*
 * Turns measurement results into records and records into text. LogValues flattens a result into
 * numbers whose positions are defined by ToolValues, and MeasureRecord::Value, the tables, the
 * summaries and the journal fields all find a number through that order, so the two must change
 * together. ToolColumns then groups the kinds into display columns. Summary rows come by two
 * routes, SummarizeRecords from full records and TabSummary from running sums, which share the row
 * helpers and must apply the same grouping and conversion rules. Missing values travel as NaN and
 * end as empty cells.
 */
#include "measure/MensurLog.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/NumberText.h"
#include "base/UiLanguage.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  // Gives Texts::tr the context "MensurLog". The QT_TRANSLATE_NOOP markers below name the same
  // context; with a different one, tr would not find their translations.
  Q_DECLARE_TR_FUNCTIONS(MensurLog)
};

}  // namespace

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int8_t kTwoDecimals = -2;

// Cuts toward zero rather than rounding: 120.7 becomes 120 and -3.7 becomes -3. NaN and infinity
// give no text, since converting them to an integer is undefined.
QString Truncated(double v) {
  if (!std::isfinite(v)) return QString();
  return FormatInteger(static_cast<long long>(std::trunc(v)));
}

// An empty list or a non-finite first value gives an empty cell, which is how a missing value or
// the deviation of a single record shows as blank. Centre is the one format that reads two values.
QString Cell(CellFormat format, const QList<double> &v) {
  if (v.isEmpty() || !std::isfinite(v[0])) return QString();
  switch (format) {
    case CellFormat::DegMin: return FormatDegMin(float(v[0]));
    case CellFormat::Centre: return v.size() < 2 ? QString() : Truncated(v[0]) + QLatin1Char(';') + Truncated(v[1]);
    default: return FormatValue(float(v[0]), kTwoDecimals);
  }
}

// Decides two things: whether a column's header carries the unit, and, through HasLengthColumn,
// whether a tab's summary is split by unit at all. Centre is left out because its coordinates are
// pixels whatever the scale.
bool HasUnit(CellFormat f) { return f == CellFormat::Length || f == CellFormat::Area; }

// Tests isNull, not isEmpty: a null unit means there is no common unit, while an empty one is a
// unit that all the records share.
QString HeaderOf(const LogColumn &c, const QString &unit) {
  if (!HasUnit(c.Format) || unit.isNull()) return c.Label;
  return c.Label + QStringLiteral(", ") + base::ShownUnitName(unit) + (c.Format == CellFormat::Area ? QStringLiteral("2") : QString());
}

}  // namespace

// MeasureRecord::Value builds its lookup table from this list, so a tool left out here would yield
// NaN for every kind even if ToolValues knows it.
QList<MeasureTool> LoggedTools() { return {mtLine, mtAngle, mtGuideAngle, mtCircle, mtQuad, mtTwoCircles}; }

namespace {

// The journal's tool names: the file keeps them in Russian whatever the
// interface's language.
const char *ToolNameSource(MeasureTool tool) {
  // QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it as it is, so
  // one source text serves both ToolName, which keeps it, and ShownToolName, which translates it.
  switch (tool) {
    case mtLine: return QT_TRANSLATE_NOOP("MensurLog", "Длина");
    case mtAngle: return QT_TRANSLATE_NOOP("MensurLog", "Угол");
    case mtGuideAngle: return QT_TRANSLATE_NOOP("MensurLog", "Угол по направляющим");
    case mtCircle: return QT_TRANSLATE_NOOP("MensurLog", "Окружность");
    case mtQuad: return QT_TRANSLATE_NOOP("MensurLog", "Четырёхугольник");
    case mtTwoCircles: return QT_TRANSLATE_NOOP("MensurLog", "Между центрами");
    case mtNone: break;
  }
  return "";
}

}  // namespace

QString ToolName(MeasureTool tool) { return QString::fromUtf8(ToolNameSource(tool)); }

QString ShownToolName(MeasureTool tool) { return Texts::tr(ToolNameSource(tool)); }

// The position of a kind in this list is its index in MeasureRecord::Values. The LogValues
// overload for the tool's result must list its fields in the same order, or numbers would silently
// land under the wrong heading.
QList<LogValue> ToolValues(MeasureTool tool) {
  using V = LogValue;
  switch (tool) {
    case mtLine:
    case mtTwoCircles: return {V::Length, V::Direction};
    case mtAngle:
    case mtGuideAngle: return {V::Angle};
    case mtCircle: return {V::Radius, V::Diameter, V::CircleArea, V::Circumference, V::CenterX, V::CenterY};
    case mtQuad: return {V::GreaterDiagonal, V::SmallerDiagonal, V::MeanDiagonal, V::QuadArea, V::Perimeter};
    case mtNone: break;
  }
  return {};
}

double MeasureRecord::Value(LogValue v) const {
  // Where each kind sits in ToolValues(Tool), -1 where the tool gives none:
  // a table, as a long log asks for every value of every record.
  static const auto kIndex = [] {
    // Rows are indexed by the tool's enumerator and columns by the kind. The fill loop writes
    // without a range check, so every tool in LoggedTools must have an enumerator from 0 to 6; a
    // larger one needs more rows here and a new limit in the check below.
    std::array<std::array<int, kLogValueCount>, 7> index;
    for (auto &row : index) row.fill(-1);
    for (MeasureTool t : LoggedTools()) {
      const QList<LogValue> kinds = ToolValues(t);
      // For mtQuad, Perimeter is the fifth kind, so its entry becomes 4 and Value(Perimeter) reads
      // Values[4].
      for (qsizetype i = 0; i < kinds.size(); ++i) index[int(t)][int(kinds[i])] = int(i);
    }
    return index;
  }();
  const int t = int(Tool), k = int(v);
  if (t < 0 || t >= 7 || k < 0 || k >= kLogValueCount) return kNaN;
  const int i = kIndex[t][k];
  // The size check covers a record holding fewer numbers than its tool defines: the absent ones
  // read as NaN.
  return i >= 0 && i < Values.size() ? Values[i] : kNaN;
}

// The result's Angle fills the Direction slot here, not the Angle slot; ToolValues pairs it so for
// both tools that yield a LineResult.
QList<double> LogValues(const LineResult &r) { return {r.Length, r.Angle}; }
QList<double> LogValues(const AngleResult &r) { return {r.Angle}; }
QList<double> LogValues(const CircleResult &r) {
  return {r.Radius, r.Diameter, r.Area, r.Circumference, r.CenterX, r.CenterY};
}
QList<double> LogValues(const QuadResult &r) {
  return {r.GreaterDiagonal, r.SmallerDiagonal, r.MeanDiagonal, r.Area, r.Perimeter};
}

// Only the member that matches `kind` is read. The empty list for None makes every later Value
// call on such a record return NaN.
QList<double> LogValues(const MeasureOutcome &out) {
  switch (out.kind) {
    case MeasureOutcome::Line: return LogValues(out.line);
    case MeasureOutcome::Angle: return LogValues(out.angle);
    case MeasureOutcome::Circle: return LogValues(out.circle);
    case MeasureOutcome::Quad: return LogValues(out.quad);
    case MeasureOutcome::None: break;
  }
  return {};
}

// Overwrites whatever number the caller set. The returned reference points into the list, so it
// holds only until the records are next changed.
const MeasureRecord &MeasureLog::Add(MeasureRecord record) {
  record.Number = next_++;
  records_.append(std::move(record));
  return records_.constLast();
}

void MeasureLog::Append(const MeasureRecord &record) {
  records_.append(record);
  // The maximum lets records arrive in any order: with next_ at 1, appending number 7 moves it to
  // 8, and appending number 3 afterwards leaves it at 8.
  next_ = std::max(next_, record.Number + 1);
}

QList<MeasureRecord> MeasureLog::RecordsOf(MeasureTool tool) const {
  QList<MeasureRecord> out;
  for (const MeasureRecord &r : records_)
    if (r.Tool == tool) out.append(r);
  return out;
}

// Matches by record number, not by position. Numbers that no record has are ignored, and next_
// stays, so a removed number is not handed out again by Add.
void MeasureLog::Remove(const QList<int> &numbers) {
  const QSet<int> gone(numbers.begin(), numbers.end());
  records_.removeIf([&gone](const MeasureRecord &r) { return gone.contains(r.Number); });
}

ColumnStats Summarize(const QList<double> &values) { return Summarize(values.constData(), values.size()); }

ColumnStats Summarize(const double *values, qsizetype count) {
  ColumnStats s;
  double sum = 0.0;
  // Starting from the infinities lets the first finite value replace both limits without a special
  // case.
  s.Min = std::numeric_limits<double>::infinity();
  s.Max = -std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < count; ++i) {
    const double v = values[i];
    // Non-finite entries are skipped in both passes and not counted, so callers can pass NaN for
    // missing values. For 2, 4 and NaN the count is 2, the mean 3, the squares sum to 2 and the
    // deviation is the root of 2/1.
    if (!std::isfinite(v)) continue;
    ++s.Count;
    sum += v;
    s.Min = std::min(s.Min, v);
    s.Max = std::max(s.Max, v);
  }
  // Returns before the division by the count, and keeps the starting infinities from getting out
  // as limits.
  if (s.Count == 0) return {0, kNaN, kNaN, kNaN, kNaN};
  s.Mean = sum / s.Count;
  // Two passes: the squares of the deviations, not of the values, so a long
  // series of large equal values gives exactly 0.
  double squares = 0.0;
  for (qsizetype i = 0; i < count; ++i)
    if (std::isfinite(values[i])) squares += (values[i] - s.Mean) * (values[i] - s.Mean);
  s.StdDev = s.Count >= 2 ? std::sqrt(squares / (s.Count - 1)) : kNaN;
  return s;
}

// Built anew at each call, so the labels follow the language in force at that moment. Columns and
// values do not match by index: a circle has five columns for six values, as its centre takes two.
// Code that needs a value's position must look the kind up in ToolValues.
QList<LogColumn> ToolColumns(MeasureTool tool) {
  using V = LogValue;
  using F = CellFormat;
  switch (tool) {
    case mtLine:
    case mtTwoCircles:
      return {{Texts::tr("Длина"), F::Length, {V::Length}},
              {Texts::tr("Угол, град"), F::Direction, {V::Direction}}};
    case mtAngle:
    case mtGuideAngle: return {{Texts::tr("Угол, град"), F::DegMin, {V::Angle}}};
    case mtCircle:
      return {{Texts::tr("Радиус"), F::Length, {V::Radius}},
              {Texts::tr("Диаметр"), F::Length, {V::Diameter}},
              {Texts::tr("Площадь круга"), F::Area, {V::CircleArea}},
              {Texts::tr("Длина окружности"), F::Length, {V::Circumference}},
              {Texts::tr("Координаты центра, пикс"), F::Centre, {V::CenterX, V::CenterY}}};
    case mtQuad:
      return {{Texts::tr("Большая диагональ"), F::Length, {V::GreaterDiagonal}},
              {Texts::tr("Меньшая диагональ"), F::Length, {V::SmallerDiagonal}},
              {Texts::tr("Средняя диагональ"), F::Length, {V::MeanDiagonal}},
              {Texts::tr("Площадь"), F::Area, {V::QuadArea}},
              {Texts::tr("Периметр"), F::Length, {V::Perimeter}}};
    case mtNone: break;
  }
  return {};
}

QString CommonUnit(const QList<MeasureRecord> &records) {
  if (records.isEmpty()) return QString();
  // A null first unit is turned into an empty one, because a null result already means "no common
  // unit". The comparison below is unaffected, as QString treats null and empty as equal.
  const QString unit = records.first().Unit.isNull() ? QStringLiteral("") : records.first().Unit;
  for (const MeasureRecord &r : records)
    if (r.Unit != unit) return QString();
  return unit;
}

QStringList LogRow(MeasureTool tool, const MeasureRecord &r) {
  // These five cells must stay in the order of the lead headers set in BuildLogTable. The unit
  // goes through ShownUnitName here, while ExportRows writes the stored text.
  QStringList row{QString::number(r.Number), QLocale().toString(r.When, QStringLiteral("HH:mm:ss")), r.FileName,
                  r.ScaleName, base::ShownUnitName(r.Unit)};
  for (const LogColumn &c : ToolColumns(tool)) {
    QList<double> v;
    // Values missing from the record come back as NaN and leave the cell empty, so the row keeps
    // its full number of columns.
    for (LogValue k : c.Values) v << r.Value(k);
    row << Cell(c.Format, v);
  }
  return row;
}

QStringList LogValueHeader(MeasureTool tool, const QString &unit) {
  QStringList header;
  for (const LogColumn &c : ToolColumns(tool)) header << HeaderOf(c, unit);
  return header;
}

LogTable BuildLogTable(MeasureTool tool, const QList<MeasureRecord> &records) {
  LogTable t;
  const QString unit = CommonUnit(records);
  t.Header = {QStringLiteral("№"), Texts::tr("Время"), Texts::tr("Файл"), Texts::tr("Масштаб"),
              Texts::tr("Единица")};
  // Taken before the value headers are added; afterwards the size would count those columns as
  // well.
  t.LeadColumns = int(t.Header.size());
  // An empty tab still names its columns with the unit it will get.
  t.Header << LogValueHeader(tool, records.isEmpty() ? QString() : unit);
  for (const MeasureRecord &r : records) {
    t.Rows << LogRow(tool, r);
    // Kept in step with Rows, so that a table row can be traced back to its record number.
    t.Numbers << r.Number;
  }
  SummarizeRecords(tool, records, &t.SummaryLabels, &t.Summary);
  return t;
}

double MetresOfUnit(const QString &unit) {
  struct Row {
    const char16_t *text;
    double metres;
  };
  // The texts scales give; the Angstrom as a Latin or a Cyrillic letter.
  static const Row kRows[] = {{u"A", 1e-10}, {u"А", 1e-10}, {u"нм", 1e-9}, {u"мкм", 1e-6}, {u"мм", 1e-3},
                              {u"см", 1e-2}, {u"дм", 1e-1},  {u"м", 1.0},   {u"км", 1e3}};
  // The match is exact, with no trimming or case folding. The 0 returned for other texts marks
  // "not a length" throughout the summaries, which test for metres above 0.
  for (const Row &r : kRows)
    if (unit == QStringView(r.text)) return r.metres;
  return 0.0;
}

namespace {

// The five rows' labels, translated where they are shown.
const char *const kSummaryRowLabels[] = {
    QT_TRANSLATE_NOOP("MensurLog", "Количество"), QT_TRANSLATE_NOOP("MensurLog", "Среднее"),
    QT_TRANSLATE_NOOP("MensurLog", "Ст. отклонение"), QT_TRANSLATE_NOOP("MensurLog", "Минимум"),
    QT_TRANSLATE_NOOP("MensurLog", "Максимум")};
// The callers step back by this many rows to find where a group begins. AddSummaryCells fills the
// rows by fixed offsets, so the labels must stay in the order count, mean, deviation, minimum,
// maximum.
constexpr qsizetype kSummaryRows = qsizetype(std::size(kSummaryRowLabels));

// The five rows of one group: labels with the group's unit where the tab
// mixes units.
void AddSummaryGroup(bool named, const QString &unit, QStringList *labels, QList<QStringList> *rows) {
  // Adds an empty row with each label, which keeps labels and rows parallel; AddSummaryCells
  // appends one cell per column to these rows later, so this must run first for each group.
  for (const char *label : kSummaryRowLabels) {
    const QString l = Texts::tr(label);
    if (!named) *labels << l;
    else *labels << l + QStringLiteral(", ") + (unit.isEmpty() ? Texts::tr("без единицы") : base::ShownUnitName(unit));
    *rows << QStringList();
  }
}

// One column's cells in the five rows of a group that begins at `first`.
void AddSummaryCells(const LogColumn &c, const QList<ColumnStats> &stats, qsizetype first, QList<QStringList> *rows) {
  (*rows)[first] << FormatInteger(stats.first().Count);
  // Picks one statistic from every value of the column. For the centre that is two numbers, which
  // Cell joins into one "x;y" text; for other columns the list has one element.
  auto cell = [&](double ColumnStats::*field) {
    QList<double> v;
    for (const ColumnStats &s : stats) v << s.*field;
    return Cell(c.Format, v);
  };
  (*rows)[first + 1] << cell(&ColumnStats::Mean);
  (*rows)[first + 2] << cell(&ColumnStats::StdDev);
  (*rows)[first + 3] << cell(&ColumnStats::Min);
  (*rows)[first + 4] << cell(&ColumnStats::Max);
}

bool HasLengthColumn(MeasureTool tool) {
  for (const LogColumn &c : ToolColumns(tool))
    if (HasUnit(c.Format)) return true;
  return false;
}

}  // namespace

void SummarizeRecords(MeasureTool tool, const QList<MeasureRecord> &records, QStringList *labels,
                      QList<QStringList> *rows) {
  // Works in two steps: first each record is given a group, then each group gets its five rows,
  // filled column by column. The records must all belong to `tool`, since their Values are read by
  // that tool's positions.
  labels->clear();
  rows->clear();
  const bool hasUnits = HasLengthColumn(tool);
  const QList<LogColumn> columns = ToolColumns(tool);
  const QList<LogValue> kinds = ToolValues(tool);
  std::vector<double> metresOf;
  metresOf.reserve(records.size());
  for (const MeasureRecord &r : records) metresOf.push_back(MetresOfUnit(r.Unit));
  // The groups in the order they first appear: all length units together,
  // converted to the first of them, and every other unit text on its own.
  // A tab without lengths (angles) is one group whatever the units.
  double baseMetres = 0.0;
  QString baseUnit;
  // Stops at the first record whose unit is a length; baseMetres left at 0 means that there is
  // none.
  for (qsizetype i = 0; i < records.size() && baseMetres == 0.0; ++i)
    if (metresOf[i] > 0.0) {
      baseMetres = metresOf[i];
      baseUnit = records[i].Unit;
    }
  const QString lengthKey = QStringLiteral("\x01");  // no unit text is this
  QStringList keys;
  QStringList units;
  std::vector<int> groupOf;
  groupOf.reserve(records.size());
  for (qsizetype i = 0; i < records.size(); ++i) {
    // With units "мм", "пикс", "мкм" the keys are the length key, "пикс" and the length key again:
    // two groups, the third record joining the first. Without length columns the key is the same
    // for all.
    const QString k = !hasUnits ? QString() : metresOf[i] > 0.0 ? lengthKey : records[i].Unit;
    qsizetype g = keys.indexOf(k);
    if (g < 0) {
      g = keys.size();
      keys << k;
      units << (metresOf[i] > 0.0 ? baseUnit : records[i].Unit);
    }
    groupOf.push_back(int(g));
  }
  // With no records one nameless group is still made, so an empty tab gets its five rows, with a
  // count of 0 and the other cells blank.
  if (keys.isEmpty()) {
    keys << QString();
    units << QString();
  }
  // Labels name their unit when there are several groups, and also when a single group merges
  // different length units: the column headers then show no unit, so the label has to tell which
  // one the figures are in.
  bool mixed = keys.size() > 1;
  for (double m : metresOf)
    if (hasUnits && m > 0.0 && m != baseMetres) mixed = true;
  std::vector<double> values;
  values.reserve(records.size());
  for (qsizetype g = 0; g < keys.size(); ++g) {
    AddSummaryGroup(mixed, units[g], labels, rows);
    // AddSummaryGroup has just appended this group's rows, so its first row lies kSummaryRows
    // before the end.
    const qsizetype first = rows->size() - kSummaryRows;
    for (const LogColumn &c : columns) {
      QList<ColumnStats> stats;
      for (LogValue k : c.Values) {
        const qsizetype at = kinds.indexOf(k);
        values.clear();
        for (qsizetype i = 0; i < records.size(); ++i) {
          if (groupOf[i] != int(g)) continue;
          const QList<double> &v = records[i].Values;
          double x = at >= 0 && at < v.size() ? v[at] : kNaN;
          if (metresOf[i] > 0.0 && baseMetres > 0.0 && metresOf[i] != baseMetres) {
            // With a base of "мм" and a record in "мкм" the factor is 1e-6 / 1e-3 = 0.001: a
            // length of 500 becomes 0.5, and an area of 2000000 becomes 2 by the squared factor.
            // Angles and pixel coordinates pass unchanged, and records already in the base unit
            // skip the arithmetic and its rounding.
            const double f = metresOf[i] / baseMetres;
            if (c.Format == CellFormat::Length) x *= f;
            else if (c.Format == CellFormat::Area) x *= f * f;
          }
          values.push_back(x);
        }
        stats << Summarize(values.data(), qsizetype(values.size()));
      }
      AddSummaryCells(c, stats, first, rows);
    }
  }
}

TabSummary::TabSummary(MeasureTool tool) : tool_(tool), hasUnits_(HasLengthColumn(tool)) {
  const QList<LogValue> kinds = ToolValues(tool);
  kinds_ = int(kinds.size());
  // Stores the conversion power of each value by its ToolValues position, so that Add needs no
  // column lookup. A circle gives 1, 1, 2, 1, 0, 0: its area scales by the square and its centre
  // not at all.
  powers_.assign(kinds.size(), 0);
  for (const LogColumn &c : ToolColumns(tool))
    for (LogValue k : c.Values) {
      const qsizetype at = kinds.indexOf(k);
      if (at < 0) continue;
      if (c.Format == CellFormat::Length) powers_[at] = 1;
      else if (c.Format == CellFormat::Area) powers_[at] = 2;
    }
}

void TabSummary::Clear() {
  entries_.clear();
  values_.clear();
  ResetSums();
}

// Leaves entries_ and values_ alone, because RemoveAt replays them after this call. The base unit
// goes too, so that the next length added chooses it afresh.
void TabSummary::ResetSums() {
  groups_.clear();
  baseUnit_ = QString();
  baseMetres_ = 0.0;
  mixed_ = false;
}

void TabSummary::Append(const MeasureRecord &record) {
  const Entry e{record.Unit, MetresOfUnit(record.Unit)};
  entries_.push_back(e);
  // Stores exactly kinds_ numbers whatever the record holds, padding with NaN or dropping extras.
  // Entry i therefore starts at i * kinds_, which RemoveAt relies on.
  for (int k = 0; k < kinds_; ++k) values_.push_back(k < record.Values.size() ? record.Values[k] : kNaN);
  // The pointer is taken only after all the values are pushed, since growing the vector may move
  // its storage.
  Add(e, values_.data() + values_.size() - kinds_);
}

void TabSummary::Add(const Entry &e, const double *values) {
  // The first length unit becomes the base and stays so until ResetSums. It must be set before the
  // group is made and the factor computed, as both use it.
  if (e.metres > 0.0 && baseMetres_ == 0.0) {
    baseMetres_ = e.metres;
    baseUnit_ = e.unit;
  }
  if (hasUnits_ && e.metres > 0.0 && e.metres != baseMetres_) mixed_ = true;
  // The groups as SummarizeRecords makes them.
  const QString key = !hasUnits_ ? QString() : e.metres > 0.0 ? QStringLiteral("\x01") : e.unit;
  Group *group = nullptr;
  for (Group &g : groups_)
    if (g.key == key) {
      group = &g;
      break;
    }
  // The pointer is set after push_back, which may move the existing groups. Groups thus keep the
  // order of first appearance, the same order SummarizeRecords gives.
  if (!group) {
    groups_.push_back({key, e.metres > 0.0 ? baseUnit_ : e.unit, std::vector<Sums>(std::size_t(kinds_))});
    group = &groups_.back();
    if (groups_.size() > 1) mixed_ = true;
  }
  const double f = e.metres > 0.0 && baseMetres_ > 0.0 && e.metres != baseMetres_ ? e.metres / baseMetres_ : 1.0;
  for (int k = 0; k < kinds_; ++k) {
    double x = values[k];
    // A missing value touches neither the count nor the sums, so the kinds of one group can have
    // different counts.
    if (!std::isfinite(x)) continue;
    if (f != 1.0) {
      if (powers_[k] == 1) x *= f;
      else if (powers_[k] == 2) x *= f * f;
    }
    Sums &s = group->kinds[std::size_t(k)];
    // The first value of a kind sets the shift and both limits; the zeros they start with would
    // otherwise count as a measured minimum or maximum.
    if (s.count == 0) {
      s.shift = x;
      s.min = x;
      s.max = x;
    }
    ++s.count;
    s.sum += x;
    // For 1000, 1002 and 1004 the shift is 1000 and d is 0, 2 and 4, so deviations reach 6 and
    // squares 20. Compute turns these into the spread.
    const double d = x - s.shift;
    s.deviations += d;
    s.squares += d * d;
    s.min = std::min(s.min, x);
    s.max = std::max(s.max, x);
  }
}

void TabSummary::RemoveAt(QList<int> positions) {
  // The walk below advances through positions and entries together, so the positions must be
  // ascending and free of duplicates; a repeated one would block those after it.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // In place, so the next record finds room.
  std::size_t kept = 0;
  // Negative positions are stepped over, since they would never match an entry and would hold up
  // the rest. Positions past the end simply never match.
  qsizetype next = 0;
  while (next < positions.size() && positions[next] < 0) ++next;
  const std::size_t stride = std::size_t(kinds_);
  // Removing positions 1 and 3 of five entries moves entry 2 to place 1 and entry 4 to place 2,
  // each with its block of values. Both arrays must be compacted alike to stay parallel.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (next < positions.size() && positions[next] == int(i)) {
      ++next;
      continue;
    }
    // Entries ahead of the first gap stay put, which avoids moving an entry onto itself. After
    // that the target block lies wholly before the source block, so copying forward overwrites
    // nothing still needed.
    if (kept != i) {
      entries_[kept] = std::move(entries_[i]);
      std::copy_n(values_.begin() + qsizetype(i * stride), stride, values_.begin() + qsizetype(kept * stride));
    }
    ++kept;
  }
  entries_.resize(kept);
  values_.resize(kept * stride);
  ResetSums();
  // Replays the remaining entries in their order. If the only "мм" record went and "мкм" ones
  // remain, the base unit and all the converted sums change, which subtracting from the old sums
  // could not do.
  for (std::size_t i = 0; i < entries_.size(); ++i) Add(entries_[i], values_.data() + i * stride);
}

void TabSummary::Compute(QStringList *labels, QList<QStringList> *rows) const {
  labels->clear();
  rows->clear();
  const QList<LogColumn> columns = ToolColumns(tool_);
  const QList<LogValue> kinds = ToolValues(tool_);
  auto stats = [](const Sums &s) {
    if (s.count == 0) return ColumnStats{0, kNaN, kNaN, kNaN, kNaN};
    ColumnStats c;
    c.Count = s.count;
    c.Mean = s.sum / s.count;
    // Sum of squared deviations from the mean, obtained from deviations from the shift: with 6 and
    // 20 over three values it is 20 - 36/3 = 8, and the deviation is the root of 8/2, or 2.
    const double spread = s.squares - s.deviations * s.deviations / s.count;
    // Rounding can leave the spread slightly below 0 when the values are nearly equal; without the
    // clamp the root would be NaN and the cell blank.
    c.StdDev = s.count >= 2 ? std::sqrt(std::max(0.0, spread) / (s.count - 1)) : kNaN;
    c.Min = s.min;
    c.Max = s.max;
    return c;
  };
  // Stands in for a group when nothing has been appended, so an empty tab still yields five rows,
  // as in SummarizeRecords.
  const std::vector<Sums> none(static_cast<std::size_t>(kinds_));
  const qsizetype groups = std::max<qsizetype>(1, qsizetype(groups_.size()));
  for (qsizetype g = 0; g < groups; ++g) {
    const std::vector<Sums> &sums = groups_.empty() ? none : groups_[std::size_t(g)].kinds;
    AddSummaryGroup(mixed_, groups_.empty() ? QString() : groups_[std::size_t(g)].unit, labels, rows);
    const qsizetype first = rows->size() - kSummaryRows;
    for (const LogColumn &c : columns) {
      QList<ColumnStats> column;
      for (LogValue k : c.Values) {
        const qsizetype at = kinds.indexOf(k);
        column << (at >= 0 ? stats(sums[std::size_t(at)]) : ColumnStats{0, kNaN, kNaN, kNaN, kNaN});
      }
      AddSummaryCells(c, column, first, rows);
    }
  }
}

QList<QStringList> ExportRows(MeasureTool tool, const QList<MeasureRecord> &records) {
  const QList<LogColumn> columns = ToolColumns(tool);
  const QString unit = CommonUnit(records);
  QStringList header{QStringLiteral("№"), Texts::tr("Дата и время"), Texts::tr("Файл"),
                     Texts::tr("Масштаб"), Texts::tr("Единица")};
  for (const LogColumn &c : columns) {
    // Two headers, because the loop over values below writes one cell per value; a single one
    // would shift every heading after it.
    if (c.Format == CellFormat::Centre) header << Texts::tr("Центр X, пикс") << Texts::tr("Центр Y, пикс");
    else header << HeaderOf(c, unit);
  }
  QList<QStringList> rows{header};
  for (const MeasureRecord &r : records) {
    QStringList row{QString::number(r.Number), r.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.FileName,
                    r.ScaleName, r.Unit};
    for (const LogColumn &c : columns)
      for (LogValue k : c.Values) {
        const double v = r.Value(k);
        // The empty string keeps the column count equal in every row when a value is missing.
        if (!std::isfinite(v)) row << QString();
        else if (c.Format == CellFormat::Centre) row << Truncated(v);
        else row << FormatFixed(double(float(v)), 2);
      }
    rows << row;
  }
  return rows;
}

namespace {

// Looks at the first character only, so a minus or plus sign also counts here; GuardedField lets
// real numbers through by means of IsPlainNumber.
bool StartsLikeAFormula(QStringView f) {
  if (f.isEmpty()) return false;
  const QChar c = f.front();
  return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// "-90,00", "+3", "1e-5": what a spreadsheet takes for a number is no formula.
bool IsPlainNumber(QStringView f) {
  // The anchors require the whole field to be a number: "-90,00" passes, while "-1+2" does not and
  // so gets the apostrophe.
  static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?([eE][-+]?[0-9]+)?$"));
  return number.match(f).hasMatch();
}

}  // namespace

QString GuardedField(const QString &field) {
  // A field that already begins with the guard and a formula's first
  // character is guarded too, so that reading back keeps its own apostrophe.
  const bool guarded = field.startsWith(QLatin1Char('\'')) && StartsLikeAFormula(QStringView(field).mid(1));
  // "=A1" becomes "'=A1", and "'=A1" becomes "''=A1". "-5" stays as it is, being a plain number,
  // and so does "'abc", which has no formula character after its apostrophe.
  if (guarded || (StartsLikeAFormula(field) && !IsPlainNumber(field))) return QLatin1Char('\'') + field;
  return field;
}

QString UnguardedField(const QString &field) {
  // Taken off only where GuardedField would have put it.
  if (field.startsWith(QLatin1Char('\''))) {
    const QString rest = field.mid(1);
    // Applies the guard again and compares: "'=A1" loses its apostrophe, but "'-5" keeps it,
    // because GuardedField leaves "-5" bare and so cannot have added one.
    if (GuardedField(rest) == field) return rest;
  }
  return field;
}

QString JoinDelimited(const QList<QStringList> &rows, QChar separator, const QString &eol) {
  QString out;
  for (const QStringList &row : rows) {
    for (qsizetype i = 0; i < row.size(); ++i) {
      if (i > 0) out += separator;
      // Guarding comes before quoting, so that the apostrophe ends up inside the quotes: with ';'
      // as separator, =A1;B is written as "'=A1;B".
      const QString f = GuardedField(row[i]);
      if (f.contains(separator) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
          f.contains(QLatin1Char('\r'))) {
        QString q = f;
        // Inner quotes are doubled before the outer ones are added; the other way round the outer
        // ones would be doubled too.
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"') + q + QLatin1Char('"');
      } else {
        out += f;
      }
    }
    // Added after every row, the last included, so the text ends with a line end.
    out += eol;
  }
  return out;
}

QChar CsvSeparator() {
  // With a decimal comma in use, a comma between fields would clash with the one inside numbers
  // and force those fields into quotes.
  return QLocale().decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString ClipboardText(const QList<QStringList> &rows) {
  return JoinDelimited(rows, QLatin1Char('\t'), QStringLiteral("\n"));
}

QByteArray CsvBytes(const QList<QStringList> &rows) {
  // The three bytes are the UTF-8 byte-order mark, by which spreadsheets recognise the encoding;
  // toUtf8 does not write one itself.
  return QByteArray("\xEF\xBB\xBF") + JoinDelimited(rows, CsvSeparator(), QStringLiteral("\r\n")).toUtf8();
}

QStringList JournalHeader() {
  // Six lead columns and then one per LogValue in enum order, 20 in all, matching what
  // JournalFields writes. The texts are not passed to tr, so the header is the same in every
  // interface language.
  return {QStringLiteral("№"),
          QStringLiteral("Дата и время"),
          QStringLiteral("Файл"),
          QStringLiteral("Масштаб"),
          QStringLiteral("Единица"),
          QStringLiteral("Инструмент"),
          QStringLiteral("Длина"),
          QStringLiteral("Направление, град"),
          QStringLiteral("Угол, град"),
          QStringLiteral("Радиус"),
          QStringLiteral("Диаметр"),
          QStringLiteral("Площадь круга"),
          QStringLiteral("Длина окружности"),
          QStringLiteral("Центр X, пикс"),
          QStringLiteral("Центр Y, пикс"),
          QStringLiteral("Большая диагональ"),
          QStringLiteral("Меньшая диагональ"),
          QStringLiteral("Средняя диагональ"),
          QStringLiteral("Площадь"),
          QStringLiteral("Периметр")};
}

QString ShortestNumber(double value, QChar decimal) {
  if (!std::isfinite(value)) return QString();
  char buf[64];
  // Fixed notation: a spreadsheet reads it in any locale setting, and the
  // shortest digits that give back the same float are the float's value.
  const auto res = std::to_chars(buf, buf + sizeof buf, float(value), std::chars_format::fixed);
  if (res.ec != std::errc()) return QString::number(value, 'g', 9);
  // to_chars writes no terminating zero, so the length has to come from the end pointer it
  // returns.
  QString text = QString::fromLatin1(buf, int(res.ptr - buf));
  // to_chars writes a point whatever the locale, which leaves one character to replace: 0.1 with a
  // comma gives "0,1".
  text.replace(QLatin1Char('.'), decimal);
  return text;
}

QStringList JournalFields(const MeasureRecord &record, QChar decimal) {
  QStringList f{QString::number(record.Number), record.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                record.FileName, record.ScaleName, record.Unit, ToolName(record.Tool)};
  // Goes through all the kinds and not just the tool's own, so each record has the same columns;
  // the kinds a tool lacks read as NaN and become empty fields.
  for (int k = 0; k < kLogValueCount; ++k) f << ShortestNumber(record.Value(LogValue(k)), decimal);
  return f;
}
