// The guard of the network tests: outside, the machine's own interfaces
// are seen and refused; inside a forked child's own network, only an "lo"
// that is up is let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LoopbackNetwork.h"

namespace {

// What the child found, as its exit status.
enum Outcome { kAllRight = 0, kNotPermitted = 77, kOtherInterfaces = 10, kGuardMissedOthers, kLoNotUp, kGuardMissedLoDown };

int InsideChild() {
  const immtest::LoopbackNetwork network = immtest::EnterLoopbackOnlyNetwork();
  if (!network.entered)
    return network.why.find("not permitted") != std::string::npos ? kNotPermitted : kOtherInterfaces;
  if (immtest::NetworkInterfaces() != std::vector<std::string>{"lo"}) return kGuardMissedOthers;
  std::string why;
  if (!immtest::OnlyLoopbackUp(&why)) return kLoNotUp;
  // With lo down again the guard refuses.
  const int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  ioctl(sock, SIOCGIFFLAGS, &request);
  request.ifr_flags = short(request.ifr_flags & ~IFF_UP);
  ioctl(sock, SIOCSIFFLAGS, &request);
  close(sock);
  return immtest::OnlyLoopbackUp(&why) ? kGuardMissedLoDown : kAllRight;
}

TEST(LoopbackNetworkTest, OutsideTheMachinesInterfacesAreRefusedByName) {
  const std::vector<std::string> names = immtest::NetworkInterfaces();
  ASSERT_FALSE(names.empty());
  const auto other = std::find_if(names.begin(), names.end(), [](const std::string &n) { return n != "lo"; });
  if (other == names.end()) GTEST_SKIP() << "this machine has no interface but lo";
  std::string why;
  EXPECT_FALSE(immtest::OnlyLoopbackUp(&why));
  EXPECT_NE(why.find(*other), std::string::npos) << why;
}

// In a forked child, which has a single thread as a user namespace needs.
TEST(LoopbackNetworkTest, InsideOnlyAnUpLoopbackIsLetThrough) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(InsideChild());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNotPermitted) GTEST_SKIP() << "a private network namespace is not permitted here";
  EXPECT_EQ(WEXITSTATUS(status), kAllRight);
}

}  // namespace
