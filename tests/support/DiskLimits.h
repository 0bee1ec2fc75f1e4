#pragma once
// Disks that run full, for tests of saving: a limit on the size of the files
// this process may write (works anywhere, no privileges), a run of a piece of
// work in a child process under such a limit, and a small RAM disk (only
// where the tests may mount one).

#include <QByteArray>
#include <QString>
#include <functional>

namespace immtest {

// While alive, a write that would take a file of this process past `bytes`
// fails with EFBIG (the signal that would end the process is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(qint64 bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
  unsigned long long oldSoft_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

// Runs `work` in a forked child under a file size limit of `bytes`, and gives
// what it returned. Fails the test (and gives an empty array) when the child
// does not end normally.
QByteArray runUnderFileSizeLimit(qint64 bytes, const std::function<QByteArray()> &work);

// A tmpfs of `bytes` mounted on a fresh folder; unmounted at the end. Not
// mounted (path() empty) where this process may not mount.
class SmallDisk {
 public:
  explicit SmallDisk(qint64 bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;
  QString path() const { return path_; }
  // Fills the free space up to `leave` bytes with a file named "filler".
  void fill(qint64 leave = 0);

 private:
  QString path_;
  QByteArray dir_;
};

}  // namespace immtest
