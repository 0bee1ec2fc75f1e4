#pragma once
// The language of the interface: Russian unless the user chose English.
// The program's texts are written in Russian in the sources and go through
// Qt's translation; the English catalogue is built into the program from
// translations/immensur_en.ts. Qt's own texts (standard buttons, file and
// print dialogs) follow the same choice. Numbers, separators and the CSV
// separator follow the user's regional settings whatever the language, and
// file names and the journal's columns never change with it.

#include <QString>
#include <optional>

#include "base/SafeWrite.h"

class QCoreApplication;

namespace base {

enum class UiLanguage { Russian, English };

// "ru" or "en".
QString UiLanguageCode(UiLanguage language);
// The language of a code as the command line or the settings file give it
// ("en", "EN", "ru"); nothing for any other text.
std::optional<UiLanguage> UiLanguageFromCode(const QString &code);

// The user's choice kept in the settings file of `programFolder`; Russian
// when none was made or the kept value is not a language of the program.
UiLanguage KeptUiLanguage(const QString &programFolder);
WriteOutcome KeepUiLanguage(const QString &programFolder, UiLanguage language);

// Installs the program's texts and Qt's own ones in `language` on `app`,
// replacing what an earlier call installed (so a test can switch back and
// forth). Russian needs no catalogue of the program's: its texts are the
// sources. False when a catalogue could not be loaded (Qt's translations
// missing on this machine); what could be loaded is installed all the same.
bool InstallUiLanguage(QCoreApplication &app, UiLanguage language);
// The language the last InstallUiLanguage installed (Russian before any).
UiLanguage CurrentUiLanguage();

// A length unit as the files keep it ("мкм", "пикс"), in the interface's
// language for a window or a report; the kept form itself never changes.
// The translations are those of the unit lists (context "MastUnits").
QString ShownUnitName(const QString &keptName);

}  // namespace base
