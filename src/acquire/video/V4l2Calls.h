#pragma once
// The system calls through which the video layer reaches a Video4Linux2
// device. The real table calls the C library by the ordinary names, so that
// strace, ltrace and LD_PRELOAD interposers see them; the tests put an
// in-process fake device behind the same table. `ctx` is handed back to every
// call unchanged.

#include <poll.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct V4l2Calls {
  void *ctx = nullptr;
  int (*open)(void *ctx, const char *path, int flags) = nullptr;
  int (*close)(void *ctx, int fd) = nullptr;
  // Returns -1 and sets errno on failure, as ioctl(2) does.
  int (*ioctl)(void *ctx, int fd, unsigned long request, void *arg) = nullptr;
  void *(*mmap)(void *ctx, void *addr, size_t length, int prot, int flags, int fd, off_t offset) = nullptr;
  int (*munmap)(void *ctx, void *addr, size_t length) = nullptr;
  int (*poll)(void *ctx, struct pollfd *fds, nfds_t nfds, int timeout) = nullptr;
  // The video nodes to look at, in node order (/dev/video0, /dev/video1, ...,
  // /dev/video10 after /dev/video9).
  std::vector<std::string> (*listNodes)(void *ctx) = nullptr;
  // The serial number of the device behind a node where its bus gives one
  // (a USB camera's), else empty. May be left null.
  std::string (*serialOf)(void *ctx, const char *path) = nullptr;
};

// The table over the running system.
const V4l2Calls &RealV4l2Calls();

// ioctl through the table, repeated while it is interrupted by a signal.
int V4l2Ioctl(const V4l2Calls &calls, int fd, unsigned long request, void *arg);
