#include "base/NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

QString FormatFixed(double value, int decimals) {
  QLocale loc;
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  // A damaged value (from a broken scale file, a zero scale) is no number:
  // a dash, not "nan" or "inf".
  if (!std::isfinite(value)) return QStringLiteral("—");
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

float ParseNumber(const QString &text) {
  // Only ASCII can be part of a number; everything else ends it.
  std::string s;
  const QString head = text.left(19);
  s.reserve(head.size());
  for (QChar c : head) {
    const char16_t u = c.unicode();
    s.push_back(u == u',' ? '.' : (u < 0x80 ? char(u) : '\x7f'));
  }
  const size_t n = s.size();
  size_t p = 0;
  while (p < n && (s[p] == ' ' || (s[p] >= '\t' && s[p] <= '\r'))) ++p;
  bool negative = false;
  if (p < n && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  const size_t begin = p;
  auto isDigit = [&](size_t i) { return i < n && s[i] >= '0' && s[i] <= '9'; };
  size_t digits = 0;
  while (isDigit(p)) ++p, ++digits;
  if (p < n && s[p] == '.') {
    ++p;
    while (isDigit(p)) ++p, ++digits;
  }
  if (digits == 0) return 0.0f;
  bool tinyExponent = false;
  if (p < n && (s[p] == 'e' || s[p] == 'E')) {
    size_t q = p + 1;
    bool expNegative = false;
    if (q < n && (s[q] == '+' || s[q] == '-')) expNegative = s[q++] == '-';
    if (isDigit(q)) {
      while (isDigit(q)) ++q;
      p = q;
      tinyExponent = expNegative;
    }
  }
  const char *first = s.data() + begin;
  const char *last = s.data() + p;
  float value = 0.0f;
  auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    double wide = 0.0;
    auto rw = std::from_chars(first, last, wide, std::chars_format::general);
    if (rw.ec == std::errc())
      value = static_cast<float>(wide);
    else
      value = tinyExponent ? 0.0f : HUGE_VALF;
  } else if (r.ec != std::errc()) {
    return 0.0f;
  }
  return negative ? -value : value;
}

QString FormatGeneral15(double value) {
  const QLocale loc;
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : loc.negativeSign() + "INF";
  if (value == 0.0) return QStringLiteral("0");

  // 15 significant digits, correctly rounded, independent of any C locale.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  const std::string sci(buf, r.ptr);  // d.ddddddddddddddde[+-]xx
  const size_t ePos = sci.find('e');
  std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
  const int exponent = std::stoi(sci.substr(ePos + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  QString out = value < 0 ? loc.negativeSign() : QString();
  const QString point = loc.decimalPoint();
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      std::string whole = digits.substr(0, std::min<size_t>(digits.size(), exponent + 1));
      whole.append(exponent + 1 - whole.size(), '0');
      out += QString::fromLatin1(whole);
      if (digits.size() > size_t(exponent + 1))
        out += point + QString::fromLatin1(digits.substr(exponent + 1));
    } else {
      out += QLatin1Char('0') + point + QString(-exponent - 1, QLatin1Char('0')) +
             QString::fromLatin1(digits);
    }
  } else {
    out += QLatin1Char(digits[0]);
    if (digits.size() > 1) out += point + QString::fromLatin1(digits.substr(1));
    out += QLatin1Char('E');
    if (exponent < 0) out += loc.negativeSign();
    out += QString::number(std::abs(exponent));
  }
  return out;
}
