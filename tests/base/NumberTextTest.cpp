#include <QLocale>

#include <cmath>
#include <limits>

#include "base/NumberText.h"
#include "support/TestSupport.h"

namespace {

struct FixedCase {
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
      // Damaged values are no numbers: a dash, in every pattern.
      {std::numeric_limits<double>::quiet_NaN(), 2, "—", "—"},
      {std::numeric_limits<double>::infinity(), 4, "—", "—"},
      {-std::numeric_limits<double>::infinity(), 0, "—", "—"},
  };
  immtest::LocaleScope locale;
  for (const auto &c : cases) {
    QLocale::setDefault(immtest::kRussian());
    EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromUtf8(c.russian)) << c.value;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromUtf8(c.point)) << c.value;
  }
}

TEST(ParseNumber, ReadsTheNumberAtTheStart) {
  struct Case {
    const char *text;
    float expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"1,5", 1.5f},
      {"1.5", 1.5f},
      {"12мкм", 12.0f},
      {"12abc", 12.0f},
      {"0,25 мм", 0.25f},
      {"  \t-3,5e2x", -350.0f},
      {"+.5", 0.5f},
      {"5.", 5.0f},
      {"1,5,6", 1.5f},
      {"2e", 2.0f},     // an exponent without digits is not part of the number
      {"2e+", 2.0f},
      {"0x10", 0.0f},   // decimal only
      {"nan", 0.0f},
      {"inf", 0.0f},
      {"", 0.0f},       // no number: 0
      {"abc", 0.0f},
      {".", 0.0f},
      {"-", 0.0f},
      {"мм 5", 0.0f},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0.0f},
      {"0.1", 0.1f},    // rounded once, to float
      // Only 19 characters count: the 20th digit and a number after 19
      // blanks are not seen.
      {"12345678901234567899", 1234567890123456789.0f},
      {"                   5", 0.0f},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ParseNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(FormatGeneral15, FixedAndScientificOnBothSeparators) {
  struct Case {
    double value;
    const char *russian;
  };
  const Case cases[] = {
      {100.0, "100"},
      {12.5, "12,5"},
      {double(0.1f), "0,100000001490116"},
      {double(333.7f), "333,700012207031"},
      {0.00001, "0,00001"},
      {0.000001, "1E-6"},
      {0.0000123, "0,0000123"},
      {0.00000999, "9,99E-6"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.9, "1E15"},  // rounds up to 16 integer digits
      {1e15, "1E15"},
      {1.5e20, "1,5E20"},
      {-2.25, "-2,25"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::nan(""), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  immtest::LocaleScope locale;
  for (const Case &c : cases) {
    QLocale::setDefault(immtest::kRussian());
    const QString ru = QString::fromUtf8(c.russian);
    EXPECT_EQ(FormatGeneral15(c.value), ru) << c.russian;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(FormatGeneral15(c.value), QString(ru).replace(',', '.')) << c.russian;
  }
}

}  // namespace
