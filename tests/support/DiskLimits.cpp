#include "support/DiskLimits.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace immtest {

FileSizeLimit::FileSizeLimit(qint64 bytes) {
  rlimit now{};
  if (getrlimit(RLIMIT_FSIZE, &now) != 0) return;
  oldSoft_ = now.rlim_cur;
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lower = now;
  lower.rlim_cur = rlim_t(bytes);
  active_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  if (!active_) ADD_FAILURE() << "cannot limit the file size";
}

FileSizeLimit::~FileSizeLimit() {
  if (active_) {
    rlimit now{};
    getrlimit(RLIMIT_FSIZE, &now);
    now.rlim_cur = rlim_t(oldSoft_);
    setrlimit(RLIMIT_FSIZE, &now);
  }
  std::signal(SIGXFSZ, oldHandler_ ? oldHandler_ : SIG_DFL);
}

QByteArray runUnderFileSizeLimit(qint64 bytes, const std::function<QByteArray()> &work) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return {};
  }
  if (child == 0) {
    close(fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
    const QByteArray answer = work();
    qsizetype done = 0;
    while (done < answer.size()) {
      const ssize_t n = write(fds[1], answer.constData() + done, size_t(answer.size() - done));
      if (n <= 0) _exit(4);
      done += n;
    }
    _exit(0);
  }
  close(fds[1]);
  QByteArray answer;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) answer.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the child did not end normally (status " << status << ")";
    return {};
  }
  return answer;
}

SmallDisk::SmallDisk(qint64 bytes) {
  QByteArray templ = QDir::tempPath().toLocal8Bit() + "/imm-small-disk-XXXXXX";
  if (!mkdtemp(templ.data())) return;
  dir_ = templ;
  const QByteArray options = "size=" + QByteArray::number(bytes);
  if (mount("tmpfs", dir_.constData(), "tmpfs", 0, options.constData()) == 0)
    path_ = QString::fromLocal8Bit(dir_);
}

SmallDisk::~SmallDisk() {
  if (!path_.isEmpty()) umount2(dir_.constData(), MNT_DETACH);
  if (!dir_.isEmpty()) rmdir(dir_.constData());
}

void SmallDisk::fill(qint64 leave) {
  QFile f(path_ + "/filler");
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
  const QByteArray block(4096, 'x');
  QStorageInfo disk(path_);
  for (;;) {
    disk.refresh();
    const qint64 free = disk.bytesAvailable();
    if (free <= leave) break;
    const qint64 n = qMin<qint64>(block.size(), free - leave);
    if (f.write(block.constData(), n) != n) break;
  }
}

}  // namespace immtest
