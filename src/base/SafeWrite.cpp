#include "base/SafeWrite.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <cerrno>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace base {
namespace {

struct KnownReason {
  int code;
  const char *text;
};

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(SafeWrite)
};

// Reasons a save of a user's file usually meets. Qt reports them in English
// (or in the language of the system), the program speaks the interface's.
const KnownReason kKnownReasons[] = {
    {ENOSPC, QT_TRANSLATE_NOOP("SafeWrite", "на диске нет свободного места")},
    {EFBIG, QT_TRANSLATE_NOOP("SafeWrite", "файл превышает допустимый размер")},
#ifdef EDQUOT
    {EDQUOT, QT_TRANSLATE_NOOP("SafeWrite", "превышена дисковая квота")},
#endif
    {EACCES, QT_TRANSLATE_NOOP("SafeWrite", "нет прав доступа")},
    {EPERM, QT_TRANSLATE_NOOP("SafeWrite", "операция не разрешена")},
    {EROFS, QT_TRANSLATE_NOOP("SafeWrite", "файловая система доступна только для чтения")},
    {EIO, QT_TRANSLATE_NOOP("SafeWrite", "ошибка ввода-вывода")},
    {ENOENT, QT_TRANSLATE_NOOP("SafeWrite", "нет такого файла или папки")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SafeWrite", "часть пути не является папкой")},
    {EISDIR, QT_TRANSLATE_NOOP("SafeWrite", "это папка")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SafeWrite", "слишком длинное имя файла")},
    {EMFILE, QT_TRANSLATE_NOOP("SafeWrite", "открыто слишком много файлов")},
};

void Fail(WriteOutcome &out, QSaveFile &file, const QString &reason) {
  out.ok = false;
  out.error = reason.isEmpty() ? Texts::tr("файл не удалось записать") : reason;
  file.cancelWriting();
}

// Forces the written bytes onto the disk, where the system can say so; some
// file systems report a lack of space only here.
// Qt words a write error only when not a byte was written: a write cut
// short by a full disk leaves its text empty. This file keeps the system's
// reason of the first write that failed.
class ReasonKeepingSaveFile : public QSaveFile {
 public:
  using QSaveFile::QSaveFile;
  int failure = 0;

 protected:
  qint64 writeData(const char *data, qint64 len) override {
    errno = 0;
    const qint64 n = QSaveFile::writeData(data, len);
    if (n != len && failure == 0) failure = errno;
    return n;
  }
};

// The reason of a failed write: the system's, where known, else the file's.
QString WriteFailureText(ReasonKeepingSaveFile &file) {
  if (file.failure == 0) {
    // A flush made behind our back (QImageWriter flushes a file itself)
    // fails without a reason; flushing the rest again meets the same wall
    // at once, and this time the system says why.
    errno = 0;
    if (!file.flush()) file.failure = errno;
  }
  return file.failure != 0 ? SystemErrorText(file.failure) : FileErrorText(file);
}

bool SyncToDisk(QSaveFile &file, int *code) {
  const int fd = file.handle();
  if (fd < 0) return true;
#if defined(Q_OS_UNIX)
  if (::fsync(fd) == 0) return true;
  // Devices and pipes cannot be synced; that is no failure of the data.
  if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return true;
  *code = errno;
  return false;
#elif defined(Q_OS_WIN)
  if (::_commit(fd) == 0) return true;
  *code = errno;
  return false;
#else
  return true;
#endif
}

}  // namespace

QString SystemErrorText(int code) {
  for (const KnownReason &r : kKnownReasons)
    if (r.code == code) return Texts::tr(r.text);
  return qt_error_string(code);
}

QString FileErrorText(const QFileDevice &file) {
  const QString text = file.errorString();
  // The file's text is the system's reason as Qt words it; give the known
  // ones in Russian.
  for (const KnownReason &r : kKnownReasons)
    if (text == qt_error_string(r.code)) return Texts::tr(r.text);
  return text;
}

WriteOutcome WriteFileSafely(const QString &path, const QByteArray &bytes) {
  return WriteFileSafely(path, [&bytes](QSaveFile &file, QString *) {
    return file.write(bytes) == bytes.size();
  });
}

WriteOutcome WriteFileSafely(const QString &path, const FileFiller &fill) {
  WriteOutcome out;
  ReasonKeepingSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    out.error = FileErrorText(file);
    return out;
  }
  QString reason;
  if (!fill(file, &reason)) {
    // A failed write of the file itself says more than the writer's text.
    if (file.failure != 0 || file.error() != QFileDevice::NoError) reason = WriteFailureText(file);
    Fail(out, file, reason);
    return out;
  }
  // A writer may not look at what each write returned; a write cut short
  // sets no error of the file.
  if (file.failure != 0 || file.error() != QFileDevice::NoError) {
    Fail(out, file, WriteFailureText(file));
    return out;
  }
  errno = 0;
  if (!file.flush()) {
    if (file.failure == 0) file.failure = errno;
    Fail(out, file, WriteFailureText(file));
    return out;
  }
  int code = 0;
  if (!SyncToDisk(file, &code)) {
    Fail(out, file, SystemErrorText(code));
    return out;
  }
  if (!file.commit()) {
    out.error = FileErrorText(file);
    if (out.error.isEmpty()) out.error = Texts::tr("файл не удалось записать");
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace base
