/*
 * Keeps the language choice as a short code in the settings and applies a choice by swapping
 * translators on the application. Reading or keeping the choice does not install it: a caller
 * passes the result to InstallUiLanguage. The installed translators and the current language are
 * state of the whole process, with no locking.
 */
#include "base/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "base/AppSettings.h"

namespace base {

namespace {

const QString kKey = QStringLiteral("Interface/Language");

UiLanguage current = UiLanguage::Russian;
// The application owns the translators as their parent. QPointer turns null when it deletes them,
// so a later Drop does not delete twice.
QPointer<QTranslator> installedQt;
QPointer<QTranslator> installedOwn;

void Drop(QPointer<QTranslator> &t) {
  if (!t) return;
  QCoreApplication::removeTranslator(t);
  delete t;
  t = nullptr;
}

// A translator of `name` from `folder`, installed on `app`; null when the
// catalogue is not there.
QTranslator *Install(QCoreApplication &app, const QString &name, const QString &folder) {
  auto *t = new QTranslator(&app);
  if (!t->load(name, folder)) {
    delete t;
    return nullptr;
  }
  QCoreApplication::installTranslator(t);
  return t;
}

}  // namespace

QString UiLanguageCode(UiLanguage language) {
  return language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("ru");
}

std::optional<UiLanguage> UiLanguageFromCode(const QString &code) {
  const QString c = code.trimmed().toLower();
  if (c == QLatin1String("en")) return UiLanguage::English;
  if (c == QLatin1String("ru")) return UiLanguage::Russian;
  return std::nullopt;
}

UiLanguage KeptUiLanguage(const QString &programFolder) {
  const AppSettings settings(programFolder);
  // A missing key reads as an empty text, which matches no code and so ends as Russian.
  return UiLanguageFromCode(settings.Value(kKey).toString()).value_or(UiLanguage::Russian);
}

WriteOutcome KeepUiLanguage(const QString &programFolder, UiLanguage language) {
  AppSettings settings(programFolder);
  return settings.SetValue(kKey, UiLanguageCode(language));
}

bool InstallUiLanguage(QCoreApplication &app, UiLanguage language) {
  Drop(installedOwn);
  Drop(installedQt);
  // Set before loading, so CurrentUiLanguage reports the choice even when a catalogue fails and
  // false is returned.
  current = language;
  bool ok = true;
  // By file name, not by the system's locale: the interface speaks the
  // chosen language on any system.
  installedQt = Install(app, QStringLiteral("qtbase_") + UiLanguageCode(language),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  ok = installedQt != nullptr;
  if (language == UiLanguage::English) {
    // Built into the program (see src/base/CMakeLists.txt).
    installedOwn = Install(app, QStringLiteral("immensur_en"), QStringLiteral(":/translations"));
    ok = ok && installedOwn != nullptr;
  }
  return ok;
}

UiLanguage CurrentUiLanguage() { return current; }

QString ShownUnitName(const QString &keptName) {
  if (keptName.isEmpty()) return keptName;
  // A text without a translation comes back unchanged, so with Russian, where no own catalogue is
  // installed, "мкм" stays "мкм".
  return QCoreApplication::translate("MastUnits", keptName.toUtf8().constData());
}

}  // namespace base
