#pragma once
// The program's side of the scanner helper (immensur-scan): starts it for one
// use (a scan, a device search), asks it for the SANE calls over a socket and
// reads its answers. A helper that crashes, is killed, answers nonsense or
// does not answer in time becomes a fault in Russian, and every later call
// fails at once; the helper is then stopped and reaped, and the next use
// starts a fresh one. No SANE library is ever loaded into the program.

#include <sane/sane.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/types.h>

#include "acquire/scan/ScanDevice.h"

// One device as the helper's sane_get_devices reports it.
struct ScanDeviceInfo {
  QByteArray name;
  QString vendor, model, type;
};

// How long a call may take before the helper is stopped, in milliseconds.
struct ScanTimeouts {
  int list = 30000;     // sane_get_devices (network backends)
  int open = 30000;     // sane_open
  int start = 120000;   // sane_start (a lamp warming up)
  int read = 60000;     // a read that brings no data
  int cancel = 3000;    // from a cancel to the backend's answer
  int call = 30000;     // every other call (options, parameters)

  // The ones in use: SetScanTimeouts, else IMMENSUR_SCAN_TIMEOUTS
  // ("list=500,open=500,start=500,read=500,cancel=200,call=500", any of them),
  // else the defaults above.
  static ScanTimeouts Current();
};
void SetScanTimeouts(const ScanTimeouts &t);

// A call on the GUI thread of a program with windows waits for the helper in
// the event loop, without the user's input; one that takes longer than a
// moment shows what `make` gives for it (a busy window, closed when the object
// goes). `what` says what is waited for.
void SetScanBusyNotice(std::function<std::unique_ptr<QObject>(const QString &what)> make);

class ScanHelper {
public:
  enum class StartResult { Started, NoProgram, NoLibrary, Failed };

  // The helper program: IMMENSUR_SCAN_HELPER when set (the tests point it
  // into the build tree), else immensur-scan in the libexec folder beside the
  // program's bin folder, else in the installed libexec folder.
  static QString Program();

  // Starts the helper, which loads the library at `libraryPath`. Null, with
  // the result and the reason, when the program is missing, the library does
  // not load (or lacks a function), or the helper fails on its way up.
  static std::unique_ptr<ScanHelper> Start(const QString &program, const QString &libraryPath,
                                           StartResult *result, QString *why);
  // A helper that is only a channel, no process (the fuzzer, protocol
  // tests), with the ring of shared memory in `ringFd` when it is given.
  static std::unique_ptr<ScanHelper> Attach(int fd, int ringFd = -1);
  // Closes the device and the library in the helper and ends it (killed when
  // it does not end by itself within the cancel time-out).
  ~ScanHelper();
  // The same end before the object goes, on any thread (a search ends its
  // helper on its own thread); later calls fail at once, without a fault.
  void Close();
  ScanHelper(const ScanHelper &) = delete;
  ScanHelper &operator=(const ScanHelper &) = delete;

  // The helper's devices. False when the call failed (the fault, if any, in
  // Fault()).
  bool ListDevices(QList<ScanDeviceInfo> &devices);
  // Opens a device (at most one per helper; an earlier one is closed). Null
  // and the backend's status (and its text) when it does not open.
  std::unique_ptr<ScanDevice> Open(const QByteArray &name, SANE_Status *status = nullptr, QString *statusText = nullptr);

  // Why the helper was stopped, for the user; empty while it works.
  QString Fault() const;
  bool Failed() const { return failed_; }
  // Kills the helper from any thread; a call waiting for it returns at once.
  // Nothing is told for it.
  void Abort();
  pid_t Pid() const { return pid_; }
  // How many waits of the GUI thread for a helper are running the event loop
  // now (the tests measure the loop's gaps while one is).
  static int GuiWaitsPending();
  ScanTimeouts timeouts = ScanTimeouts::Current();

private:
  friend class HelperScanDevice;
  ScanHelper() = default;

  // One frame read whole, Cancelled answers passed over.
  struct Frame {
    uint8_t type = 0;
    QByteArray body;
  };
  bool Send(const std::vector<uint8_t> &frame);
  // Waits until the channel has data, the helper ends or `ms` pass (-1: the
  // deadline of a cancel). False with the fault set.
  bool WaitReadable(int ms, const char *what);
  bool RecvExact(void *p, size_t n, int ms, const char *what);
  bool ReadHeader(uint32_t *len, uint8_t *type, int ms, const char *what);
  // The next answer that is not a Cancelled, of the type expected.
  bool Expect(uint8_t type, Frame &out, int ms, const char *what);
  void Fail(const QString &why);
  void CancelAnswered();
  void Stop(bool tell);
  void Reap(int waitMs);
  // Whether a wait for this helper runs the event loop on this thread now:
  // a call from inside it is refused (busy), a cancel only sent.
  bool InOwnWait() const;

  int fd_ = -1;
  int pidfd_ = -1;
  // The ring the helper's reads go into, mapped for reading; null without
  // one (the data then comes inside the messages).
  const uint8_t *ring_ = nullptr;
  pid_t pid_ = -1;
  std::atomic<bool> failed_{false};
  std::atomic<bool> aborted_{false};
  mutable std::mutex faultLock_;
  QString fault_;
  std::mutex writeLock_;
  // Held by the one thread that is inside a request; a cancel from another
  // thread then only sends, and shortens that thread's wait.
  std::recursive_mutex callLock_;
  std::atomic<int> cancelsPending_{0};
  std::atomic<qint64> cancelSentMs_{-1};
  std::mutex reapLock_;
  bool reaped_ = false;
  bool closed_ = false;
};

// The same for the windows: starts the helper for one use. Tests hand in one
// that counts, or one that never starts.
class ScanLauncher {
public:
  virtual ~ScanLauncher() = default;
  virtual std::unique_ptr<ScanHelper> Start(const QString &libraryPath, ScanHelper::StartResult *result,
                                            QString *why) const {
    return ScanHelper::Start(ScanHelper::Program(), libraryPath, result, why);
  }
};
