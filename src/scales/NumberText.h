#pragma once
// Fixed-pattern number texts ("0.00", "0.0000", ...) in the user's locale.

#include <QString>

// `value` with exactly `decimals` decimals and at least one digit before the
// separator, halves rounded away from zero, the locale's decimal separator and
// no group separators. Used for every "0.0…" pattern the windows show.
QString FormatFixed(double value, int decimals);

// Whole number text without separators ("12", "-7").
QString FormatInteger(long long value);
