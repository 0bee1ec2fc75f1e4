#include "NumberText.h"

#include <QLocale>
#include <cmath>

QString FormatFixed(double value, int decimals) {
  QLocale loc;
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  if (!std::isfinite(value)) return loc.toString(value, 'f', decimals);
  // Qt rounds the exact binary value; ties (exactly representable halves such
  // as 0.125) go away from zero, which is what the patterns want.
  QString text = loc.toString(value, 'f', decimals);
  // "-0,00" for a tiny negative value reads oddly next to measured values;
  // the patterns write it as "0,00".
  if (text.startsWith(loc.negativeSign())) {
    bool allZero = true;
    for (QChar c : text)
      if (c.isDigit() && c != QLatin1Char('0')) { allZero = false; break; }
    if (allZero) text.remove(0, loc.negativeSign().size());
  }
  return text;
}

QString FormatInteger(long long value) { return QString::number(value); }
