/*
 * Opens the path without blocking, checks the type on the descriptor already held, and only then
 * hands that descriptor to the QFile. The path is looked at separately just to word a refusal, or,
 * off Unix, before a plain open. Both routes give the reason as translated text.
 */
#include "base/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "base/SafeWrite.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RegularFile)
};

}  // namespace

namespace base {

namespace {

#if defined(Q_OS_UNIX)
QString KindText(mode_t mode) {
  if (S_ISFIFO(mode)) return Texts::tr("это именованный канал, а не файл");
  if (S_ISDIR(mode)) return Texts::tr("это папка, а не файл");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Texts::tr("это устройство, а не файл");
  if (S_ISSOCK(mode)) return Texts::tr("это сокет, а не файл");
  return S_ISREG(mode) ? QString() : Texts::tr("это не обычный файл");
}
#endif

}  // namespace

QString NotRegularFileText(const QString &path) {
#if defined(Q_OS_UNIX)
  struct stat st {};
  // stat follows links, so a link is judged by its target. A failed stat, whatever its cause, also
  // gives an empty text, so empty alone does not prove that a file is there.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
  return KindText(st.st_mode);
#else
  const QFileInfo info(path);
  return !info.exists() || info.isFile() ? QString() : Texts::tr("это не обычный файл");
#endif
}

bool OpenRegularFile(QFile &file, QIODevice::OpenMode mode, QString *error) {
  auto fail = [error](const QString &why) {
    if (error) *error = why;
    return false;
  };
#if defined(Q_OS_UNIX)
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (mode & QIODevice::WriteOnly) {
    flags |= (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    // Nothing truncates here: an existing file keeps its bytes.
    flags |= O_CREAT;
    if (mode & QIODevice::Append) flags |= O_APPEND;
  } else {
    flags |= O_RDONLY;
  }
  const int fd = ::open(QFile::encodeName(file.fileName()).constData(), flags, 0666);
  if (fd < 0) {
    // Saved first, since the stat inside NotRegularFileText may overwrite errno.
    const int code = errno;
    // A fifo without a reader refuses a writer that will not wait.
    const QString kind = NotRegularFileText(file.fileName());
    return fail(kind.isEmpty() ? SystemErrorText(code) : kind);
  }
  struct stat st {};
  // Asked of the descriptor, not the path, so a file swapped in after the open cannot change the
  // answer.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    const QString kind = KindText(st.st_mode);
    return fail(kind.isEmpty() ? Texts::tr("это не обычный файл") : kind);
  }
  // A regular file never blocks; later reads and writes behave as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success the QFile owns the descriptor and closes it; on failure it is still ours to close.
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(FileErrorText(file));
  }
  return true;
#else
  const QString kind = NotRegularFileText(file.fileName());
  if (!kind.isEmpty()) return fail(kind);
  if (!file.open(mode)) return fail(FileErrorText(file));
  return true;
#endif
}

}  // namespace base
