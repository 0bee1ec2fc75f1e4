#include "base/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace base {

FileLock::FileLock(const QString &path, int timeoutMs) : lockPath_(LockPathOf(path)) {
#if defined(Q_OS_UNIX)
  const QByteArray name = QFile::encodeName(lockPath_);
  const QDeadlineTimer deadline(timeoutMs);
  while (true) {
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // flock, not fcntl: its locks belong to the open file, so two catalogues
    // of one process exclude each other as two processes do.
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK && !deadline.hasExpired())
      QThread::msleep(2);
    if (rc != 0) {
      ::close(fd);
      return;
    }
    // The holder before us may have removed the file we opened; then the
    // lock guards nothing and is taken again on the path's present file.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      return;
    }
    ::close(fd);
    if (deadline.hasExpired()) return;
  }
#else
  Q_UNUSED(timeoutMs);
#endif
}

FileLock::~FileLock() {
#if defined(Q_OS_UNIX)
  if (fd_ < 0) return;
  // Removed while still held, so nobody takes a lock on a file that is
  // about to go.
  ::unlink(QFile::encodeName(lockPath_).constData());
  ::close(fd_);
#endif
}

}  // namespace base
