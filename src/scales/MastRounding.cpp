// What the scale editor's rounding of a value would lose, and the number
// texts of its message.
#include "scales/Mastmetods.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "base/NumberText.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MastRounding)
};

}  // namespace

// Formats the value as it would be stored, parses it back and compares. `limit` is a fraction of
// the value: 0.00024 with 4 decimals comes back as 0.0002, a loss of about 17 percent. Coming back
// as zero is a loss whatever the limit.
bool RoundingLosesValue(float value, int decimals, double limit) {
  if (value == 0.0f || !std::isfinite(value)) return false;
  const float back = ParseNumber(FormatFixed(value, decimals));
  return back == 0.0f || std::fabs(double(back) - double(value)) > limit * std::fabs(double(value));
}

ScaleEntry ConvertedToUnit(const ScaleEntry &e, int position) {
  ScaleEntry out = e;
  const double from = MetresPerUnit(e.UnitCode), to = MetresPerUnit(UnitCodeOfIndex(position));
  out.UnitCode = UnitCodeOfIndex(position);
  // Pixels have size 0, so converting from or to them changes only the code and leaves the numbers
  // alone.
  if (from > 0.0 && to > 0.0) {
    out.UnitsPerPixel = float(double(e.UnitsPerPixel) * from / to);
    out.BarLength = float(double(e.BarLength) * from / to);
  }
  return out;
}

// Steps down from the next smaller unit and returns the first in which both numbers survive, hence
// the largest suitable one; -1 if there is none.
int SmallerUnitThatKeeps(const ScaleEntry &e, double valueLimit) {
  if (MetresPerUnit(e.UnitCode) == 0.0) return -1;  // pixels have no smaller unit
  for (int position = IndexOfUnitCode(e.UnitCode) - 1; position >= luAngstrom; --position) {
    const ScaleEntry c = ConvertedToUnit(e, position);
    if (!RoundingLosesValue(c.UnitsPerPixel, 4, valueLimit) && !RoundingLosesValue(c.BarLength, 2)) return position;
  }
  return -1;
}

QString ShortNumberText(double value) {
  if (value == 0.0 || !std::isfinite(value)) return FormatGeneral15(value);
  const int magnitude = int(std::floor(std::log10(std::fabs(value))));
  // Keeps seven significant digits: 0.0000213 has magnitude -5, so 11 decimals are written and the
  // trailing zeros cut below.
  QString text = FormatFixed(value, std::clamp(6 - magnitude, 0, 40));
  const QChar point = QLocale().decimalPoint().at(0);
  // Without a decimal point the zeros are part of the number, and 1200 must not become 12.
  if (text.contains(point)) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(1);
  }
  return text;
}

// `offered` is a unit position or negative for none, as `SmallerUnitThatKeeps` returns it.
QString RoundingMessageText(const ScaleEntry &e, bool valueLoses, bool barLoses, int offered) {
  const QString unit = UnitListNames().value(IndexOfUnitCode(e.UnitCode));
  QStringList what;
  if (valueLoses)
    what << Texts::tr("масштаб 1\u00a0:\u00a0%1\u00a0%2 с четырьмя знаками после запятой стал бы "
                           "1\u00a0:\u00a0%3\u00a0%2")
                .arg(ShortNumberText(e.UnitsPerPixel), unit, FormatFixed(e.UnitsPerPixel, 4));
  if (barLoses)
    what << Texts::tr("шкала %1\u00a0%2 с двумя знаками после запятой стала бы %3\u00a0%2")
                .arg(ShortNumberText(e.BarLength), unit, FormatFixed(e.BarLength, 2));
  QString text = Texts::tr("Значение не может быть сохранено: ") + what.join(Texts::tr(", а ")) +
                 QLatin1Char('.');
  if (offered >= 0) {
    // Converting the same way as that search makes the numbers shown the ones it tested.
    const ScaleEntry c = ConvertedToUnit(e, offered);
    const QString smaller = UnitListNames().value(offered);
    // No line breaks inside "1 : 0,0200 мкм".
    text += Texts::tr("\n\nПерейти к единице «%1»? Масштаб будет 1\u00a0:\u00a0%2\u00a0%1, "
                           "шкала %3\u00a0%1.")
                .arg(smaller, FormatFixed(c.UnitsPerPixel, 4), FormatFixed(c.BarLength, 2));
  } else {
    text += Texts::tr("\n\nМеньшей единицы, в которой значение сохранилось бы, нет: "
                           "введите значение с нужной точностью.");
  }
  return text;
}
