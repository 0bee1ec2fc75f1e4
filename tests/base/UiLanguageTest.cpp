/*
 * Checks the window language at both ends: the texts that translation returns after a switch, and
 * the code kept in the settings file. Scope objects set the locale and the language for a block
 * and restore them at its end, so the tests do not disturb one another. Locale and language are
 * varied separately, because number formatting must follow the first and button texts the second.
 */
#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include "base/AppSettings.h"
#include "base/NumberText.h"
#include "base/UiLanguage.h"
#include "support/TestSupport.h"
#include "support/UiTexts.h"

namespace {

using base::UiLanguage;

TEST(UiLanguage, RussianButtonsWhateverLanguageTheSystemSpeaks) {
  // Both scopes need names: an unnamed temporary would end with its own statement and undo the
  // setting before the checks. They are undone in reverse order, the language first.
  const immtest::LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
  const immtest::UiLanguageScope russian(UiLanguage::Russian);
  // The standard buttons of message boxes take their texts from Qt's
  // catalogue.
  const struct { const char *source, *russian; } cases[] = {
      {"&Yes", "&Да"}, {"&No", "&Нет"}, {"Cancel", "Отмена"}, {"Close", "Закрыть"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", c.source), QString::fromUtf8(c.russian)) << c.source;
}

TEST(UiLanguage, EnglishAndBackToRussianForTheProgramsTextsAndQtsOwn) {
  const immtest::LocaleScope russianLocale(immtest::kRussian());
  const struct { const char *context, *source, *english; } texts[] = {
      {"QPlatformTheme", "&Yes", "&Yes"},
      {"QPlatformTheme", "Cancel", "Cancel"},
      {"TAboutMensur", "Язык окон", "Window language"},
  };
  // Matched to texts by index, so both lists must keep the same order. The last entry equals its
  // source, since the program's own texts are written in Russian.
  const char *const russianOfQt[] = {"&Да", "Отмена", "Язык окон"};
  // The second round catches a switch that works only once, for example if English could not be
  // set again after the return to Russian.
  for (int round = 0; round < 2; ++round) {
    {
      const immtest::UiLanguageScope english(UiLanguage::English);
      EXPECT_EQ(base::CurrentUiLanguage(), UiLanguage::English);
      for (const auto &t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.source), QString::fromUtf8(t.english)) << t.source;
    }
    // The scope put Russian back: the sources themselves, and Qt's Russian.
    EXPECT_EQ(base::CurrentUiLanguage(), UiLanguage::Russian);
    for (size_t i = 0; i < std::size(texts); ++i)
      EXPECT_EQ(QCoreApplication::translate(texts[i].context, texts[i].source), QString::fromUtf8(russianOfQt[i]))
          << texts[i].source << " in round " << round;
  }
}

TEST(UiLanguage, CodesOfTheCommandLineAndTheSettingsFile) {
  const struct { const char *code; std::optional<UiLanguage> language; } cases[] = {
      {"en", UiLanguage::English}, {"EN", UiLanguage::English}, {" en ", UiLanguage::English},
      {"ru", UiLanguage::Russian}, {"Ru", UiLanguage::Russian},
      {"", std::nullopt}, {"de", std::nullopt}, {"english", std::nullopt}, {"e", std::nullopt},
  };
  // Case and surrounding blanks do not count, but the whole code must match: " en " is English,
  // while "e" and "english" give no language.
  for (const auto &c : cases) EXPECT_EQ(base::UiLanguageFromCode(QString::fromUtf8(c.code)), c.language) << c.code;
  // Each language's own code must read back as that language, or a kept choice would be lost at
  // the next reading.
  for (UiLanguage l : {UiLanguage::Russian, UiLanguage::English})
    EXPECT_EQ(base::UiLanguageFromCode(base::UiLanguageCode(l)), l);
}

TEST(UiLanguage, TheKeptChoiceIsReadFromTheSettingsFileRussianOtherwise) {
  const QString folder = immtest::freshProgramFolder();
  EXPECT_EQ(base::KeptUiLanguage(folder), UiLanguage::Russian) << "no settings file yet";
  // Writing and reading share nothing here but the folder, so the choice has to pass through the
  // settings kept there.
  ASSERT_TRUE(base::KeepUiLanguage(folder, UiLanguage::English));
  EXPECT_EQ(base::KeptUiLanguage(folder), UiLanguage::English);
  // Stored as a readable code, beside the other settings.
  EXPECT_EQ(base::AppSettings(folder).Value(QStringLiteral("Interface/Language")).toString(), QStringLiteral("en"));
  ASSERT_TRUE(base::KeepUiLanguage(folder, UiLanguage::Russian));
  EXPECT_EQ(base::KeptUiLanguage(folder), UiLanguage::Russian);
  // A value the program does not speak (written by hand) falls back to Russian.
  for (const char *stored : {"de", "", "1"}) {
    ASSERT_TRUE(base::AppSettings(folder).SetValue(QStringLiteral("Interface/Language"), QString::fromUtf8(stored)));
    EXPECT_EQ(base::KeptUiLanguage(folder), UiLanguage::Russian) << stored;
  }
}

TEST(UiLanguage, NumbersFollowTheRegionalSettingsNotTheLanguage) {
  const struct { QLocale locale; const char *fixed, *general; } cases[] = {
      {immtest::kRussian(), "1234,5000", "0,25"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1234.5000", "0.25"},
  };
  for (const auto &c : cases)
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Russian}) {
      // Two locales with two languages give four combinations, and the expected texts depend on
      // the locale alone.
      const immtest::LocaleScope locale(c.locale);
      const immtest::UiLanguageScope scope(language);
      EXPECT_EQ(FormatFixed(1234.5, 4), QString::fromUtf8(c.fixed)) << c.locale.name().toStdString();
      EXPECT_EQ(FormatGeneral15(0.25), QString::fromUtf8(c.general)) << c.locale.name().toStdString();
      // The text just expected from formatting is parsed back, with a comma or a point. Exact
      // comparison works because 0.25 has an exact float value.
      EXPECT_EQ(ParseNumber(QString::fromUtf8(c.general)), 0.25f) << c.locale.name().toStdString();
    }
}

}  // namespace
