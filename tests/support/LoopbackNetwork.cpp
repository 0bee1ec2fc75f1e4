/*
 * Gives the calling process a network namespace of its own with nothing in it but a raised lo.
 * Entry first counts threads, then unshares, maps the ids if a user namespace was needed, raises
 * lo, and last asks OnlyLoopbackUp, whose answer becomes `entered`. Each step that fails returns
 * early with its reason in `why`. Nothing here goes back to the old namespace, so the move lasts
 * as long as the process.
 */
#include "support/LoopbackNetwork.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace immtest {
namespace {

// The text goes out in one write, since the kernel takes an id map only as a single write; a short
// write counts as failure.
bool WriteFile(const char *path, const std::string &text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return ok;
}

int Threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The number starts after the 8 characters of "Threads:", and atoi skips the tab before it. The
  // -1 for no such line is refused by the caller as well, which accepts only 1.
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

// The flags of interface `name`, or -1.
int Flags(int sock, const char *name) {
  ifreq request{};
  std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  if (ioctl(sock, SIOCGIFFLAGS, &request) != 0) return -1;
  return request.ifr_flags;
}

}  // namespace

std::vector<std::string> NetworkInterfaces() {
  std::vector<std::string> names;
  // The array ends with an entry of index 0. When the call fails the list stays empty, which
  // OnlyLoopbackUp refuses.
  if (struct if_nameindex *all = if_nameindex()) {
    for (const struct if_nameindex *i = all; i->if_index != 0; ++i) names.emplace_back(i->if_name);
    if_freenameindex(all);
  }
  return names;
}

bool OnlyLoopbackUp(std::string *why) {
  const std::vector<std::string> names = NetworkInterfaces();
  std::string others;
  for (const std::string &n : names)
    if (n != "lo") others += (others.empty() ? "" : ", ") + n;
  if (!others.empty()) {
    if (why) *why = "network interfaces other than lo are present: " + others;
    return false;
  }
  const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int flags = sock >= 0 ? Flags(sock, "lo") : -1;
  if (sock >= 0) close(sock);
  // The test for -1 is needed besides IFF_UP: -1 has all bits set and would pass as up.
  if (names.empty() || flags < 0 || !(flags & IFF_UP)) {
    if (why) *why = "the loopback interface is not up";
    return false;
  }
  return true;
}

LoopbackNetwork EnterLoopbackOnlyNetwork() {
  LoopbackNetwork out;
  if (const int n = Threads(); n != 1) {
    out.why = "the process has " + std::to_string(n) + " threads; a namespace needs one";
    return out;
  }
  // Root may make the network namespace alone; anyone else (or root inside
  // a container) through a user namespace, where the same ids are mapped.
  if (unshare(CLONE_NEWNET) != 0) {
    // Read before the unshare: in a new user namespace without a map, getuid() and getgid() give
    // the overflow ids.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      out.why = std::string("a private network namespace is not permitted here (unshare: ") + std::strerror(errno) +
                ")";
      return out;
    }
    // An unprivileged process may write gid_map only after setgroups is denied. A map line is
    // inside id, outside id, count: "1000 1000 1" keeps user 1000 as 1000.
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      out.why = std::string("the ids of the user namespace cannot be mapped: ") + std::strerror(errno);
      return out;
    }
  }
  const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  const int flags = sock >= 0 ? Flags(sock, "lo") : -1;
  request.ifr_flags = short(flags | IFF_UP);
  const bool up = flags >= 0 && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  // Kept before close(), which may change errno.
  const int error = errno;
  if (sock >= 0) close(sock);
  if (!up) {
    out.why = std::string("the loopback interface cannot be brought up: ") + std::strerror(error);
    return out;
  }
  out.entered = OnlyLoopbackUp(&out.why);
  return out;
}

}  // namespace immtest
