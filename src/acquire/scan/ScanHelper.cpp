#include "acquire/scan/ScanHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "acquire/scan/ScanProtocol.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanHelper)
};

}  // namespace

extern char **environ;

using namespace scanproto;

namespace {

qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::mutex timeoutsLock;
std::optional<ScanTimeouts> timeoutsSet;

QString SignalName(int sig) {
  const char *abbrev = sigabbrev_np(sig);
  return abbrev ? QStringLiteral("SIG") + QLatin1String(abbrev) : QString::number(sig);
}

QString Text(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A status from the helper, as a value SANE names: any other number (which
// no enum variable may hold) counts as an invalid answer.
SANE_Status StatusFrom(int32_t v) {
  return v >= SANE_STATUS_GOOD && v <= SANE_STATUS_ACCESS_DENIED ? SANE_Status(v) : SANE_STATUS_INVAL;
}

// What each wait is for, in the time-out message.
QString Waited(const char *what) { return Texts::tr(what); }

// A program with windows waits for the helper on its GUI thread only inside
// its event loop. A plain program (a benchmark, a tool) just blocks.
// The helpers whose wait on this thread runs the event loop now, innermost
// last: a timer or queued call in that loop must not talk to the same helper,
// whose channel holds the answer the wait is for.
thread_local std::vector<const ScanHelper *> waitingHere;

bool OnGuiThread() {
  QCoreApplication *app = QCoreApplication::instance();
  return app && qobject_cast<QGuiApplication *>(app) && QThread::currentThread() == app->thread();
}

// An answer that comes this soon is waited for plainly: running the event
// loop for it would cost more than it saves.
constexpr int kGraceMs = 2;
// A wait this long shows the busy notice.
constexpr int kNoticeAfterMs = 300;

std::mutex noticeLock;
std::function<std::unique_ptr<QObject>(const QString &)> busyNotice;
std::atomic<int> guiWaits{0};

}  // namespace

ScanTimeouts ScanTimeouts::Current() {
  {
    std::lock_guard<std::mutex> lock(timeoutsLock);
    if (timeoutsSet) return *timeoutsSet;
  }
  ScanTimeouts t;
  const QByteArray env = qgetenv("IMMENSUR_SCAN_TIMEOUTS");
  for (const QByteArray &item : env.split(',')) {
    const QByteArray key = item.left(item.indexOf('=')).trimmed();
    bool ok = false;
    const int ms = item.mid(item.indexOf('=') + 1).trimmed().toInt(&ok);
    if (!ok || ms <= 0 || !item.contains('=')) continue;
    if (key == "list") t.list = ms;
    else if (key == "open") t.open = ms;
    else if (key == "start") t.start = ms;
    else if (key == "read") t.read = ms;
    else if (key == "cancel") t.cancel = ms;
    else if (key == "call") t.call = ms;
  }
  return t;
}

void SetScanTimeouts(const ScanTimeouts &t) {
  std::lock_guard<std::mutex> lock(timeoutsLock);
  timeoutsSet = t;
}

void SetScanBusyNotice(std::function<std::unique_ptr<QObject>(const QString &what)> make) {
  std::lock_guard<std::mutex> lock(noticeLock);
  busyNotice = std::move(make);
}

int ScanHelper::GuiWaitsPending() { return guiWaits.load(); }

bool ScanHelper::InOwnWait() const {
  return std::find(waitingHere.begin(), waitingHere.end(), this) != waitingHere.end();
}

QString ScanHelper::Program() {
  const QString env = qEnvironmentVariable("IMMENSUR_SCAN_HELPER");
  if (!env.isEmpty()) return env;
  // An installation anywhere: <prefix>/bin/ImMensur beside <prefix>/libexec.
  if (QCoreApplication::instance()) {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../libexec/immensur-scan"));
    if (QFileInfo(beside).isExecutable()) return QDir::cleanPath(beside);
  }
  return QStringLiteral(IMM_SCAN_HELPER_INSTALLED);
}

std::unique_ptr<ScanHelper> ScanHelper::Attach(int fd, int ringFd) {
  std::unique_ptr<ScanHelper> h(new ScanHelper);
  h->fd_ = fd;
  struct stat st;
  if (ringFd >= 0 && fstat(ringFd, &st) == 0 && st.st_size >= off_t(RingSize)) {
    void *p = mmap(nullptr, RingSize, PROT_READ, MAP_SHARED, ringFd, 0);
    if (p != MAP_FAILED) h->ring_ = static_cast<const uint8_t *>(p);
  }
  return h;
}

std::unique_ptr<ScanHelper> ScanHelper::Start(const QString &program, const QString &libraryPath, StartResult *result,
                                              QString *why) {
  auto fail = [&](StartResult r, const QString &text) {
    if (result) *result = r;
    if (why) *why = text;
    return std::unique_ptr<ScanHelper>();
  };
  const QByteArray prog = QFile::encodeName(program);
  if (prog.isEmpty() || access(prog.constData(), X_OK) != 0)
    return fail(StartResult::NoProgram, Texts::tr("Не найдена программа для работы со сканером «%1».").arg(program));
  // A library named by a path that holds no file is not worth a process.
  if (libraryPath.contains(QLatin1Char('/')) && !QFileInfo::exists(libraryPath))
    return fail(StartResult::NoLibrary, Texts::tr("нет файла %1").arg(libraryPath));
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    return fail(StartResult::Failed, QString::fromLocal8Bit(strerror(errno)));
  // Both descriptors above the numbers they take in the helper, so that
  // neither dup2 there overwrites the other.
  auto lift = [](int &fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    fd = high;
  };
  lift(sv[1]);
  // The shared ring: sized and sealed here, so the helper can neither shrink
  // it under the program's reads nor grow it.
  int ringFd = memfd_create("immensur-scan-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  const uint8_t *ring = nullptr;
  if (ringFd >= 0) {
    lift(ringFd);
    void *p = MAP_FAILED;
    if (ftruncate(ringFd, RingSize) == 0 &&
        fcntl(ringFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
      p = mmap(nullptr, RingSize, PROT_READ, MAP_SHARED, ringFd, 0);
    if (p != MAP_FAILED) {
      ring = static_cast<const uint8_t *>(p);
    } else {
      ::close(ringFd);
      ringFd = -1;
    }
  }
  const QByteArray lib = QFile::encodeName(libraryPath);
  // The helper dies with the program when the thread that starts it is the
  // program's main thread: the death signal follows the starting thread.
  const QByteArray parent = QByteArray::number(gettid() == getpid() ? qint64(getpid()) : 0);
  char *argv[] = {const_cast<char *>(prog.constData()), const_cast<char *>(lib.constData()),
                  const_cast<char *>(parent.constData()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], ChannelFd);
  if (ringFd >= 0) posix_spawn_file_actions_adddup2(&actions, ringFd, RingFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, RingFd + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // A group of its own: a backend's reader processes are stopped with it.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, prog.constData(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  if (ringFd >= 0) ::close(ringFd);  // the mapping stays
  if (err != 0) {
    if (ring) munmap(const_cast<uint8_t *>(ring), RingSize);
    ::close(sv[0]);
    return fail(StartResult::NoProgram, Texts::tr("Не удалось запустить программу для работы со сканером «%1»: %2")
                                            .arg(program, QString::fromLocal8Bit(strerror(err))));
  }
  std::unique_ptr<ScanHelper> h(new ScanHelper);
  h->fd_ = sv[0];
  h->pid_ = pid;
  h->ring_ = ring;
  h->pidfd_ = int(syscall(SYS_pidfd_open, pid, 0));
  if (h->pidfd_ >= 0) fcntl(h->pidfd_, F_SETFD, FD_CLOEXEC);
  Frame hello;
  if (!h->Expect(Hello, hello, h->timeouts.call, QT_TRANSLATE_NOOP("ScanHelper", "запуск"))) return fail(StartResult::Failed, h->Fault());
  std::string reason;
  const std::optional<bool> loaded =
      DecodeHello(reinterpret_cast<const uint8_t *>(hello.body.constData()), size_t(hello.body.size()), &reason);
  if (!loaded) {
    h->Fail(Texts::tr("Драйвер сканера прислал непонятное сообщение; он остановлен."));
    return fail(StartResult::Failed, h->Fault());
  }
  if (!*loaded) return fail(StartResult::NoLibrary, Text(reason));
  if (result) *result = StartResult::Started;
  return h;
}

void ScanHelper::Close() {
  if (InOwnWait()) {
    // The wait below gives up at once; the channel is closed after it.
    Abort();
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(callLock_);
  if (closed_) return;
  closed_ = true;
  if (pid_ > 0 && !failed_) {
    Frame closed;
    if (Send(Writer(ReqClose).Frame())) Expect(Closed, closed, timeouts.cancel, QT_TRANSLATE_NOOP("ScanHelper", "завершение"));
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Reap(timeouts.cancel);
}

ScanHelper::~ScanHelper() {
  Close();
  if (pidfd_ >= 0) ::close(pidfd_);
  if (ring_) munmap(const_cast<uint8_t *>(ring_), RingSize);
}

QString ScanHelper::Fault() const {
  std::lock_guard<std::mutex> lock(faultLock_);
  return fault_;
}

void ScanHelper::Fail(const QString &why) {
  {
    std::lock_guard<std::mutex> lock(faultLock_);
    if (fault_.isEmpty() && !aborted_) fault_ = why;
  }
  failed_ = true;
  Stop(false);
}

void ScanHelper::Abort() {
  aborted_ = true;
  failed_ = true;
  std::lock_guard<std::mutex> lock(reapLock_);
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  if (pid_ <= 0 && fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

void ScanHelper::Stop(bool) {
  {
    std::lock_guard<std::mutex> lock(reapLock_);
    if (pid_ > 0 && !reaped_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
    }
  }
  Reap(-1);
}

void ScanHelper::Reap(int waitMs) {
  std::lock_guard<std::mutex> lock(reapLock_);
  if (pid_ <= 0 || reaped_) return;
  int status = 0;
  pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got == 0 && waitMs != 0) {
    if (waitMs > 0 && pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      while (poll(&p, 1, waitMs) < 0 && errno == EINTR) {
      }
    }
    got = waitpid(pid_, &status, WNOHANG);
    if (got == 0) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      while ((got = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
      }
    }
  }
  reaped_ = true;
  if (got == pid_) {
    // The helper ended by itself: the reason goes into the fault, unless a
    // time-out or a stop of ours came first.
    QString why;
    if (WIFSIGNALED(status))
      why = Texts::tr("Драйвер сканера завершился аварийно: сигнал %1 (%2).")
                .arg(SignalName(WTERMSIG(status)))
                .arg(WTERMSIG(status));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      why = Texts::tr("Драйвер сканера завершился аварийно: код выхода %1.").arg(WEXITSTATUS(status));
    if (!why.isEmpty()) {
      std::lock_guard<std::mutex> f(faultLock_);
      if (fault_.isEmpty() && !aborted_) fault_ = why;
    }
  }
}

bool ScanHelper::Send(const std::vector<uint8_t> &frame) {
  if (failed_ || fd_ < 0) return false;
  std::lock_guard<std::mutex> lock(writeLock_);
  const uint8_t *p = frame.data();
  size_t n = frame.size();
  while (n > 0) {
    const ssize_t w = send(fd_, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      Reap(1000);
      Fail(Texts::tr("Драйвер сканера завершился аварийно."));
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool ScanHelper::WaitReadable(int ms, const char *what) {
  const qint64 begun = NowMs(), deadline = begun + ms;
  const bool gui = OnGuiThread();
  std::unique_ptr<QObject> notice;
  for (;;) {
    if (failed_) return false;
    const qint64 now = NowMs();
    qint64 until = deadline;
    const qint64 sent = cancelSentMs_;
    const bool byCancel = sent >= 0 && sent + timeouts.cancel < until;
    if (byCancel) until = sent + timeouts.cancel;
    if (now >= until) {
      notice.reset();
      const int secs = qMax(1, ((byCancel ? timeouts.cancel : ms) + 999) / 1000);
      Fail(byCancel ? Texts::tr("Сканер не остановился за %1 с после отмены; драйвер сканера остановлен.").arg(secs)
                    : Texts::tr("Сканер не ответил за %1 с (%2); драйвер сканера остановлен.")
                          .arg(secs)
                          .arg(Waited(what)));
      return false;
    }
    // Short slices: an Abort or a cancel from another thread is seen soon.
    qint64 slice = qMin<qint64>(until - now, 50);
    const bool inLoop = gui && now - begun >= kGraceMs;
    if (gui) slice = inLoop ? 0 : qMin<qint64>(slice, kGraceMs);
    pollfd p[2] = {{fd_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    const int r = poll(p, pidfd_ >= 0 ? 2 : 1, int(slice));
    if (r < 0 && errno != EINTR) {
      Fail(QString::fromLocal8Bit(strerror(errno)));
      return false;
    }
    if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) return true;
    if (r > 0 && pidfd_ >= 0 && (p[1].revents & POLLIN)) {
      // Ended, while a process it started may still hold the channel.
      notice.reset();
      Reap(0);
      Fail(Texts::tr("Драйвер сканера завершился аварийно."));
      return false;
    }
    if (!inLoop) continue;
    // The GUI thread waits in its event loop: windows paint and timers run;
    // the user's input waits until the answer (or the time-out) comes.
    if (!notice && now - begun >= kNoticeAfterMs) {
      std::lock_guard<std::mutex> lock(noticeLock);
      if (busyNotice) notice = busyNotice(Waited(what));
    }
    QEventLoop loop;
    QSocketNotifier channel(qintptr(fd_), QSocketNotifier::Read);
    QObject::connect(&channel, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    std::optional<QSocketNotifier> ended;
    if (pidfd_ >= 0) {
      ended.emplace(qintptr(pidfd_), QSocketNotifier::Read);
      QObject::connect(&*ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    }
    QTimer slices;
    slices.setSingleShot(true);
    QObject::connect(&slices, &QTimer::timeout, &loop, &QEventLoop::quit);
    slices.start(int(std::clamp<qint64>(until - now, 1, 50)));
    ++guiWaits;
    waitingHere.push_back(this);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waitingHere.pop_back();
    --guiWaits;
  }
}

bool ScanHelper::RecvExact(void *p, size_t n, int ms, const char *what) {
  char *b = static_cast<char *>(p);
  while (n > 0) {
    if (!WaitReadable(ms, what)) return false;
    const ssize_t r = recv(fd_, b, n, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) {
      // The channel closed: the helper has ended or is about to.
      Reap(1000);
      Fail(Texts::tr("Драйвер сканера завершился аварийно."));
      return false;
    }
    b += r;
    n -= size_t(r);
  }
  return true;
}

bool ScanHelper::ReadHeader(uint32_t *len, uint8_t *type, int ms, const char *what) {
  uint8_t head[5];
  if (!RecvExact(head, sizeof head, ms, what)) return false;
  *len = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
  *type = head[4];
  if (*len < 1 || *len > MaxFrame) {
    Fail(Texts::tr("Драйвер сканера прислал непонятное сообщение; он остановлен."));
    return false;
  }
  return true;
}

void ScanHelper::CancelAnswered() {
  // The cancel's deadline holds until every cancel sent has its answer.
  if (--cancelsPending_ <= 0) {
    cancelsPending_ = 0;
    cancelSentMs_ = -1;
  }
}

bool ScanHelper::Expect(uint8_t type, Frame &out, int ms, const char *what) {
  for (;;) {
    uint32_t len = 0;
    uint8_t t = 0;
    if (!ReadHeader(&len, &t, ms, what)) return false;
    if (t == Cancelled && len == 1) {
      CancelAnswered();
      continue;
    }
    if (t != type) {
      Fail(Texts::tr("Драйвер сканера прислал непонятное сообщение; он остановлен."));
      return false;
    }
    out.type = t;
    out.body.resize(qsizetype(len - 1));
    return len == 1 || RecvExact(out.body.data(), size_t(out.body.size()), ms, what);
  }
}

bool ScanHelper::ListDevices(QList<ScanDeviceInfo> &devices) {
  devices.clear();
  if (InOwnWait()) return false;
  std::lock_guard<std::recursive_mutex> lock(callLock_);
  Frame f;
  if (!Send(Writer(ReqList).Frame()) || !Expect(Devices, f, timeouts.list, QT_TRANSLATE_NOOP("ScanHelper", "поиск сканеров"))) return false;
  int32_t status = 0;
  const auto list = DecodeDevices(reinterpret_cast<const uint8_t *>(f.body.constData()), size_t(f.body.size()), &status);
  if (!list) {
    Fail(Texts::tr("Драйвер сканера прислал непонятное сообщение; он остановлен."));
    return false;
  }
  if (status != SANE_STATUS_GOOD) return false;
  for (const DeviceEntry &d : *list) {
    if (d.name.empty()) continue;  // cannot be opened by name
    devices.append({QByteArray::fromStdString(d.name), Text(d.vendor), Text(d.model), Text(d.type)});
  }
  return true;
}

// A device in the helper: every call a request and its answer.
class HelperScanDevice : public ScanDevice {
public:
  explicit HelperScanDevice(ScanHelper &h) : h_(h) {}
  const SANE_Option_Descriptor *Descriptor(int index) override;
  SANE_Status Control(int index, SANE_Action action, void *value, SANE_Int *info) override;
  SANE_Status Parameters(SANE_Parameters *params) override;
  SANE_Status Start() override;
  SANE_Status Read(SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) override {
    const SANE_Byte *piece = data;
    const SANE_Status st = ReadInPlace(&piece, data, maxLength, length);
    if (piece != data && *length > 0) std::memcpy(data, piece, size_t(*length));
    return st;
  }
  SANE_Status ReadInPlace(const SANE_Byte **data, SANE_Byte *buffer, SANE_Int maxLength, SANE_Int *length) override;
  void Cancel() override;
  QString Fault() const override { return h_.Fault(); }

private:
  // A descriptor with all it points to; replaced whenever it is asked again.
  struct Held {
    DescriptorData data;
    SANE_Option_Descriptor d{};
    SANE_Range range{};
    std::vector<SANE_Word> words;
    std::vector<const char *> strings;
  };
  bool Broken() {
    h_.Fail(Texts::tr("Драйвер сканера прислал непонятное сообщение; он остановлен."));
    return false;
  }
  // Reads and drops what a cancelled stream still brings.
  void Drain();
  // The ring's bytes handed out by the last call are taken now; they go back
  // to the helper a quarter of the ring at a time (all of them with `now`).
  bool GiveBack(bool now);
  // The offset and length of a DataAt, checked against the ring.
  bool ReadDataAt(const char *what, int ms);
  ScanHelper &h_;
  std::map<int, std::unique_ptr<Held>> held_;
  bool streaming_ = false;
  uint32_t remaining_ = 0;  // of the current Data or DataAt frame
  bool inRing_ = false;     // the current frame's bytes lie in the ring
  uint32_t ringAt_ = 0;     // where its next byte lies
  uint64_t handedOut_ = 0, unacked_ = 0;
  std::thread::id streamThread_;  // the thread that reads the stream
};

std::unique_ptr<ScanDevice> ScanHelper::Open(const QByteArray &name, SANE_Status *status, QString *statusText) {
  if (InOwnWait()) {
    if (status) *status = SANE_STATUS_DEVICE_BUSY;
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(callLock_);
  if (status) *status = SANE_STATUS_IO_ERROR;
  Frame f;
  if (!Send(Writer(ReqOpen).Text(name.toStdString()).Frame()) || !Expect(Opened, f, timeouts.open, QT_TRANSLATE_NOOP("ScanHelper", "открытие сканера")))
    return nullptr;
  std::string text;
  const auto st = DecodeStatus(reinterpret_cast<const uint8_t *>(f.body.constData()), size_t(f.body.size()), &text);
  if (!st) {
    Fail(Texts::tr("Драйвер сканера прислал непонятное сообщение; он остановлен."));
    return nullptr;
  }
  if (status) *status = StatusFrom(*st);
  if (statusText) *statusText = Text(text);
  if (*st != SANE_STATUS_GOOD) return nullptr;
  return std::make_unique<HelperScanDevice>(*this);
}

const SANE_Option_Descriptor *HelperScanDevice::Descriptor(int index) {
  if (h_.InOwnWait()) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(h_.callLock_);
  ScanHelper::Frame f;
  if (!h_.Send(Writer(ReqDescriptor).I32(index).Frame()) || !h_.Expect(scanproto::Descriptor, f, h_.timeouts.call, QT_TRANSLATE_NOOP("ScanHelper", "чтение параметров")))
    return nullptr;
  bool present = false;
  auto d = DecodeDescriptor(reinterpret_cast<const uint8_t *>(f.body.constData()), size_t(f.body.size()), &present);
  if (!d) return Broken(), nullptr;
  held_.erase(index);
  if (!present) return nullptr;
  auto h = std::make_unique<Held>();
  h->data = std::move(*d);
  const DescriptorData &x = h->data;
  h->d.name = x.name.c_str();
  h->d.title = x.title.c_str();
  h->d.desc = x.desc.c_str();
  std::memcpy(&h->d.type, &x.type, sizeof x.type);
  std::memcpy(&h->d.unit, &x.unit, sizeof x.unit);
  h->d.size = x.size;
  h->d.cap = x.cap;
  std::memcpy(&h->d.constraint_type, &x.constraintType, sizeof x.constraintType);
  // Data only for the constraint it belongs to: a range read as a word list
  // (or the other way round) would be read past its end.
  h->d.constraint.range = nullptr;
  const int wanted = x.constraintType == SANE_CONSTRAINT_RANGE       ? 1
                     : x.constraintType == SANE_CONSTRAINT_WORD_LIST   ? 2
                     : x.constraintType == SANE_CONSTRAINT_STRING_LIST ? 3
                                                                       : 0;
  if (x.constraintData != wanted) {
    // none
  } else if (x.constraintData == 1) {
    h->range = {x.range[0], x.range[1], x.range[2]};
    h->d.constraint.range = &h->range;
  } else if (x.constraintData == 2) {
    h->words.push_back(SANE_Word(x.words.size()));
    h->words.insert(h->words.end(), x.words.begin(), x.words.end());
    h->d.constraint.word_list = h->words.data();
  } else if (x.constraintData == 3) {
    for (const std::string &s : x.strings) h->strings.push_back(s.c_str());
    h->strings.push_back(nullptr);
    h->d.constraint.string_list = h->strings.data();
  }
  const SANE_Option_Descriptor *out = &h->d;
  held_[index] = std::move(h);
  return out;
}

SANE_Status HelperScanDevice::Control(int index, SANE_Action action, void *value, SANE_Int *info) {
  if (h_.InOwnWait()) return SANE_STATUS_DEVICE_BUSY;
  std::lock_guard<std::recursive_mutex> lock(h_.callLock_);
  if (info) *info = 0;
  // The caller's buffer is as large as the option's descriptor says.
  auto it = held_.find(index);
  if (it == held_.end() && Descriptor(index)) it = held_.find(index);
  if (it == held_.end()) return h_.Failed() ? SANE_STATUS_IO_ERROR : SANE_STATUS_INVAL;
  const size_t size = size_t(qBound(0, it->second->d.size, int(MaxValue)));
  const bool sendValue = value && action == SANE_ACTION_SET_VALUE;
  ScanHelper::Frame f;
  if (!h_.Send(Writer(ReqControl).I32(index).I32(action).Bytes(value, sendValue ? size : 0).Frame()) ||
      !h_.Expect(Controlled, f, h_.timeouts.call, QT_TRANSLATE_NOOP("ScanHelper", "настройка параметра")))
    return SANE_STATUS_IO_ERROR;
  auto r = DecodeControlled(reinterpret_cast<const uint8_t *>(f.body.constData()), size_t(f.body.size()));
  if (!r) return Broken(), SANE_STATUS_IO_ERROR;
  if (info) *info = r->info;
  if (value && action != SANE_ACTION_SET_AUTO && r->status == SANE_STATUS_GOOD)
    std::memcpy(value, r->value.data(), std::min(size, r->value.size()));
  return StatusFrom(r->status);
}

SANE_Status HelperScanDevice::Parameters(SANE_Parameters *params) {
  if (h_.InOwnWait()) return SANE_STATUS_DEVICE_BUSY;
  std::lock_guard<std::recursive_mutex> lock(h_.callLock_);
  ScanHelper::Frame f;
  if (!h_.Send(Writer(ReqParameters).Frame()) || !h_.Expect(scanproto::Parameters, f, h_.timeouts.call, QT_TRANSLATE_NOOP("ScanHelper", "чтение параметров")))
    return SANE_STATUS_IO_ERROR;
  auto p = DecodeParameters(reinterpret_cast<const uint8_t *>(f.body.constData()), size_t(f.body.size()));
  if (!p) return Broken(), SANE_STATUS_IO_ERROR;
  std::memcpy(&params->format, &p->format, sizeof p->format);
  params->last_frame = p->lastFrame;
  params->bytes_per_line = p->bytesPerLine;
  params->pixels_per_line = p->pixelsPerLine;
  params->lines = p->lines;
  params->depth = p->depth;
  return StatusFrom(p->status);
}

SANE_Status HelperScanDevice::Start() {
  if (h_.InOwnWait()) return SANE_STATUS_DEVICE_BUSY;
  std::lock_guard<std::recursive_mutex> lock(h_.callLock_);
  if (streaming_) Drain();
  ScanHelper::Frame f;
  if (!h_.Send(Writer(ReqStart).Frame()) || !h_.Expect(Started, f, h_.timeouts.start, QT_TRANSLATE_NOOP("ScanHelper", "начало сканирования")))
    return SANE_STATUS_IO_ERROR;
  const auto st = DecodeStatus(reinterpret_cast<const uint8_t *>(f.body.constData()), size_t(f.body.size()));
  if (!st) return Broken(), SANE_STATUS_IO_ERROR;
  return StatusFrom(*st);
}

bool HelperScanDevice::GiveBack(bool now) {
  unacked_ += handedOut_;
  handedOut_ = 0;
  if (unacked_ == 0 || (!now && unacked_ < RingSize / 4)) return true;
  const uint32_t n = uint32_t(unacked_);
  unacked_ = 0;
  return h_.Send(Writer(ReqAck).I32(int32_t(n)).Frame());
}

bool HelperScanDevice::ReadDataAt(const char *what, int ms) {
  uint8_t body[8];
  if (!h_.RecvExact(body, sizeof body, ms, what)) return false;
  Reader r(body, sizeof body);
  const uint32_t at = r.U32(), n = r.U32();
  if (!h_.ring_ || at > RingSize || n > RingSize - at) return Broken();
  inRing_ = true;
  ringAt_ = at;
  remaining_ = n;
  return true;
}

SANE_Status HelperScanDevice::ReadInPlace(const SANE_Byte **data, SANE_Byte *buffer, SANE_Int maxLength,
                                          SANE_Int *length) {
  *length = 0;
  *data = buffer;
  if (h_.InOwnWait()) return SANE_STATUS_DEVICE_BUSY;
  std::lock_guard<std::recursive_mutex> lock(h_.callLock_);
  if (!streaming_) {
    if (!h_.Send(Writer(ReqRead).Frame())) return SANE_STATUS_IO_ERROR;
    streaming_ = true;
    streamThread_ = std::this_thread::get_id();
    remaining_ = 0;
    handedOut_ = unacked_ = 0;
  }
  if (!GiveBack(false)) return SANE_STATUS_IO_ERROR;
  const char *what = QT_TRANSLATE_NOOP("ScanHelper", "передача данных");
  while (remaining_ == 0) {
    uint32_t len = 0;
    uint8_t type = 0;
    if (!h_.ReadHeader(&len, &type, h_.timeouts.read, what)) return SANE_STATUS_IO_ERROR;
    if (type == Data) {
      inRing_ = false;
      remaining_ = len - 1;
    } else if (type == DataAt && len == 9) {
      if (!ReadDataAt(what, h_.timeouts.read)) return SANE_STATUS_IO_ERROR;
    } else if (type == ReadEnd && len == 5) {
      uint8_t body[4];
      if (!h_.RecvExact(body, 4, h_.timeouts.read, what)) return SANE_STATUS_IO_ERROR;
      streaming_ = false;
      const auto st = DecodeStatus(body, 4);
      // A backend's GOOD here would loop for ever: the end is an EOF.
      return *st == SANE_STATUS_GOOD ? SANE_STATUS_EOF : StatusFrom(*st);
    } else if (type == Cancelled && len == 1) {
      h_.CancelAnswered();
    } else {
      return Broken(), SANE_STATUS_IO_ERROR;
    }
  }
  if (maxLength <= 0) return SANE_STATUS_GOOD;
  const uint32_t want = std::min<uint32_t>(remaining_, uint32_t(maxLength));
  if (inRing_) {
    // In place: the helper writes there again only once it is given back.
    *data = h_.ring_ + ringAt_;
    ringAt_ += want;
    remaining_ -= want;
    handedOut_ += want;
    *length = SANE_Int(want);
    return SANE_STATUS_GOOD;
  }
  // What has come of the block, without waiting for all of it.
  for (;;) {
    if (!h_.WaitReadable(h_.timeouts.read, what)) return SANE_STATUS_IO_ERROR;
    const ssize_t r = recv(h_.fd_, buffer, want, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) {
      h_.Reap(1000);
      h_.Fail(Texts::tr("Драйвер сканера завершился аварийно."));
      return SANE_STATUS_IO_ERROR;
    }
    remaining_ -= uint32_t(r);
    *length = SANE_Int(r);
    return SANE_STATUS_GOOD;
  }
}

void HelperScanDevice::Drain() {
  std::vector<char> scratch(64 * 1024);
  // The ring's space all given back, so that a helper waiting for it can go
  // on to the end of its stream.
  if (streaming_ && inRing_) {
    handedOut_ += remaining_;
    remaining_ = 0;
  }
  if (streaming_ && !GiveBack(true)) return;
  while (!h_.Failed() && (streaming_ || h_.cancelsPending_ > 0)) {
    if (remaining_ > 0) {
      const size_t n = std::min<size_t>(remaining_, scratch.size());
      if (!h_.RecvExact(scratch.data(), n, h_.timeouts.cancel, QT_TRANSLATE_NOOP("ScanHelper", "отмена сканирования"))) return;
      remaining_ -= uint32_t(n);
      continue;
    }
    uint32_t len = 0;
    uint8_t type = 0;
    if (!h_.ReadHeader(&len, &type, h_.timeouts.cancel, QT_TRANSLATE_NOOP("ScanHelper", "отмена сканирования"))) return;
    if (type == Data) {
      inRing_ = false;
      remaining_ = len - 1;
    } else if (type == DataAt && len == 9) {
      if (!ReadDataAt(QT_TRANSLATE_NOOP("ScanHelper", "отмена сканирования"), h_.timeouts.cancel)) return;
      handedOut_ += remaining_;
      remaining_ = 0;
      if (!GiveBack(true)) return;
    } else if (type == ReadEnd && len == 5) {
      uint8_t body[4];
      if (!h_.RecvExact(body, 4, h_.timeouts.cancel, QT_TRANSLATE_NOOP("ScanHelper", "отмена сканирования"))) return;
      streaming_ = false;
    } else if (type == Cancelled && len == 1) {
      h_.CancelAnswered();
    } else {
      Broken();
      return;
    }
  }
}

void HelperScanDevice::Cancel() {
  if (h_.Failed()) return;
  std::unique_lock<std::recursive_mutex> lock(h_.callLock_, std::try_to_lock);
  qint64 expected = -1;
  h_.cancelSentMs_.compare_exchange_strong(expected, NowMs());
  ++h_.cancelsPending_;
  if (!h_.Send(Writer(ReqCancel).Frame())) return;
  // Another thread inside a call, or between the reads of its stream, reads
  // the answer, within the cancel's time; so does a wait of this thread that
  // runs the event loop the cancel came from.
  if (!lock.owns_lock() || (streaming_ && streamThread_ != std::this_thread::get_id()) || h_.InOwnWait()) return;
  Drain();
}
