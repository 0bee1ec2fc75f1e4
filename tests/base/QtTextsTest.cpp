/*
 * Installs Qt's Russian catalogue under a US English default locale, then reads the button texts
 * both from the returned translator and through the application.
 */
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "base/QtTexts.h"
#include "support/TestSupport.h"

namespace {

TEST(QtTexts, RussianButtonsWhateverLanguageTheProgramRunsIn) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QTranslator *qtbase = InstallQtRussianTexts(*qApp);
  // Put back before the first ASSERT, which would leave the test with the locale still changed.
  QLocale::setDefault(before);
  ASSERT_NE(qtbase, nullptr) << "Qt's translations (qt6-translations-l10n) are not installed";
  EXPECT_EQ(qtbase->parent(), qApp);
  // The standard buttons of message boxes take their texts from here.
  const struct { const char *source, *russian; } cases[] = {
      {"&Yes", "&Да"}, {"&No", "&Нет"}, {"Cancel", "Отмена"}, {"Close", "Закрыть"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qtbase->translate("QPlatformTheme", c.source), QString::fromUtf8(c.russian)) << c.source;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", c.source), QString::fromUtf8(c.russian)) << c.source;
  }
  // Taken out and deleted so that later tests do not find Russian texts installed.
  QCoreApplication::removeTranslator(qtbase);
  delete qtbase;
}

}  // namespace
