// immensur-scan: runs libsane and its backends for the program, in a process
// of their own, so that a backend that crashes or hangs costs the program a
// message and nothing else. Started by the program with the channel on fd 3:
//   immensur-scan <libsane> <parent pid, or 0>
// One thread reads the program's requests (and calls sane_cancel at once when
// one comes during a start or a read); the main thread makes the SANE calls
// in order and answers each request. When the program's end of the channel
// closes, the helper ends at once, wherever the backend is.

#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "acquire/scan/ScanProtocol.h"

namespace {

using namespace scanproto;

struct Sane {
  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) get_devices = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&::sane_control_option) control_option = nullptr;
  decltype(&::sane_get_parameters) get_parameters = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_cancel) cancel = nullptr;
  decltype(&::sane_set_io_mode) set_io_mode = nullptr;
  decltype(&::sane_strstatus) strstatus = nullptr;
};

bool LoadSane(const char *path, Sane &s, std::string &why) {
  void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char *e = dlerror();
    why = e ? e : "dlopen";
    return false;
  }
  auto resolve = [&](const char *name, auto &target) {
    if (!why.empty()) return;
    void *p = dlsym(h, name);
    if (!p)
      why = std::string("в библиотеке нет функции ") + name;
    else
      target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(p);
  };
  resolve("sane_init", s.init);
  resolve("sane_exit", s.exit);
  resolve("sane_get_devices", s.get_devices);
  resolve("sane_open", s.open);
  resolve("sane_close", s.close);
  resolve("sane_get_option_descriptor", s.get_option_descriptor);
  resolve("sane_control_option", s.control_option);
  resolve("sane_get_parameters", s.get_parameters);
  resolve("sane_start", s.start);
  resolve("sane_read", s.read);
  resolve("sane_cancel", s.cancel);
  resolve("sane_set_io_mode", s.set_io_mode);
  resolve("sane_strstatus", s.strstatus);
  if (!why.empty()) return false;
  SANE_Int version = 0;
  const SANE_Status st = s.init(&version, nullptr);
  if (st != SANE_STATUS_GOOD) {
    why = std::string("sane_init: ") + (s.strstatus(st) ? s.strstatus(st) : "?");
    return false;
  }
  return true;
}

int channel = ChannelFd;
std::mutex writeLock;

void SendAll(const void *p, size_t n) {
  const char *b = static_cast<const char *>(p);
  while (n > 0) {
    const ssize_t w = send(channel, b, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) _exit(0);  // the program is gone
    b += w;
    n -= size_t(w);
  }
}

void Send(const std::vector<uint8_t> &frame) {
  std::lock_guard<std::mutex> lock(writeLock);
  SendAll(frame.data(), frame.size());
}

// One Data frame straight from the read buffer.
void SendData(const uint8_t *p, size_t n) {
  uint8_t head[5];
  const uint32_t len = uint32_t(n + 1);
  for (int i = 0; i < 4; ++i) head[i] = uint8_t(len >> (8 * i));
  head[4] = Data;
  std::lock_guard<std::mutex> lock(writeLock);
  SendAll(head, sizeof head);
  SendAll(p, n);
}

bool RecvAll(void *p, size_t n) {
  char *b = static_cast<char *>(p);
  while (n > 0) {
    const ssize_t r = recv(channel, b, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    b += r;
    n -= size_t(r);
  }
  return true;
}

struct Request {
  uint8_t type = 0;
  std::vector<uint8_t> body;
};

Sane sane;
SANE_Handle handle = nullptr;

// Requests for the main thread, and whether it is inside a call that a
// cancel should interrupt.
std::mutex queueLock;
std::condition_variable queueReady;
std::deque<Request> queue;
std::mutex busyLock;
bool busy = false;

// The ring shared with the program, when it gave one: what the reads have
// put there and what the program has taken back out.
uint8_t *ring = nullptr;
std::mutex ringLock;
std::condition_variable ringSpace;
uint64_t ringProduced = 0, ringConsumed = 0;

void SetBusy(bool b) {
  std::lock_guard<std::mutex> lock(busyLock);
  busy = b;
}

void ReadRequests() {
  for (;;) {
    uint8_t head[5];
    if (!RecvAll(head, sizeof head)) _exit(0);
    const uint32_t len = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (len < 1 || len > MaxFrame) _exit(3);  // not our program
    Request r;
    r.type = head[4];
    r.body.resize(len - 1);
    if (!r.body.empty() && !RecvAll(r.body.data(), r.body.size())) _exit(0);
    if (r.type == ReqCancel) {
      std::lock_guard<std::mutex> lock(busyLock);
      if (busy && handle) sane.cancel(handle);
    }
    if (r.type == ReqAck || r.type == ReqRead) {
      // Space given back is seen at once, also while the main thread waits.
      Reader body(r.body.data(), r.body.size());
      const uint32_t n = r.type == ReqAck ? body.U32() : 0;
      {
        std::lock_guard<std::mutex> lock(ringLock);
        if (r.type == ReqRead)
          ringConsumed = 0;
        else
          ringConsumed = std::min<uint64_t>(ringConsumed + n, ringProduced);
      }
      ringSpace.notify_one();
      if (r.type == ReqAck) continue;
    }
    {
      std::lock_guard<std::mutex> lock(queueLock);
      queue.push_back(std::move(r));
    }
    queueReady.notify_one();
  }
}

std::string Str(const char *s) { return s ? std::string(s, strnlen(s, MaxText)) : std::string(); }

void Describe(int index) {
  const SANE_Option_Descriptor *d = handle ? sane.get_option_descriptor(handle, index) : nullptr;
  if (!d) {
    Send(EncodeDescriptor(nullptr));
    return;
  }
  DescriptorData out;
  out.name = Str(d->name);
  out.title = Str(d->title);
  out.desc = Str(d->desc);
  std::memcpy(&out.type, &d->type, sizeof out.type);
  std::memcpy(&out.unit, &d->unit, sizeof out.unit);
  out.size = d->size;
  out.cap = d->cap;
  std::memcpy(&out.constraintType, &d->constraint_type, sizeof out.constraintType);
  if (out.constraintType == SANE_CONSTRAINT_RANGE && d->constraint.range) {
    out.constraintData = 1;
    out.range[0] = d->constraint.range->min;
    out.range[1] = d->constraint.range->max;
    out.range[2] = d->constraint.range->quant;
  } else if (out.constraintType == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
    out.constraintData = 2;
    const SANE_Word n = d->constraint.word_list[0];
    for (SANE_Word i = 1; i <= n && i <= SANE_Word(MaxListItems); ++i) out.words.push_back(d->constraint.word_list[i]);
  } else if (out.constraintType == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
    out.constraintData = 3;
    for (uint32_t i = 0; i < MaxListItems && d->constraint.string_list[i]; ++i)
      out.strings.push_back(Str(d->constraint.string_list[i]));
  }
  Send(EncodeDescriptor(&out));
}

void Control(const std::vector<uint8_t> &body) {
  Reader r(body.data(), body.size());
  const int32_t index = r.I32(), action = r.I32();
  std::vector<uint8_t> value = r.Bytes(MaxValue);
  ControlReply reply;
  reply.status = SANE_STATUS_INVAL;
  const SANE_Option_Descriptor *d = r.Ok() && handle ? sane.get_option_descriptor(handle, index) : nullptr;
  if (d) {
    const size_t size = size_t(std::min<SANE_Int>(std::max<SANE_Int>(d->size, 0), SANE_Int(MaxValue)));
    // Room for the whole value and a terminator, whatever the program sent.
    std::vector<uint8_t> buf(std::max(size, value.size()) + 8, 0);
    std::memcpy(buf.data(), value.data(), value.size());
    SANE_Int info = 0;
    const bool noValue = action == SANE_ACTION_SET_AUTO || (action == SANE_ACTION_SET_VALUE && value.empty());
    reply.status = sane.control_option(handle, index, SANE_Action(action), noValue ? nullptr : buf.data(), &info);
    reply.info = info;
    reply.value.assign(buf.begin(), buf.begin() + ptrdiff_t(size));
  }
  Send(EncodeControlled(reply));
}

// While the backend keeps up, the reads' bytes go out in runs of up to
// FlushBytes, or whatever came within FlushMs: one message and one wake-up of
// the program per run, not per sane_read (which backends end at their pipe's
// 64 KB). A short read means the data comes slowly: it goes out at once, so
// that progress and a cancel see each piece as it comes. Runs of a quarter
// of 1 MiB in a ring of 2 MiB keep the bytes in the processor's cache between
// the helper's write and the program's read.
constexpr size_t FlushBytes = 256u << 10;
constexpr size_t ShortRead = 16u << 10;
constexpr auto FlushMs = std::chrono::milliseconds(20);

void StreamIntoRing() {
  SetBusy(true);
  SANE_Status st = SANE_STATUS_INVAL;
  {
    std::lock_guard<std::mutex> lock(ringLock);
    ringProduced = 0;
  }
  size_t runAt = 0, runLen = 0;
  auto runSince = std::chrono::steady_clock::now();
  auto flush = [&] {
    if (runLen == 0) return;
    Writer w(DataAt);
    Send(w.I32(int32_t(runAt)).I32(int32_t(runLen)).Frame());
    runLen = 0;
  };
  while (handle) {
    size_t at, room;
    {
      std::unique_lock<std::mutex> lock(ringLock);
      if (ringProduced - ringConsumed >= RingSize) {
        lock.unlock();
        flush();  // the program gives space back only for what it was told of
        lock.lock();
      }
      ringSpace.wait(lock, [] { return ringProduced - ringConsumed < RingSize; });
      at = size_t(ringProduced % RingSize);
      room = std::min<size_t>(RingSize - at, RingSize - size_t(ringProduced - ringConsumed));
    }
    if (runLen > 0 && runAt + runLen != at) flush();  // the ring wrapped round
    SANE_Int len = 0;
    st = sane.read(handle, ring + at, SANE_Int(std::min<size_t>(room, BlockSize)), &len);
    if (st != SANE_STATUS_GOOD) break;
    if (len <= 0) continue;
    len = SANE_Int(std::min<size_t>(size_t(len), room));
    {
      std::lock_guard<std::mutex> lock(ringLock);
      ringProduced += uint64_t(len);
    }
    if (runLen == 0) {
      runAt = at;
      runSince = std::chrono::steady_clock::now();
    }
    runLen += size_t(len);
    if (runLen >= FlushBytes || size_t(len) < ShortRead || std::chrono::steady_clock::now() - runSince >= FlushMs)
      flush();
  }
  flush();
  SetBusy(false);
  Send(EncodeStatus(ReadEnd, st));
}

void StreamFrame() {
  if (ring) return StreamIntoRing();
  static std::vector<uint8_t> block(BlockSize);
  SetBusy(true);
  SANE_Status st = SANE_STATUS_INVAL;
  while (handle) {
    SANE_Int len = 0;
    st = sane.read(handle, block.data(), SANE_Int(block.size()), &len);
    if (st != SANE_STATUS_GOOD) break;
    if (len > 0) SendData(block.data(), size_t(std::min<SANE_Int>(len, SANE_Int(block.size()))));
  }
  SetBusy(false);
  Send(EncodeStatus(ReadEnd, st));
}

// Most backends hand their data from a reader thread or process of their own
// through a pipe, which holds 64 KiB: the reader and sane_read then take turns
// every 64 KiB, and on a busy machine each turn waits for a processor. The
// pipes a backend holds once it has started (every pipe here but ours) are
// widened to a megabyte, or what the system lets a user have, so the turns
// come sixteen times less often. Nothing of the data changes; a backend that
// reads its own pipe only buffers more.
void WidenBackendPipes() {
  static const int target = [] {
    int max = 1 << 20;
    if (FILE *f = std::fopen("/proc/sys/fs/pipe-max-size", "re")) {
      if (std::fscanf(f, "%d", &max) != 1) max = 1 << 20;
      std::fclose(f);
    }
    return std::min(max, 1 << 20);
  }();
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (const dirent *e = readdir(dir)) {
    char *end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end || fd <= RingFd || fd == dirfd(dir)) continue;
    struct stat st {};
    if (fstat(int(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
    const int now = fcntl(int(fd), F_GETPIPE_SZ);
    if (now > 0 && now < target) fcntl(int(fd), F_SETPIPE_SZ, target);
  }
  closedir(dir);
}

void CloseHandle() {
  if (handle) sane.close(handle);
  handle = nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  struct stat st;
  if (fstat(RingFd, &st) == 0 && uint64_t(st.st_size) >= RingSize) {
    void *p = mmap(nullptr, RingSize, PROT_READ | PROT_WRITE, MAP_SHARED, RingFd, 0);
    if (p != MAP_FAILED) ring = static_cast<uint8_t *>(p);
  }
  const long parent = std::strtol(argv[2], nullptr, 10);
  if (parent > 0) {
    // Also a program killed outright takes its helper with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(parent)) return 0;
  }
  signal(SIGPIPE, SIG_IGN);
  // Reading from the start: a program that goes away while a backend loads
  // ends the helper too.
  std::thread(ReadRequests).detach();
  std::string why;
  const bool loaded = LoadSane(argv[1], sane, why);
  Send(EncodeHello(loaded, why));
  if (!loaded) _exit(0);
  for (;;) {
    Request r;
    {
      std::unique_lock<std::mutex> lock(queueLock);
      queueReady.wait(lock, [] { return !queue.empty(); });
      r = std::move(queue.front());
      queue.pop_front();
    }
    Reader body(r.body.data(), r.body.size());
    switch (r.type) {
    case ReqList: {
      const SANE_Device **list = nullptr;
      const SANE_Status st = sane.get_devices(&list, SANE_FALSE);
      std::vector<DeviceEntry> devices;
      for (size_t i = 0; st == SANE_STATUS_GOOD && list && list[i] && i < MaxListItems; ++i)
        devices.push_back({Str(list[i]->name), Str(list[i]->vendor), Str(list[i]->model), Str(list[i]->type)});
      Send(EncodeDevices(st, devices));
      break;
    }
    case ReqOpen: {
      const std::string name = body.Text();
      CloseHandle();
      SANE_Handle h = nullptr;
      SANE_Status st = body.Ok() ? sane.open(name.c_str(), &h) : SANE_STATUS_INVAL;
      if (st == SANE_STATUS_GOOD && !h) st = SANE_STATUS_INVAL;
      if (st == SANE_STATUS_GOOD) {
        sane.set_io_mode(h, SANE_FALSE);  // blocking reads
        handle = h;
      }
      Send(EncodeOpened(st, Str(sane.strstatus(st))));
      break;
    }
    case ReqDescriptor: Describe(body.I32()); break;
    case ReqControl: Control(r.body); break;
    case ReqParameters: {
      SANE_Parameters p{};
      ParametersData d;
      d.status = handle ? sane.get_parameters(handle, &p) : SANE_STATUS_INVAL;
      std::memcpy(&d.format, &p.format, sizeof d.format);
      d.lastFrame = p.last_frame;
      d.bytesPerLine = p.bytes_per_line;
      d.pixelsPerLine = p.pixels_per_line;
      d.lines = p.lines;
      d.depth = p.depth;
      Send(EncodeParameters(d));
      break;
    }
    case ReqStart: {
      SetBusy(true);
      const SANE_Status st = handle ? sane.start(handle) : SANE_STATUS_INVAL;
      SetBusy(false);
      if (st == SANE_STATUS_GOOD) WidenBackendPipes();
      Send(EncodeStatus(Started, st));
      break;
    }
    case ReqRead: StreamFrame(); break;
    case ReqCancel:
      if (handle) sane.cancel(handle);
      Send(Writer(Cancelled).Frame());
      break;
    case ReqClose:
      CloseHandle();
      sane.exit();
      Send(Writer(Closed).Frame());
      _exit(0);
    default: _exit(3);
    }
  }
}
