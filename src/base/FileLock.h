#pragma once
// An advisory lock between copies of the program that share a file: taken on
// a lock file beside it, so that a check of the file and the write that
// follows are one step for every other copy. The lock file is removed again
// when the lock is let go; a copy that waited on a lock file removed
// meanwhile takes the lock afresh on the new one.

#include <QString>

namespace base {

class FileLock {
 public:
  // Waits until the lock beside `path` (path + ".lock") is held, at most
  // `timeoutMs` milliseconds; locked() says whether it was had. Where the
  // folder cannot hold a lock file (read-only, gone), nothing is locked and
  // nothing waits: the write itself then fails with its own reason.
  explicit FileLock(const QString &path, int timeoutMs = 10000);
  ~FileLock();
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

  bool locked() const { return fd_ >= 0; }
  static QString LockPathOf(const QString &path) { return path + QStringLiteral(".lock"); }

 private:
  QString lockPath_;
  int fd_ = -1;
};

}  // namespace base
