#include "measure/MensurJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/SafeWrite.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kEol("\r\n");

// Data and size on the disk, not only in the system's cache.
bool SyncToDisk(int fd) {
#ifdef Q_OS_WIN
  return _commit(fd) == 0;
#else
  return ::fdatasync(fd) == 0;
#endif
}

// The new file's name in its folder survives a power cut too.
void SyncFolder(const QString &folder) {
#ifndef Q_OS_WIN
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  Q_UNUSED(folder);
#endif
}

}  // namespace

bool MeasureJournal::Append(const MeasureRecord &record, QString *error) {
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
  // What is there already: its separator and whether its last line is whole.
  QChar separator = CsvSeparator();
  bool needsHeader = true, needsLineEnd = false;
  {
    QFile existing(path_);
    if (existing.exists() && existing.size() > 0) {
      if (!existing.open(QIODevice::ReadOnly)) return fail(base::FileErrorText(existing));
      QByteArray head = existing.read(4096);
      if (head.startsWith(kBom)) head.remove(0, kBom.size());
      const qsizetype eol = head.indexOf('\n');
      const QByteArray header = eol >= 0 ? head.left(eol) : head;
      separator = header.contains(';') ? QLatin1Char(';') : QLatin1Char(',');
      needsHeader = false;
      existing.seek(existing.size() - 1);
      needsLineEnd = existing.read(1) != "\n";
    }
  }
  const QChar decimal = separator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char('.');

  QByteArray out;
  if (needsHeader) out += kBom + JoinDelimited({JournalHeader()}, separator, QString::fromLatin1(kEol)).toUtf8();
  if (needsLineEnd) out += kEol;
  out += JoinDelimited({JournalFields(record, decimal)}, separator, QString::fromLatin1(kEol)).toUtf8();

  const bool created = !QFileInfo::exists(path_);
  QFile file(path_);
  // Unbuffered: each write goes to the system at once, and a failed one is
  // seen here rather than in a later flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
    return fail(base::FileErrorText(file));
  const qint64 before = file.size();
  const qint64 written = file.write(out);
  if (written != out.size()) {
    const QString why = base::FileErrorText(file);
    // A half line would be read as a record; take it back.
    file.resize(before);
    return fail(why.isEmpty() ? QStringLiteral("записано не полностью") : why);
  }
  if (!SyncToDisk(file.handle())) {
    const int err = errno;
    file.resize(before);
    return fail(base::SystemErrorText(err));
  }
  file.close();
  if (file.error() != QFileDevice::NoError) return fail(base::FileErrorText(file));
  if (created) SyncFolder(QFileInfo(path_).absolutePath());
  return true;
}

int MeasureJournal::LastNumber() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const qint64 size = file.size();
  const qint64 tail = qMin<qint64>(size, 64 * 1024);
  file.seek(size - tail);
  QByteArray bytes = file.read(tail);
  // Only lines that ended: a line cut short by a crash counts for nothing.
  const qsizetype lastEnd = bytes.lastIndexOf('\n');
  if (lastEnd < 0) return 0;
  bytes.truncate(lastEnd);
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    QByteArray line = lines[i].trimmed();
    if (line.startsWith(kBom)) line.remove(0, kBom.size());
    qsizetype end = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    bool ok = false;
    const int n = line.left(end).toInt(&ok);
    if (ok && n > 0 && (end == line.size() || line[end] == ';' || line[end] == ',')) return n;
  }
  return 0;
}
