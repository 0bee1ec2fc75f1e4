/*
 * Appends measurements to a CSV file and reads them back. Append looks at the existing file first
 * to learn its separator and whether its last line is finished, then writes everything in one
 * piece, syncs it and cuts the file back if writing or syncing fails. LastNumber reads only the
 * end of the file to find the latest record number, while ReadJournal parses the full contents and
 * counts the lines it cannot use. Writer and reader choose the separator by the same rule, from
 * the first line, and derive the decimal sign from it.
 */
#include "measure/MensurJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/RegularFile.h"
#include "base/SafeWrite.h"

#include <cerrno>
#include <limits>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MensurJournal)
};

}  // namespace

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
  // The folder itself must be synced, as its entry for the new file is separate from the file's
  // data. Failure is ignored: the record is already written and synced by then.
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
  // These defaults hold for a missing or empty file: it gets the mark and the header, and has no
  // line to end.
  bool needsHeader = true, needsLineEnd = false;
  {
    QFile existing(path_);
    const QString notAFile = base::NotRegularFileText(path_);
    if (!notAFile.isEmpty()) return fail(notAFile);
    if (existing.exists() && existing.size() > 0) {
      QString why;
      if (!base::OpenRegularFile(existing, QIODevice::ReadOnly, &why)) return fail(why);
      // Only the first line matters; if no line end turns up in these 4096 bytes, all of them are
      // taken as the header.
      QByteArray head = existing.read(4096);
      if (head.startsWith(kBom)) head.remove(0, kBom.size());
      const qsizetype eol = head.indexOf('\n');
      const QByteArray header = eol >= 0 ? head.left(eol) : head;
      separator = header.contains(';') ? QLatin1Char(';') : QLatin1Char(',');
      needsHeader = false;
      existing.seek(existing.size() - 1);
      // The last byte tells whether the final line is whole; both "\n" and "\r\n" endings pass.
      needsLineEnd = existing.read(1) != "\n";
    }
  }
  // The decimal sign must differ from the separator, or 125,40 would split into two fields of a
  // comma-separated file.
  const QChar decimal = separator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char('.');

  // Everything goes into one buffer and one write, so there is a single length to check and a
  // single point to cut back to. After a torn line the buffer is a line end followed by the new
  // record.
  QByteArray out;
  if (needsHeader) out += kBom + JoinDelimited({JournalHeader()}, separator, QString::fromLatin1(kEol)).toUtf8();
  if (needsLineEnd) out += kEol;
  out += JoinDelimited({JournalFields(record, decimal)}, separator, QString::fromLatin1(kEol)).toUtf8();

  // Must be asked before opening, because opening for writing creates the file.
  const bool created = !QFileInfo::exists(path_);
  QFile file(path_);
  // Unbuffered: each write goes to the system at once, and a failed one is
  // seen here rather than in a later flush.
  QString why;
  if (!base::OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, &why))
    return fail(why);
  // The length to return to on failure, taken before any byte is added.
  const qint64 before = file.size();
  const qint64 written = file.write(out);
  if (written != out.size()) {
    // Read before the resize, which could replace the file's error with its own.
    const QString why = base::FileErrorText(file);
    // A half line would be read as a record; take it back.
    file.resize(before);
    return fail(why.isEmpty() ? Texts::tr("записано не полностью") : why);
  }
  if (!SyncToDisk(file.handle())) {
    // Saved at once, since resize may change errno before the text is made.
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
  if (!base::OpenRegularFile(file, QIODevice::ReadOnly)) return 0;
  const qint64 size = file.size();
  // The last 64 KB are enough to find a recent record, so the cost does not grow with the journal.
  const qint64 tail = qMin<qint64>(size, 64 * 1024);
  file.seek(size - tail);
  QByteArray bytes = file.read(tail);
  // Only lines that ended: a line cut short by a crash counts for nothing.
  const qsizetype lastEnd = bytes.lastIndexOf('\n');
  if (lastEnd < 0) return 0;
  // Drops the last line end and any unfinished text behind it, so the split below yields no torn
  // line.
  bytes.truncate(lastEnd);
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    QByteArray line = lines[i].trimmed();
    // Matters when the part read reaches back to the start of the file, where the mark stands
    // before the first field.
    if (line.startsWith(kBom)) line.remove(0, kBom.size());
    qsizetype end = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    bool ok = false;
    const int n = line.left(end).toInt(&ok);
    // The digits must fill the line or stop at a separator: "17;..." gives 17, while "17a;..." is
    // passed over. A header has no leading digits and a number too large for int fails to convert,
    // so both are passed over too.
    if (ok && n > 0 && (end == line.size() || line[end] == ';' || line[end] == ',')) return n;
  }
  return 0;
}

namespace {

// The fields of the lines that ended, quotes honoured (a quoted field may
// hold the separator, doubled quotes and line breaks). `tail` is set when
// the last line had no end.
QList<QStringList> SplitLines(const QString &text, QChar separator, bool *tail) {
  QList<QStringList> lines;
  QStringList fields;
  QString field;
  // `any` says that something was read since the last line end. It drives `tail`, so a text ending
  // in a line end has no torn tail.
  bool quoted = false, any = false;
  *tail = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = text[i];
    any = true;
    if (quoted) {
      if (ch == QLatin1Char('"')) {
        // Two quotes inside a quoted field stand for one: "a""b" becomes a"b. The second is
        // skipped so that it does not close the field.
        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
          field += ch;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += ch;
      }
    } else if (ch == QLatin1Char('"')) {
      quoted = true;
    } else if (ch == separator) {
      fields << UnguardedField(field);
      field.clear();
    } else if (ch == QLatin1Char('\n')) {
      // Takes off the carriage return of a "\r\n" ending, which would otherwise stay in the last
      // column.
      if (field.endsWith(QLatin1Char('\r'))) field.chop(1);
      fields << UnguardedField(field);
      lines << fields;
      fields.clear();
      field.clear();
      any = false;
    } else {
      field += ch;
    }
  }
  *tail = any;
  // Fields gathered since the last line end are not returned; the caller learns of them only
  // through `tail`.
  return lines;
}

// An unknown name gives mtNone, which ReadJournal treats as a line without a record.
MeasureTool ToolOfName(const QString &name) {
  for (MeasureTool t : LoggedTools())
    if (ToolName(t) == name) return t;
  return mtNone;
}

}  // namespace

JournalReadBack ReadJournal(const QByteArray &bytesIn) {
  JournalReadBack out;
  QByteArray bytes = bytesIn;
  // Left in place, the mark could become part of the first field and keep the header from being
  // recognised.
  if (bytes.startsWith(kBom)) bytes.remove(0, kBom.size());
  const QString text = QString::fromUtf8(bytes);
  const qsizetype eol = text.indexOf(QLatin1Char('\n'));
  const QString header = eol >= 0 ? text.left(eol) : text;
  const QChar separator = header.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
  const QChar decimal = separator == QLatin1Char(';') ? QLatin1Char(',') : QLatin1Char('.');
  QList<QStringList> lines = SplitLines(text, separator, &out.TornTail);
  const int columns = int(JournalHeader().size());
  for (qsizetype li = 0; li < lines.size(); ++li) {
    const QStringList &f = lines[li];
    // Only the first line can be the header, and only if its first field matches; a file that
    // starts with a record loses nothing.
    if (li == 0 && !f.isEmpty() && f.first() == JournalHeader().first()) continue;  // the header
    if (f.size() == 1 && f.first().trimmed().isEmpty()) continue;  // an empty line
    MeasureRecord r;
    // The column count is checked before any field is indexed, so the fixed positions below stay
    // inside the list.
    bool ok = f.size() == columns;
    if (ok) r.Number = f[0].toInt(&ok);
    if (ok) {
      r.When = QDateTime::fromString(f[1], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      r.FileName = f[2];
      r.ScaleName = f[3];
      r.Unit = f[4];
      r.Tool = ToolOfName(f[5]);
      ok = r.When.isValid() && r.Tool != mtNone;
    }
    if (ok) {
      // Value columns follow the six fixed fields 0 to 5, so a LogValue of 2 is read from f[8].
      for (LogValue k : ToolValues(r.Tool)) {
        QString v = f[6 + int(k)].trimmed();
        if (v.isEmpty()) {
          // An empty cell still takes its place, so that Values keeps matching ToolValues position
          // by position.
          r.Values << std::numeric_limits<double>::quiet_NaN();
          continue;
        }
        v.replace(decimal, QLatin1Char('.'));
        bool good = false;
        const double d = v.toDouble(&good);
        // One unreadable number rejects the whole line, which then counts as skipped.
        if (!good) ok = false;
        r.Values << d;
      }
    }
    if (!ok) {
      ++out.Skipped;
      continue;
    }
    out.Records << r;
  }
  return out;
}
