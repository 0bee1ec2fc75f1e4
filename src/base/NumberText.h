#pragma once
// Number texts in the user's locale: the fixed patterns ("0.00",
// "0.0000", ...), the general 15-digit text, and reading a number typed
// into an edit.

#include <QString>

// `value` with exactly `decimals` decimals and at least one digit before the
// separator, halves rounded away from zero, the locale's decimal separator and
// no group separators. Used for every "0.0…" pattern the windows show. A
// value that is not finite (NaN, infinity) is shown as "—".
QString FormatFixed(double value, int decimals);

// Whole number text without separators ("12", "-7").
QString FormatInteger(long long value);

// Reads a decimal number from the start of an edit text: commas count as
// points, leading blanks are skipped, then an optional sign, digits with an
// optional point and an optional exponent; whatever follows is ignored. Only
// the first 19 characters are looked at. A text without a number at its
// start gives 0. Out of float range: +-infinity, or 0 for tiny values.
float ParseNumber(const QString &text);

// A number in the general format with 15 significant digits: fixed notation
// without trailing zeros while the rounded value is at least 0.00001 and has
// at most 15 integer digits, else "1,5E20" / "1E-6" style; the locale's
// decimal separator; "0" for zero; "NAN", "INF", "-INF" for non-finite values.
QString FormatGeneral15(double value);
