#include "acquire/scan/ScanDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "acquire/scan/SaneLibrary.h"

namespace {

// The numbers named in a folder of /proc/self (descriptors, threads), sorted.
std::vector<int> NumberedEntries(const char *folder) {
  std::vector<int> numbers;
  DIR *dir = opendir(folder);
  if (!dir) return numbers;
  while (const dirent *e = readdir(dir)) {
    char *end = nullptr;
    const long n = strtol(e->d_name, &end, 10);
    if (end != e->d_name && !*end) numbers.push_back(int(n));
  }
  closedir(dir);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The descriptors of this process that are read ends of pipes (the listing's
// own descriptor is a folder, so it drops out).
std::vector<int> PipeReadEnds() {
  std::vector<int> fds;
  for (int fd : NumberedEntries("/proc/self/fd")) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) fds.push_back(fd);
  }
  return fds;
}

std::vector<int> ThreadIds() { return NumberedEntries("/proc/self/task"); }

// True when thread `tid` is gone or waits in a plain blocking system call
// (a read or write of a pipe, a sleep, a poll), where ending it leaves no
// lock of the C library taken.
bool AtASafePlace(int tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", tid);
  FILE *f = std::fopen(path, "re");
  if (!f) return true;  // gone
  long nr = -2;
  const int got = std::fscanf(f, "%ld", &nr);
  std::fclose(f);
  if (got != 1) return false;  // "running"
  static const long kBlocking[] = {
      SYS_read, SYS_write, SYS_ppoll, SYS_pselect6, SYS_clock_nanosleep,
#ifdef SYS_poll
      SYS_poll,
#endif
#ifdef SYS_select
      SYS_select,
#endif
#ifdef SYS_nanosleep
      SYS_nanosleep,
#endif
  };
  return std::find(std::begin(kBlocking), std::end(kBlocking), nr) != std::end(kBlocking);
}

}  // namespace

std::unique_ptr<SaneDevice> SaneDevice::Open(SaneLibrary &lib, const QByteArray &name, SANE_Status *status) {
  SANE_Handle h = nullptr;
  const SANE_Status st = lib.open(name.constData(), &h);
  if (status) *status = st;
  if (st != SANE_STATUS_GOOD || !h) return nullptr;
  // Blocking reads: the scan runs on a thread of its own.
  lib.set_io_mode(h, SANE_FALSE);
  return std::unique_ptr<SaneDevice>(new SaneDevice(lib, h, name));
}

SaneDevice::~SaneDevice() {
  lib_.close(handle_);
  ReleasePipes();
}

const SANE_Option_Descriptor *SaneDevice::Descriptor(int index) {
  return lib_.get_option_descriptor(handle_, index);
}

SANE_Status SaneDevice::Control(int index, SANE_Action action, void *value, SANE_Int *info) {
  return lib_.control_option(handle_, index, action, value, info);
}

SANE_Status SaneDevice::Parameters(SANE_Parameters *params) { return lib_.get_parameters(handle_, params); }
// Many backends read the scanner on a thread of their own that writes into a
// pipe, and on a cancel they close the pipe and then end that thread with an
// asynchronous cancel. With the pipe closed, the thread's blocked write fails
// and it reports the failure through strerror(), that is inside gettext; ended
// there it leaves the C library's locale lock taken, and the program later
// blocks for good (in setlocale, freelocale, even at exit). Holding our own
// copy of the pipe's read end keeps the thread blocked in its write, a safe
// place to end it, until the backend has finished cancelling.
SANE_Status SaneDevice::Start() {
  const std::vector<int> before = PipeReadEnds();
  const std::vector<int> threadsBefore = ThreadIds();
  const SANE_Status st = lib_.start(handle_);
  std::vector<int> opened, started;
  for (int fd : PipeReadEnds())
    if (!std::binary_search(before.begin(), before.end(), fd)) opened.push_back(fd);
  for (int tid : ThreadIds())
    if (!std::binary_search(threadsBefore.begin(), threadsBefore.end(), tid)) started.push_back(tid);
  std::lock_guard<std::mutex> lock(pipesLock_);
  readers_ = started;
  for (int fd : opened) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) heldPipes_.push_back(copy);
  }
  return st;
}

void SaneDevice::ReleasePipes() {
  std::lock_guard<std::mutex> lock(pipesLock_);
  for (int fd : heldPipes_) ::close(fd);
  heldPipes_.clear();
}
SANE_Status SaneDevice::Read(SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) {
  return lib_.read(handle_, data, maxLength, length);
}
void SaneDevice::Cancel() {
  bool held;
  std::vector<int> readers;
  {
    std::lock_guard<std::mutex> lock(pipesLock_);
    held = !heldPipes_.empty();
    readers.swap(readers_);
  }
  // The backend may end its readers the moment we cancel, wherever they are;
  // one that has just started may be inside malloc. Give each a moment to
  // reach a blocking call (with the pipe held, its write blocks) or to end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (int tid : readers)
    while (!AtASafePlace(tid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!held) {
    lib_.cancel(handle_);
    return;
  }
  // A backend that waits for its reader to stop by itself on the closed pipe
  // would wait for ever while we hold it: let go after a while.
  std::mutex m;
  std::condition_variable cv;
  bool returned = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(2), [&] { return returned; })) ReleasePipes();
  });
  lib_.cancel(handle_);
  {
    std::lock_guard<std::mutex> lock(m);
    returned = true;
  }
  cv.notify_one();
  guard.join();
  // sane_cancel has ended the backend's reader by now.
  ReleasePipes();
}
