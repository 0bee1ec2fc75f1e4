#pragma once
// A network of the test program's own that holds only the loopback
// interface, for tests of network transports: nothing they send, broadcasts
// included, can reach a real network.

#include <string>
#include <vector>

namespace immtest {

struct LoopbackNetwork {
  bool entered = false;
  std::string why;  // why not, when not entered
};

// Moves this process into a new network namespace (inside a user namespace
// of its own where that is what the system allows) and brings its loopback
// interface up. A user namespace can be made only while the process has a
// single thread: call this before main, from a namespace-scope initializer.
// `entered` only when the process then sees no interface but an "lo" that
// is up.
LoopbackNetwork EnterLoopbackOnlyNetwork();

// The names of the network interfaces this process sees.
std::vector<std::string> NetworkInterfaces();

// True when "lo" is the only interface and it is up; otherwise `why` says
// what else there is.
bool OnlyLoopbackUp(std::string *why);

}  // namespace immtest
