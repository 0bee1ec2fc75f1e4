#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ResolveProgramFolder() {
  return ResolveProgramFolder(qEnvironmentVariable("IMMENSUR_HOME"),
                              QCoreApplication::applicationDirPath());
}

bool IsInstalledCopy(const QString &executableFolder) {
#ifdef IMM_INSTALLED_MARKER
  return QFileInfo::exists(executableFolder + QLatin1Char('/') + QStringLiteral(IMM_INSTALLED_MARKER));
#else
  Q_UNUSED(executableFolder);
  return false;
#endif
}

QString ResolveProgramFolder(const QString &home, const QString &executableFolder) {
  QString folder = home;
  if (folder.isEmpty()) {
    // An installed program's folder belongs to the package, even where the
    // user may write there (root, a prefix in the home folder).
    if (QFileInfo(executableFolder).isWritable() && !IsInstalledCopy(executableFolder)) {
      folder = executableFolder;
    } else {
      folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
      QDir().mkpath(folder);
    }
  }
  folder = QDir(folder).absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}
