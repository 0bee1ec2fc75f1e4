/*
 * Keeps the program's settings in an INI file under its Config folder and holds a parsed copy in
 * memory. Each read goes through Refresh, which loads the file's bytes again but parses them only
 * when they have changed. Each change refreshes first, edits a copy of the map and gives it to
 * Write, which writes the whole file and takes over the new map only on success. A file that
 * cannot be read blocks writing, while one that is not INI is copied aside and replaced.
 */
#include "base/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(AppSettings)
};

}  // namespace

namespace base {

namespace {

// The file's bytes, or why they could not be had. A fifo or a device where
// the file should be would block an ordinary open for ever, so only a
// regular file is opened, and without waiting.
bool ReadSettingsBytes(const QString &path, bool *exists, QByteArray *bytes, QString *error) {
  const QFileInfo info(path);
  *exists = info.exists();
  // A missing file is no error: the settings are then simply empty.
  if (!*exists) return true;
  if (!info.isFile()) {
    *error = Texts::tr("на месте файла настроек не обычный файл");
    return false;
  }
  QFile file;
#ifdef Q_OS_UNIX
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = SystemErrorText(errno);
    return false;
  }
  // AutoCloseHandle passes the descriptor to the QFile, but only if the open succeeds; otherwise
  // it is closed by hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *error = FileErrorText(file);
    return false;
  }
#else
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = FileErrorText(file);
    return false;
  }
#endif
  *bytes = file.readAll();
  // readAll has no failure result of its own, so a read that broke off shows only here.
  if (file.error() != QFileDevice::NoError) {
    *error = FileErrorText(file);
    return false;
  }
  return true;
}

// QSettings keeps one cache per file name for the whole process, so parsing
// and writing go through a private file of a fresh name each time.
bool ParseIni(const QByteArray &bytes, QMap<QString, QVariant> *values) {
  QTemporaryDir dir;
  if (!dir.isValid()) return false;
  const QString name = dir.filePath(QStringLiteral("read.ini"));
  {
    // The block closes the file, so that all bytes are written out before QSettings opens it.
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
  }
  QSettings s(name, QSettings::IniFormat);
  if (s.status() != QSettings::NoError) return false;
  values->clear();
  for (const QString &key : s.allKeys()) values->insert(key, s.value(key));
  return true;
}

bool FormatIni(const QMap<QString, QVariant> &values, QByteArray *bytes) {
  QTemporaryDir dir;
  if (!dir.isValid()) return false;
  const QString name = dir.filePath(QStringLiteral("write.ini"));
  {
    QSettings s(name, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it) s.setValue(it.key(), it.value());
    s.sync();
    if (s.status() != QSettings::NoError) return false;
  }
  // Handled apart, since the check below demands a final line break, which an empty file does not
  // have.
  if (values.isEmpty()) {
    bytes->clear();
    return true;
  }
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *bytes = f.readAll();
  // QSettings says nothing when its own file came out short (a full disk, a
  // size limit). Its lines are whole and one per key, so a short file ends
  // inside a line or lacks keys.
  QMap<QString, QVariant> back;
  if (!bytes->endsWith('\n') || !ParseIni(*bytes, &back)) return false;
  // Only the keys are compared, because values may change type on the way: the number 5 comes back
  // from an INI file as text.
  return back.keys() == values.keys();
}

// Turns a group into a key prefix: "A", "A/" and "A//" all give "A/". An empty group or "/" gives
// an empty prefix, which matches every key.
QString Under(const QString &group) {
  QString g = group;
  while (g.endsWith(QLatin1Char('/'))) g.chop(1);
  return g.isEmpty() ? QString() : g + QLatin1Char('/');
}

}  // namespace

AppSettings::AppSettings(const QString &programFolder) : path_(PathIn(programFolder)) {}

QString AppSettings::PathIn(const QString &programFolder) {
  QString folder = programFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("Config/ImMensur.ini");
}

void AppSettings::Refresh() const {
  bool exists = false;
  QByteArray bytes;
  QString error;
  if (!ReadSettingsBytes(path_, &exists, &bytes, &error)) {
    // Nothing of what was read before is trusted any longer.
    values_.clear();
    readError_ = error;
    notIni_ = false;
    // Makes the next successful read parse again. Otherwise unchanged bytes would match lastBytes_
    // and leave the values empty.
    loaded_ = false;
    return;
  }
  // A file that failed to parse is remembered too: its error stands until the bytes change or a
  // write succeeds.
  if (loaded_ && exists == lastExisted_ && bytes == lastBytes_) return;
  lastExisted_ = exists;
  lastBytes_ = bytes;
  loaded_ = true;
  readError_.clear();
  notIni_ = false;
  if (!exists) {
    values_.clear();
    return;
  }
  if (!ParseIni(bytes, &values_)) {
    values_.clear();
    readError_ = Texts::tr("файл настроек не в формате INI");
    notIni_ = true;
  }
}

QVariant AppSettings::Value(const QString &key, const QVariant &fallback) const {
  Refresh();
  return values_.value(key, fallback);
}

bool AppSettings::Contains(const QString &key) const {
  Refresh();
  return values_.contains(key);
}

QStringList AppSettings::ChildKeys(const QString &group) const {
  Refresh();
  const QString prefix = Under(group);
  QStringList out;
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
    if (!it.key().startsWith(prefix)) continue;
    const QString rest = it.key().mid(prefix.size());
    // Keys of deeper groups are left out: with "A/x" and "A/B/y", group "A" has the key "x" here
    // and the group "B" in ChildGroups.
    if (!rest.contains(QLatin1Char('/'))) out << rest;
  }
  return out;
}

QStringList AppSettings::ChildGroups(const QString &group) const {
  Refresh();
  const QString prefix = Under(group);
  QStringList out;
  for (auto it = values_.cbegin(); it != values_.cend(); ++it) {
    if (!it.key().startsWith(prefix)) continue;
    const QString rest = it.key().mid(prefix.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // Several keys may share a group, so a name already listed is skipped.
    if (slash > 0 && !out.contains(rest.left(slash))) out << rest.left(slash);
  }
  return out;
}

QString AppSettings::ReadError() const {
  Refresh();
  return readError_;
}

WriteOutcome AppSettings::SetValue(const QString &key, const QVariant &value) {
  return SetValues({{key, value}});
}

WriteOutcome AppSettings::SetValues(const QMap<QString, QVariant> &values) {
  // Picks up changes made to the file since the last read; the write replaces the whole file and
  // would lose them.
  Refresh();
  QMap<QString, QVariant> next = values_;
  for (auto it = values.cbegin(); it != values.cend(); ++it) next.insert(it.key(), it.value());
  return Write(std::move(next));
}

WriteOutcome AppSettings::Remove(const QString &key) {
  Refresh();
  QMap<QString, QVariant> next = values_;
  // The slash at the end confines the removal to the group: "A" takes "A" and "A/x" but not "AB".
  const QString prefix = Under(key);
  bool removed = next.remove(key) > 0;
  for (auto it = next.begin(); it != next.end();) {
    // An empty prefix would match every key and wipe all the settings.
    if (!prefix.isEmpty() && it.key().startsWith(prefix)) {
      it = next.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  // Nothing to remove counts as success and leaves the file alone. After a read error the map says
  // nothing about the file, so Write decides.
  if (!removed && readError_.isEmpty()) return WriteOutcome{true, {}};
  return Write(std::move(next));
}

WriteOutcome AppSettings::Write(QMap<QString, QVariant> values) {
  WriteOutcome out;
  // Here the stored values are unknown, and writing would replace them with only the new ones.
  if (!readError_.isEmpty() && !notIni_) {
    out.error = readError_;
    return out;
  }
  if (notIni_) {
    // The unreadable file is the user's: it stays beside the new one.
    const QString kept = path_ + QStringLiteral(".unreadable");
    // QFile::copy does not overwrite, so an earlier copy has to go first; only the latest is kept.
    QFile::remove(kept);
    if (!QFile::copy(path_, kept)) {
      out.error = Texts::tr("не удалось сохранить копию нечитаемого файла настроек");
      return out;
    }
  }
  QByteArray bytes;
  if (!FormatIni(values, &bytes)) {
    out.error = Texts::tr("не удалось составить файл настроек");
    return out;
  }
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
    out.error = Texts::tr("не удалось создать папку \"Config\"");
    return out;
  }
  out = WriteFileSafely(path_, bytes);
  if (out.ok) {
    // The cache now matches the file, so the next Refresh finds equal bytes and skips parsing.
    values_ = std::move(values);
    lastExisted_ = true;
    lastBytes_ = bytes;
    loaded_ = true;
    readError_.clear();
    notIni_ = false;
  }
  return out;
}

// Makes any text usable as a single part of a key, where a slash would start a group: "50%/a"
// becomes "50%25%2Fa". The percent sign is escaped as well, so different texts never give the same
// part. Empty text becomes a lone "%", which no other text can produce.
QString AppSettings::KeyPart(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char('%')) out += QStringLiteral("%25");
    else if (c == QLatin1Char('/')) out += QStringLiteral("%2F");
    else if (c == QLatin1Char('\\')) out += QStringLiteral("%5C");
    else out += c;
  }
  return out.isEmpty() ? QStringLiteral("%") : out;
}

}  // namespace base
