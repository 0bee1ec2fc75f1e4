#pragma once
// Qt's own texts in the interface's language.

class QCoreApplication;
class QTranslator;

// Installs Qt's Russian texts (the standard buttons "Да", "Нет", "Отмена",
// the file and print dialogs) on `app`, whatever the system's language, and
// returns the translator (owned by `app`). Null when Qt's translations are
// not installed on this machine: the texts then stay English.
QTranslator *InstallQtRussianTexts(QCoreApplication &app);
