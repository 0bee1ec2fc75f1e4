#include "base/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator *InstallQtRussianTexts(QCoreApplication &app) {
  auto *qtbase = new QTranslator(&app);
  // By file name, not by the system's locale: the interface is Russian on
  // any system.
  if (!qtbase->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qtbase;
    return nullptr;
  }
  QCoreApplication::installTranslator(qtbase);
  return qtbase;
}
