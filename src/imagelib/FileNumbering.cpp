/*
 * Puts a number between a template's stem and its extension, and probes the disk for the first
 * such name not taken. The searches create nothing, so the same number comes back until the caller
 * writes the file.
 */
#include "imagelib/FileNumbering.h"

#include <QFileInfo>

namespace {

int LastSeparator(const QString &path) { return path.lastIndexOf(QLatin1Char('/')); }

// Position of the extension's dot in the last component, or -1.
int ExtensionDot(const QString &path) {
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot in a folder name is rejected: in a.b/scan the dot is at 1, the separator at 3.
  return dot > LastSeparator(path) ? dot : -1;
}

}  // namespace

QString MakeNumberedFileName(const QString &fileTemplate, int number, bool numbered) {
  if (!numbered)
    return fileTemplate;
  const int dot = ExtensionDot(fileTemplate);
  const QString digits = QString::number(number);
  if (dot < 0)
    return fileTemplate + digits;
  return fileTemplate.left(dot) + digits + fileTemplate.mid(dot);
}

QString TemplateFolder(const QString &fileTemplate) {
  return fileTemplate.left(LastSeparator(fileTemplate) + 1);
}

QString TemplateBaseName(const QString &fileTemplate) {
  const int start = LastSeparator(fileTemplate) + 1;
  const int dot = ExtensionDot(fileTemplate);
  // For a/b.c.jpg, start is 2 and dot 5, giving b.c.
  return fileTemplate.mid(start, (dot < 0 ? fileTemplate.size() : dot) - start);
}

QString FirstFreeNumberedName(const QString &fileTemplate, int &counter) {
  QString name = MakeNumberedFileName(fileTemplate, counter, true);
  while (QFileInfo::exists(name)) {
    ++counter;
    name = MakeNumberedFileName(fileTemplate, counter, true);
  }
  return name;
}

std::optional<QString> FirstFreeScanName(const QString &fileTemplate, quint16 &counter) {
  quint16 n = counter;
  // n wraps from 65535 to 0, so the wider tried has to end the loop.
  for (int tried = 0; tried < 65536; ++tried, ++n) {
    const QString name = MakeNumberedFileName(fileTemplate, n, true);
    if (!QFileInfo::exists(name)) {
      // Set only on success; otherwise the caller's counter stays unchanged.
      counter = n;
      return name;
    }
  }
  return std::nullopt;
}
