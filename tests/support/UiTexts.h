#pragma once
// The interface's language in a test: a scope that installs one and puts
// Russian back, and the texts a user reads in a tree of widgets.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/UiLanguage.h"

namespace immtest {

// Installs `language` (the program's texts and Qt's own) for the scope's
// life; Russian again afterwards, as the test programs start.
class UiLanguageScope {
public:
  explicit UiLanguageScope(base::UiLanguage language);
  ~UiLanguageScope();
  UiLanguageScope(const UiLanguageScope &) = delete;
  UiLanguageScope &operator=(const UiLanguageScope &) = delete;
};

// Every text that `root` and the widgets under it show or tell: titles,
// labels, buttons, hints, accessible names, the items and headers of lists,
// tables and combo boxes, tabs, the actions of menus, the affixes of spin
// boxes. Each as "objectName/...: text".
QStringList ShownTexts(const QWidget *root);

// Those of ShownTexts with Russian letters left once the names that keep
// their Russian in any language are taken out: the program's file names
// ("Журнал.csv", "Image/Кадр.jpg") and the name of the Russian language in the
// language choice.
QStringList RussianTextsIn(const QWidget *root);
// The same over every top-level window of the application.
QStringList RussianTextsInEveryWindow();

// True when `text` has a Cyrillic letter.
bool HasRussianLetters(const QString &text);

}  // namespace immtest
