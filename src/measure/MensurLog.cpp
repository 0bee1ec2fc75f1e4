#include "measure/MensurLog.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/NumberText.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int8_t kTwoDecimals = -2;

QString Truncated(double v) {
  if (!std::isfinite(v)) return QString();
  return FormatInteger(static_cast<long long>(std::trunc(v)));
}

QString Cell(CellFormat format, const QList<double> &v) {
  if (v.isEmpty() || !std::isfinite(v[0])) return QString();
  switch (format) {
    case CellFormat::DegMin: return FormatDegMin(float(v[0]));
    case CellFormat::Centre: return v.size() < 2 ? QString() : Truncated(v[0]) + QLatin1Char(';') + Truncated(v[1]);
    default: return FormatValue(float(v[0]), kTwoDecimals);
  }
}

bool HasUnit(CellFormat f) { return f == CellFormat::Length || f == CellFormat::Area; }

QString HeaderOf(const LogColumn &c, const QString &unit) {
  if (!HasUnit(c.Format) || unit.isNull()) return c.Label;
  return c.Label + QStringLiteral(", ") + unit + (c.Format == CellFormat::Area ? QStringLiteral("2") : QString());
}

}  // namespace

QList<MeasureTool> LoggedTools() { return {mtLine, mtAngle, mtGuideAngle, mtCircle, mtQuad, mtTwoCircles}; }

QString ToolName(MeasureTool tool) {
  switch (tool) {
    case mtLine: return QStringLiteral("Длина");
    case mtAngle: return QStringLiteral("Угол");
    case mtGuideAngle: return QStringLiteral("Угол по направляющим");
    case mtCircle: return QStringLiteral("Окружность");
    case mtQuad: return QStringLiteral("Четырёхугольник");
    case mtTwoCircles: return QStringLiteral("Между центрами");
    case mtNone: break;
  }
  return QString();
}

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
  const qsizetype i = ToolValues(Tool).indexOf(v);
  return i >= 0 && i < Values.size() ? Values[i] : kNaN;
}

QList<double> LogValues(const LineResult &r) { return {r.Length, r.Angle}; }
QList<double> LogValues(const AngleResult &r) { return {r.Angle}; }
QList<double> LogValues(const CircleResult &r) {
  return {r.Radius, r.Diameter, r.Area, r.Circumference, r.CenterX, r.CenterY};
}
QList<double> LogValues(const QuadResult &r) {
  return {r.GreaterDiagonal, r.SmallerDiagonal, r.MeanDiagonal, r.Area, r.Perimeter};
}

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

const MeasureRecord &MeasureLog::Add(MeasureRecord record) {
  record.Number = next_++;
  records_.append(std::move(record));
  return records_.constLast();
}

QList<MeasureRecord> MeasureLog::RecordsOf(MeasureTool tool) const {
  QList<MeasureRecord> out;
  for (const MeasureRecord &r : records_)
    if (r.Tool == tool) out.append(r);
  return out;
}

void MeasureLog::Remove(const QList<int> &numbers) {
  records_.removeIf([&numbers](const MeasureRecord &r) { return numbers.contains(r.Number); });
}

ColumnStats Summarize(const QList<double> &values) {
  ColumnStats s;
  double sum = 0.0;
  s.Min = std::numeric_limits<double>::infinity();
  s.Max = -std::numeric_limits<double>::infinity();
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    ++s.Count;
    sum += v;
    s.Min = std::min(s.Min, v);
    s.Max = std::max(s.Max, v);
  }
  if (s.Count == 0) return {0, kNaN, kNaN, kNaN, kNaN};
  s.Mean = sum / s.Count;
  // Two passes: the squares of the deviations, not of the values, so a long
  // series of large equal values gives exactly 0.
  double squares = 0.0;
  for (double v : values)
    if (std::isfinite(v)) squares += (v - s.Mean) * (v - s.Mean);
  s.StdDev = s.Count >= 2 ? std::sqrt(squares / (s.Count - 1)) : kNaN;
  return s;
}

QList<LogColumn> ToolColumns(MeasureTool tool) {
  using V = LogValue;
  using F = CellFormat;
  switch (tool) {
    case mtLine:
    case mtTwoCircles:
      return {{QStringLiteral("Длина"), F::Length, {V::Length}},
              {QStringLiteral("Угол, град"), F::Direction, {V::Direction}}};
    case mtAngle:
    case mtGuideAngle: return {{QStringLiteral("Угол, град"), F::DegMin, {V::Angle}}};
    case mtCircle:
      return {{QStringLiteral("Радиус"), F::Length, {V::Radius}},
              {QStringLiteral("Диаметр"), F::Length, {V::Diameter}},
              {QStringLiteral("Площадь круга"), F::Area, {V::CircleArea}},
              {QStringLiteral("Длина окружности"), F::Length, {V::Circumference}},
              {QStringLiteral("Координаты центра, пикс"), F::Centre, {V::CenterX, V::CenterY}}};
    case mtQuad:
      return {{QStringLiteral("Большая диагональ"), F::Length, {V::GreaterDiagonal}},
              {QStringLiteral("Меньшая диагональ"), F::Length, {V::SmallerDiagonal}},
              {QStringLiteral("Средняя диагональ"), F::Length, {V::MeanDiagonal}},
              {QStringLiteral("Площадь"), F::Area, {V::QuadArea}},
              {QStringLiteral("Периметр"), F::Length, {V::Perimeter}}};
    case mtNone: break;
  }
  return {};
}

QString CommonUnit(const QList<MeasureRecord> &records) {
  if (records.isEmpty()) return QString();
  const QString unit = records.first().Unit.isNull() ? QStringLiteral("") : records.first().Unit;
  for (const MeasureRecord &r : records)
    if (r.Unit != unit) return QString();
  return unit;
}

LogTable BuildLogTable(MeasureTool tool, const QList<MeasureRecord> &records) {
  LogTable t;
  const QList<LogColumn> columns = ToolColumns(tool);
  const QString unit = CommonUnit(records);
  t.Header = {QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Файл"), QStringLiteral("Масштаб"),
              QStringLiteral("Единица")};
  t.LeadColumns = int(t.Header.size());
  // An empty tab still names its columns with the unit it will get.
  for (const LogColumn &c : columns) t.Header << HeaderOf(c, records.isEmpty() ? QString() : unit);
  for (const MeasureRecord &r : records) {
    QStringList row{QString::number(r.Number), QLocale().toString(r.When, QStringLiteral("HH:mm:ss")), r.FileName,
                    r.ScaleName, r.Unit};
    for (const LogColumn &c : columns) {
      QList<double> v;
      for (LogValue k : c.Values) v << r.Value(k);
      row << Cell(c.Format, v);
    }
    t.Rows << row;
    t.Numbers << r.Number;
  }
  t.SummaryLabels = {QStringLiteral("Количество"), QStringLiteral("Среднее"), QStringLiteral("Ст. отклонение"),
                     QStringLiteral("Минимум"), QStringLiteral("Максимум")};
  for (int i = 0; i < t.SummaryLabels.size(); ++i) t.Summary << QStringList();
  for (const LogColumn &c : columns) {
    QList<ColumnStats> stats;
    for (LogValue k : c.Values) {
      QList<double> v;
      for (const MeasureRecord &r : records) v << r.Value(k);
      stats << Summarize(v);
    }
    t.Summary[0] << FormatInteger(stats.first().Count);
    // Lengths of different units cannot be averaged.
    const bool mixed = HasUnit(c.Format) && !records.isEmpty() && unit.isNull();
    auto cell = [&](double ColumnStats::*field) {
      if (mixed) return QStringLiteral("разные единицы");
      QList<double> v;
      for (const ColumnStats &s : stats) v << s.*field;
      return Cell(c.Format, v);
    };
    t.Summary[1] << cell(&ColumnStats::Mean);
    t.Summary[2] << cell(&ColumnStats::StdDev);
    t.Summary[3] << cell(&ColumnStats::Min);
    t.Summary[4] << cell(&ColumnStats::Max);
  }
  return t;
}

QList<QStringList> ExportRows(MeasureTool tool, const QList<MeasureRecord> &records) {
  const QList<LogColumn> columns = ToolColumns(tool);
  const QString unit = CommonUnit(records);
  QStringList header{QStringLiteral("№"), QStringLiteral("Дата и время"), QStringLiteral("Файл"),
                     QStringLiteral("Масштаб"), QStringLiteral("Единица")};
  for (const LogColumn &c : columns) {
    if (c.Format == CellFormat::Centre) header << QStringLiteral("Центр X, пикс") << QStringLiteral("Центр Y, пикс");
    else header << HeaderOf(c, unit);
  }
  QList<QStringList> rows{header};
  for (const MeasureRecord &r : records) {
    QStringList row{QString::number(r.Number), r.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.FileName,
                    r.ScaleName, r.Unit};
    for (const LogColumn &c : columns)
      for (LogValue k : c.Values) {
        const double v = r.Value(k);
        if (!std::isfinite(v)) row << QString();
        else if (c.Format == CellFormat::Centre) row << Truncated(v);
        else row << FormatFixed(double(float(v)), 2);
      }
    rows << row;
  }
  return rows;
}

QString JoinDelimited(const QList<QStringList> &rows, QChar separator, const QString &eol) {
  QString out;
  for (const QStringList &row : rows) {
    for (qsizetype i = 0; i < row.size(); ++i) {
      if (i > 0) out += separator;
      const QString &f = row[i];
      if (f.contains(separator) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
          f.contains(QLatin1Char('\r'))) {
        QString q = f;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out += QLatin1Char('"') + q + QLatin1Char('"');
      } else {
        out += f;
      }
    }
    out += eol;
  }
  return out;
}

QChar CsvSeparator() {
  return QLocale().decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString ClipboardText(const QList<QStringList> &rows) {
  return JoinDelimited(rows, QLatin1Char('\t'), QStringLiteral("\n"));
}

QByteArray CsvBytes(const QList<QStringList> &rows) {
  return QByteArray("\xEF\xBB\xBF") + JoinDelimited(rows, CsvSeparator(), QStringLiteral("\r\n")).toUtf8();
}

QStringList JournalHeader() {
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
  QString text = QString::fromLatin1(buf, int(res.ptr - buf));
  text.replace(QLatin1Char('.'), decimal);
  return text;
}

QStringList JournalFields(const MeasureRecord &record, QChar decimal) {
  QStringList f{QString::number(record.Number), record.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                record.FileName, record.ScaleName, record.Unit, ToolName(record.Tool)};
  for (int k = 0; k < kLogValueCount; ++k) f << ShortestNumber(record.Value(LogValue(k)), decimal);
  return f;
}
