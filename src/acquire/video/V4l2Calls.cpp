/*
 * Provides the call table for the running system, with plain forwards to the C library that ignore
 * the context pointer, and finds video nodes and serial numbers through /dev and sysfs. The
 * retrying ioctl works on whichever table it is given, so it serves a substitute device as well.
 */
#include "acquire/video/V4l2Calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

int RealOpen(void *, const char *path, int flags) { return ::open(path, flags); }
int RealClose(void *, int fd) { return ::close(fd); }
int RealIoctl(void *, int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
void *RealMmap(void *, void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return ::mmap(addr, length, prot, flags, fd, offset);
}
int RealMunmap(void *, void *addr, size_t length) { return ::munmap(addr, length); }
int RealPoll(void *, struct pollfd *fds, nfds_t nfds, int timeout) { return ::poll(fds, nfds, timeout); }

// Sorting by the parsed number puts video10 after video9; sorting the names as text would put it
// before video2.
std::vector<std::string> RealListNodes(void *) {
  std::vector<std::pair<long, std::string>> found;
  if (DIR *dir = ::opendir("/dev")) {
    while (dirent *e = ::readdir(dir)) {
      if (std::strncmp(e->d_name, "video", 5) != 0)
        continue;
      char *end = nullptr;
      const long n = std::strtol(e->d_name + 5, &end, 10);
      // Skips names with no digits after "video" or with something behind them, such as "video0x".
      if (end == e->d_name + 5 || *end != '\0')
        continue;
      found.emplace_back(n, std::string("/dev/") + e->d_name);
    }
    ::closedir(dir);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> nodes;
  for (auto &f : found)
    nodes.push_back(std::move(f.second));
  return nodes;
}

// A USB camera's node: /sys/class/video4linux/videoN/device is its USB
// interface, whose parent is the device with its "serial".
std::string RealSerialOf(void *, const char *path) {
  // Keeps the last part of the path: "/dev/video2" gives "video2", the name sysfs uses.
  const char *base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  const std::string link = std::string("/sys/class/video4linux/") + base + "/device";
  char resolved[PATH_MAX];
  // A node without such a sysfs entry ends here with an empty serial.
  if (!::realpath(link.c_str(), resolved))
    return {};
  const std::string file = std::string(resolved) + "/../serial";
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return {};
  char buf[128];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  // The length comes from read, so buf needs no terminating zero; a failed read gives an empty
  // serial.
  std::string serial(buf, n > 0 ? size_t(n) : 0);
  while (!serial.empty() && (serial.back() == '\n' || serial.back() == ' '))
    serial.pop_back();
  return serial;
}

// Filled by name, so a member added to V4l2Calls stays null here until it is assigned too.
const V4l2Calls kReal = [] {
  V4l2Calls c;
  c.open = RealOpen;
  c.close = RealClose;
  c.ioctl = RealIoctl;
  c.mmap = RealMmap;
  c.munmap = RealMunmap;
  c.poll = RealPoll;
  c.listNodes = RealListNodes;
  c.serialOf = RealSerialOf;
  return c;
}();

}  // namespace

const V4l2Calls &RealV4l2Calls() { return kReal; }

// Only EINTR is repeated. Any other failure returns at once with errno intact, which callers use
// to tell a missing request from a refused one.
int V4l2Ioctl(const V4l2Calls &calls, int fd, unsigned long request, void *arg) {
  int r;
  do
    r = calls.ioctl(calls.ctx, fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}
