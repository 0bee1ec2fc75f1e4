#include "support/ScratchRoot.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace immtest {
namespace {

// The signal handler may use only what is safe there: a fixed buffer filled
// before, and plain system calls.
char g_root[PATH_MAX];
pid_t g_owner = 0;  // forked children inherit the handler; they must not remove their parent's folder

struct Dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Empties the folder open as `dir` (depth first), with system calls only.
// Removing entries while reading the folder may make the reading skip some:
// it goes over the folder again until a pass removes nothing.
void EmptyFolder(int dir, int depth) {
  if (depth > 64) return;
  bool removed = true;
  while (removed) {
    removed = false;
    if (lseek(dir, 0, SEEK_SET) != 0) return;
    alignas(8) char buf[4096];
    for (;;) {
      const long n = syscall(SYS_getdents64, dir, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto *e = reinterpret_cast<const Dirent64 *>(buf + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (unlinkat(dir, e->d_name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR && errno != EPERM) continue;
        const int sub = openat(dir, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        EmptyFolder(sub, depth + 1);
        close(sub);
        if (unlinkat(dir, e->d_name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
  }
}

void RemoveRoot() {
  if (g_root[0] == '\0' || getpid() != g_owner) return;
  const int dir = open(g_root, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    EmptyFolder(dir, 0);
    close(dir);
  }
  rmdir(g_root);
}

constexpr int kEndingSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP};

void OnEndingSignal(int sig) {
  const int saved = errno;
  RemoveRoot();
  // Then end as the signal would have: the runner still sees the crash.
  std::signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

// exit() from inside a case skips main's locals, this one among them.
void RemoveRootAtExit() { RemoveRoot(); }

}  // namespace

ScratchRoot::ScratchRoot(const QString &program) {
  hadTmpdir_ = qEnvironmentVariableIsSet("TMPDIR");
  oldTmpdir_ = qgetenv("TMPDIR");
  QByteArray templ = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') +
                                       QFileInfo(program).fileName() + QStringLiteral("-XXXXXX"));
  if (!mkdtemp(templ.data()) || size_t(templ.size()) >= sizeof g_root) return;
  // Open as the temporary folder is: a case may run a part as an ordinary
  // user (nobody), which has to reach, and may make, its folders here.
  if (chmod(templ.constData(), 01777) != 0) {
    rmdir(templ.constData());
    return;
  }
  path_ = templ;
  std::memcpy(g_root, path_.constData(), size_t(path_.size()) + 1);
  g_owner = getpid();
  for (int sig : kEndingSignals) {
    struct sigaction now {}, before{};
    sigaction(sig, nullptr, &before);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (before.sa_handler == SIG_IGN) continue;
    now.sa_handler = OnEndingSignal;
    sigemptyset(&now.sa_mask);
    sigaction(sig, &now, nullptr);
  }
  static const bool atExit = std::atexit(RemoveRootAtExit) == 0;
  Q_UNUSED(atExit);
  qputenv("TMPDIR", path_);
}

ScratchRoot::~ScratchRoot() {
  if (!isValid()) return;
  if (hadTmpdir_) qputenv("TMPDIR", oldTmpdir_);
  else qunsetenv("TMPDIR");
  QDir(path()).removeRecursively();
  for (int sig : kEndingSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (current.sa_handler == OnEndingSignal) std::signal(sig, SIG_DFL);
  }
  g_root[0] = '\0';
}

}  // namespace immtest
