/*
 * Formats each value twice, under a Russian default locale and then the C one, to pin both
 * FormatFixed's rounding and its decimal separator.
 */
#include <QLocale>

#include "NumberText.h"
#include "TestSupport.h"

namespace {

struct FixedCase {
  // Float literals widen exactly, so 2.345f arrives as about 2.34500003 and rounds up.
  double value;
  int decimals;
  const char *russian;
  const char *point;
};

TEST(FormatFixed, PatternsOnRussianAndPointLocales) {
  const FixedCase cases[] = {
      {2.345f, 2, "2,35", "2.35"},        // the float just above the half
      {0.125, 2, "0,13", "0.13"},         // an exact tie goes away from zero
      {-0.125, 2, "-0,13", "-0.13"},
      {76800.0, 2, "76800,00", "76800.00"},  // no group separator
      {0.5, 4, "0,5000", "0.5000"},
      {0.123456f, 4, "0,1235", "0.1235"},
      {12.2066, 1, "12,2", "12.2"},
      {0.0, 2, "0,00", "0.00"},
      {-0.001, 2, "0,00", "0.00"},        // no "-0,00"
      {1234567.891, 6, "1234567,891000", "1234567.891000"},
  };
  // Captures the current default, so it must precede the first setDefault.
  const QLocale saved;
  for (const auto &c : cases) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromUtf8(c.russian)) << c.value;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromUtf8(c.point)) << c.value;
  }
  // The default is process-wide; EXPECT, unlike ASSERT, still reaches this restore after a
  // mismatch.
  QLocale::setDefault(saved);
}

}  // namespace
