// The program's reader of the scanner helper's messages, fed a stream that a
// broken or hostile helper might send: every call of a device search, an
// open, the option model and a scan goes through it, and none may crash.
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "acquire/scan/ScanHelper.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanProtocol.h"
#include "acquire/scan/ScanRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quick = [] {
    ScanTimeouts t;
    t.list = t.open = t.start = t.read = t.cancel = t.call = 20;
    SetScanTimeouts(t);
    return true;
  }();
  (void)quick;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  // The whole "helper's" answer waits in the socket, then the channel ends.
  size_t at = 0;
  while (at < size) {
    const ssize_t w = write(sv[1], data + at, size - at);
    if (w <= 0) break;
    at += size_t(w);
  }
  shutdown(sv[1], SHUT_WR);
  // A ring as the program gives one, so that data in place is read too.
  static const int ring = [] {
    const int fd = memfd_create("ring", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, scanproto::RingSize) != 0) return -1;
    return fd;
  }();
  {
    auto helper = ScanHelper::Attach(sv[0], ring);
    QList<ScanDeviceInfo> devices;
    helper->ListDevices(devices);
    if (auto device = helper->Open("test:0")) {
      ScanOptionModel model(*device);
      for (const ScanOption &o : model.Options()) (void)model.Value(o);
      ScanRun run(*device);
      (void)run.Run();
    }
  }
  close(sv[1]);
  return 0;
}
