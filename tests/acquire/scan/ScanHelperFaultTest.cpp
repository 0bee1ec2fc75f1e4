// The scanner helper's faults: a helper that sends nonsense, one killed at
// random moments, a backend that crashes, backends that hang at each call
// (a small backend of the tests' own), and the program killed outright.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <csignal>
#include <random>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "acquire/scan/ScanHelper.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanProgress.h"
#include "acquire/scan/ScanProtocol.h"
#include "acquire/scan/ScanRun.h"
#include "acquire/scan/ScanSource.h"
#include "acquire/scan/Twainmodul.h"
#include "imagelib/ImageLib.h"
#include "support/SaneTestBackend.h"
#include "support/TestSupport.h"
#include "base/AppSettings.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Raw(uint32_t len, uint8_t type, Bytes body = {}) {
  body.insert(body.begin(), {uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24), type});
  return body;
}

const Bytes kOpened = scanproto::EncodeOpened(SANE_STATUS_GOOD, "ok");

// A channel whose other end holds `stream` and then ends (or stays silent
// when `keepOpen`).
struct FakeHelper {
  explicit FakeHelper(const Bytes &stream, bool keepOpen = false, int ringFd = -1) {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
    EXPECT_EQ(write(sv[1], stream.data(), stream.size()), ssize_t(stream.size()));
    if (!keepOpen) shutdown(sv[1], SHUT_WR);
    helper = ScanHelper::Attach(sv[0], ringFd);
    ScanTimeouts t;
    t.list = t.open = t.start = t.read = t.cancel = t.call = 300;
    helper->timeouts = t;
  }
  ~FakeHelper() {
    helper.reset();
    close(sv[1]);
  }
  int sv[2];
  std::unique_ptr<ScanHelper> helper;
};

TEST(HostileHelper, NonsenseFromTheHelperIsAFaultAndNeverACrash) {
  struct Case {
    const char *what;
    Bytes stream;
    bool keepOpen;
    const char *fault;  // part of the fault
  } cases[] = {
      {"a frame longer than any message", Raw(0xffffffffu, scanproto::Devices), false, "непонятное"},
      {"a frame of no length", Raw(0, scanproto::Devices), false, "непонятное"},
      {"an answer of another kind", scanproto::EncodeStatus(scanproto::Started, 0), false, "непонятное"},
      {"a device list claiming a billion devices",
       Raw(9, scanproto::Devices, {0, 0, 0, 0, 0, 0xca, 0x9a, 0x3b}), false, "непонятное"},
      {"a device name running past its frame",
       Raw(13, scanproto::Devices, {0, 0, 0, 0, 1, 0, 0, 0, 200, 0, 0, 0}), false, "непонятное"},
      {"a message cut off by the end of the channel", Raw(40, scanproto::Devices, {0, 0}), false, "аварийно"},
      {"nothing at all", {}, false, "аварийно"},
      {"silence", {}, true, "не ответил за 1 с (поиск сканеров)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeHelper fake(c.stream, c.keepOpen);
    QList<ScanDeviceInfo> devices;
    EXPECT_FALSE(fake.helper->ListDevices(devices));
    EXPECT_TRUE(devices.isEmpty());
    EXPECT_TRUE(fake.helper->Fault().contains(QString::fromUtf8(c.fault))) << fake.helper->Fault().toStdString();
    // Every later call fails at once.
    EXPECT_EQ(fake.helper->Open("test:0"), nullptr);
  }
}

TEST(HostileHelper, AScanOfBrokenDataEndsAsAFailureWithItsReason) {
  scanproto::ParametersData gray{SANE_STATUS_GOOD, SANE_FRAME_GRAY, 1, 4, 4, 2, 8};
  struct Case {
    const char *what;
    Bytes stream;
    const char *message;
  } cases[] = {
      {"more data than the frame announced",
       Cat({kOpened, scanproto::EncodeStatus(scanproto::Started, 0), scanproto::EncodeParameters(gray),
            Raw(13, scanproto::Data, Bytes(12, 7)), scanproto::EncodeStatus(scanproto::ReadEnd, SANE_STATUS_CANCELLED),
            scanproto::Writer(scanproto::Cancelled).Frame()}),
       "больше данных"},
      {"a data block cut short by the helper's end",
       Cat({kOpened, scanproto::EncodeStatus(scanproto::Started, 0), scanproto::EncodeParameters(gray),
            Raw(9, scanproto::Data, Bytes(3, 7))}),
       "аварийно"},
      {"an end of data of the wrong size",
       Cat({kOpened, scanproto::EncodeStatus(scanproto::Started, 0), scanproto::EncodeParameters(gray),
            Raw(3, scanproto::ReadEnd, {5, 0})}),
       "непонятное"},
      {"parameters too short",
       Cat({kOpened, scanproto::EncodeStatus(scanproto::Started, 0), Raw(5, scanproto::Parameters, {0, 0, 0, 0})}),
       "непонятное"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeHelper fake(c.stream);
    auto device = fake.helper->Open("test:0");
    ASSERT_NE(device, nullptr);
    ScanRun run(*device);
    const ScanOutcome out = run.Run();
    EXPECT_EQ(out.kind, ScanOutcome::Failed);
    EXPECT_TRUE(out.image.isNull());
    EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.message))) << out.message.toStdString();
  }
}

Bytes At(uint32_t offset, uint32_t length) {
  scanproto::Writer w(scanproto::DataAt);
  return w.I32(int32_t(offset)).I32(int32_t(length)).Frame();
}

TEST(HostileHelper, DataInTheRingIsTakenWhereItLiesAndOnlyInsideIt) {
  const int ring = memfd_create("ring", MFD_CLOEXEC);
  ASSERT_GE(ring, 0);
  ASSERT_EQ(ftruncate(ring, scanproto::RingSize), 0);
  // The frame's eight bytes at the ring's very end.
  const uint32_t end = scanproto::RingSize - 8;
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(pwrite(ring, pixels, 8, end), 8);
  scanproto::ParametersData gray{SANE_STATUS_GOOD, SANE_FRAME_GRAY, 1, 4, 4, 2, 8};
  const Bytes start = Cat({kOpened, scanproto::EncodeStatus(scanproto::Started, 0), scanproto::EncodeParameters(gray)});
  struct Case {
    const char *what;
    Bytes data;
    const char *message;  // empty: the picture is made
  } cases[] = {
      {"inside", Cat({At(end, 5), At(end + 5, 3), scanproto::EncodeStatus(scanproto::ReadEnd, SANE_STATUS_EOF),
                      scanproto::Writer(scanproto::Cancelled).Frame()}),
       ""},
      {"one byte past the end", At(end, 9), "непонятное"},
      {"an offset past the end", At(scanproto::RingSize + 1, 0), "непонятное"},
      {"a length that wraps round", At(end, 0xfffffff8u), "непонятное"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeHelper fake(Cat({start, c.data}), false, ring);
    auto device = fake.helper->Open("test:0");
    ASSERT_NE(device, nullptr);
    ScanRun run(*device);
    const ScanOutcome out = run.Run();
    if (!*c.message) {
      ASSERT_EQ(out.kind, ScanOutcome::Done) << out.message.toStdString();
      EXPECT_EQ(out.image.pixel(0, 0) & 0xff, 1u);
      EXPECT_EQ(out.image.pixel(3, 1) & 0xff, 8u);
    } else {
      EXPECT_EQ(out.kind, ScanOutcome::Failed);
      EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.message))) << out.message.toStdString();
    }
  }
  close(ring);
}

TEST(HostileHelper, ADescriptorWithBrokenPartsGivesNoOption) {
  scanproto::DescriptorData d;
  d.name = "mode";
  d.type = SANE_TYPE_STRING;
  d.size = 8;
  d.constraintType = SANE_CONSTRAINT_STRING_LIST;
  d.constraintData = 3;
  d.strings = {"Gray", "Color"};
  Bytes good = scanproto::EncodeDescriptor(&d);
  Bytes cut(good.begin(), good.end() - 3);  // the last string runs past its frame
  const uint32_t len = uint32_t(cut.size() - 4);
  std::memcpy(cut.data(), &len, 4);
  FakeHelper fake(Cat({kOpened, good, cut}));
  auto device = fake.helper->Open("test:0");
  ASSERT_NE(device, nullptr);
  const SANE_Option_Descriptor *first = device->Descriptor(1);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "mode");
  ASSERT_EQ(first->constraint_type, SANE_CONSTRAINT_STRING_LIST);
  EXPECT_STREQ(first->constraint.string_list[1], "Color");
  EXPECT_EQ(first->constraint.string_list[2], nullptr);
  EXPECT_EQ(device->Descriptor(1), nullptr);
  EXPECT_TRUE(device->Fault().contains(QStringLiteral("непонятное")));
}

TEST(HostileHelper, ConstraintDataOfAnotherConstraintAndUnnamedStatusesAreRefused) {
  // Found by fuzz_scan_helper: a word list sent for a range constraint was
  // read as a range, past its end.
  auto option = [](int32_t constraintType, uint8_t data) {
    scanproto::DescriptorData d;
    d.name = "resolution";
    d.type = SANE_TYPE_INT;
    d.size = 4;
    d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    d.constraintType = constraintType;
    d.constraintData = data;
    d.words = {75};
    return scanproto::EncodeDescriptor(&d);
  };
  scanproto::DescriptorData count;
  count.type = SANE_TYPE_INT;
  count.size = 4;
  count.cap = SANE_CAP_SOFT_DETECT;
  scanproto::ControlReply three{SANE_STATUS_GOOD, 0, {3, 0, 0, 0}};
  const Bytes stream = Cat({kOpened, scanproto::EncodeDescriptor(&count), scanproto::EncodeControlled(three),
                            option(SANE_CONSTRAINT_RANGE, 2), option(SANE_CONSTRAINT_WORD_LIST, 1),
                            scanproto::EncodeStatus(scanproto::Started, 1946157056)});
  FakeHelper fake(stream);
  auto device = fake.helper->Open("test:0");
  ASSERT_NE(device, nullptr);
  ScanOptionModel model(*device);
  ASSERT_EQ(model.Options().size(), 2);
  for (const ScanOption &o : model.Options()) {
    EXPECT_EQ(o.kind, ScanOption::Int);
    EXPECT_EQ(o.constraint, ScanOption::None);
  }
  ScanRun run(*device);
  const ScanOutcome out = run.Run();
  EXPECT_EQ(out.kind, ScanOutcome::Failed);
  EXPECT_EQ(out.status, SANE_STATUS_INVAL);
}

TEST(ScanHelperCrash, TheTestBackendWithNoDevicesCrashesOnlyItsHelper) {
  sanetest::WriteTestConf({QStringLiteral("number_of_devices 0")});
  auto helper = sanetest::StartHelper();
  ASSERT_NE(helper, nullptr);
  QList<ScanDeviceInfo> devices;
  EXPECT_FALSE(helper->ListDevices(devices));
  EXPECT_TRUE(helper->Fault().contains(QStringLiteral("Драйвер сканера завершился аварийно: сигнал SIGSEGV (11)")))
      << helper->Fault().toStdString();
  sanetest::WriteTestConf();
  auto next = sanetest::StartHelper();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->ListDevices(devices));
  EXPECT_EQ(devices.size(), 2);
}

// A backend's reader hands its data through a pipe: the helper widens the
// pipes a started backend holds, so the two take turns less often.
TEST(ScanHelperSpeed, ABackendsOwnPipeIsWidenedOnceItStarts) {
  ASSERT_FALSE(sanetest::ConfigDir().isEmpty());  // points the tests at the helper of the build
  qputenv("IMM_REPORT_PIPE", "1");
  ScanHelper::StartResult result;
  QString why;
  auto helper = ScanHelper::Start(ScanHelper::Program(), QStringLiteral(IMM_HANG_LIBSANE), &result, &why);
  ASSERT_NE(helper, nullptr) << why.toStdString();
  auto device = helper->Open("immhang:0");
  ASSERT_NE(device, nullptr);
  ScanRun run(*device);
  const ScanOutcome out = run.Run();
  qunsetenv("IMM_REPORT_PIPE");
  ASSERT_EQ(out.kind, ScanOutcome::Done) << out.message.toStdString();
  int max = 1 << 20;
  QFile limit(QStringLiteral("/proc/sys/fs/pipe-max-size"));
  if (limit.open(QIODevice::ReadOnly)) max = limit.readAll().trimmed().toInt();
  // In 64 KiB: 1 is a pipe as the system makes it.
  EXPECT_EQ(int(qRed(out.image.pixel(10, 10))), qMin(max, 1 << 20) / 65536);
}

// A GUI-thread wait runs the event loop: a timer that calls the same helper
// from there gets "busy" at once, a cancel is only sent, and the waiting call
// gets its own answer.
TEST(ScanHelperReentry, ACallFromInsideAWaitForTheSameHelperIsRefusedAndTheWaitGetsItsAnswer) {
  ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
  qputenv("IMM_SLOW", "control");
  ScanHelper::StartResult result;
  QString why;
  auto helper = ScanHelper::Start(ScanHelper::Program(), QStringLiteral(IMM_HANG_LIBSANE), &result, &why);
  qunsetenv("IMM_SLOW");  // the helper has its own copy
  ASSERT_NE(helper, nullptr) << why.toStdString();
  auto device = helper->Open("immhang:0");
  ASSERT_NE(device, nullptr);
  SANE_Status nested = SANE_STATUS_GOOD, nestedStart = SANE_STATUS_GOOD, nestedOpen = SANE_STATUS_GOOD;
  const SANE_Option_Descriptor *nestedDescriptor = reinterpret_cast<const SANE_Option_Descriptor *>(1);
  bool nestedList = true, fired = false;
  QTimer::singleShot(50, [&] {
    fired = true;
    SANE_Parameters p{};
    nested = device->Parameters(&p);
    nestedStart = device->Start();
    nestedDescriptor = device->Descriptor(0);
    QList<ScanDeviceInfo> list;
    nestedList = helper->ListDevices(list);
    EXPECT_EQ(helper->Open("immhang:0", &nestedOpen), nullptr);
    device->Cancel();
  });
  SANE_Word value = 0;
  const SANE_Status outer = device->Control(0, SANE_ACTION_GET_VALUE, &value, nullptr);
  EXPECT_TRUE(fired);
  EXPECT_EQ(outer, SANE_STATUS_GOOD);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(nested, SANE_STATUS_DEVICE_BUSY);
  EXPECT_EQ(nestedStart, SANE_STATUS_DEVICE_BUSY);
  EXPECT_EQ(nestedDescriptor, nullptr);
  EXPECT_FALSE(nestedList);
  EXPECT_EQ(nestedOpen, SANE_STATUS_DEVICE_BUSY);
  EXPECT_FALSE(helper->Failed()) << helper->Fault().toStdString();
  // The helper goes on as before.
  SANE_Parameters p{};
  EXPECT_EQ(device->Parameters(&p), SANE_STATUS_GOOD);
  EXPECT_EQ(p.lines, 64);
  // A close from inside a wait ends the helper without a fault; the wait
  // gives up before the answer would have come.
  QTimer::singleShot(50, [&] { helper->Close(); });
  EXPECT_EQ(device->Control(0, SANE_ACTION_GET_VALUE, &value, nullptr), SANE_STATUS_IO_ERROR);
  EXPECT_TRUE(helper->Failed());
  EXPECT_TRUE(helper->Fault().isEmpty()) << helper->Fault().toStdString();
}

int CountEntries(const char *folder) { return QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(); }

bool Gone(pid_t pid) {
  // Not our child any more (reaped) and no process of that number left.
  errno = 0;
  return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD && !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

TEST(ScanHelperKill, FiftyKillsAtRandomMomentsCostAMessageEachAndNothingElse) {
  // A scan of about 0.8 s: 300 dpi colour, slowed down by the backend.
  sanetest::WriteTestConf({QStringLiteral("mode Color"), QStringLiteral("resolution 300"),
                           QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 4096"),
                           QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 100000")});
  const int fdsBefore = CountEntries("/proc/self/fd"), threadsBefore = CountEntries("/proc/self/task");
  std::mt19937 random(25);
  const char *stages[] = {"list", "open", "options", "scan"};
  int told = 0;
  for (int i = 0; i < 50; ++i) {
    const int stage = i % 4;
    const int sig = (i / 4) % 2 ? SIGSEGV : SIGKILL;
    SCOPED_TRACE(std::string(stages[stage]) + (sig == SIGKILL ? " SIGKILL" : " SIGSEGV") + " #" + std::to_string(i));
    QString why;
    auto helper = sanetest::StartHelper(&why);
    ASSERT_NE(helper, nullptr) << why.toStdString();
    const pid_t pid = helper->Pid();
    std::atomic<int> reached{-1};
    ScanOutcome out;
    out.kind = ScanOutcome::Done;
    std::thread worker([&] {
      reached = 0;
      QList<ScanDeviceInfo> devices;
      if (!helper->ListDevices(devices)) return;
      reached = 1;
      auto device = helper->Open("test:0");
      if (!device) return;
      reached = 2;
      ScanOptionModel model(*device);
      for (const ScanOption &o : model.Options()) (void)model.Value(o);
      reached = 3;
      ScanRun run(*device);
      out = run.Run();
    });
    while (reached < stage) std::this_thread::yield();
    std::uniform_int_distribution<int> after(0, stage == 3 ? 600000 : 2000);  // microseconds
    std::this_thread::sleep_for(std::chrono::microseconds(after(random)));
    ASSERT_EQ(kill(pid, sig), 0);
    worker.join();
    const QString fault = helper->Fault();
    const QString name = sig == SIGKILL ? QStringLiteral("SIGKILL") : QStringLiteral("SIGSEGV");
    EXPECT_TRUE(fault.contains(QStringLiteral("Драйвер сканера завершился аварийно: сигнал ") + name)) << fault.toStdString();
    if (reached == 3) {
      EXPECT_NE(out.kind, ScanOutcome::Done);
      EXPECT_EQ(out.message, fault);
    }
    told += !fault.isEmpty();
    helper.reset();
    EXPECT_TRUE(Gone(pid)) << "helper " << pid << " left behind";
  }
  EXPECT_EQ(told, 50);
  EXPECT_EQ(CountEntries("/proc/self/fd"), fdsBefore);
  EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
  // And the next scan works.
  sanetest::WriteTestConf();
  auto helper = sanetest::StartHelper();
  ASSERT_NE(helper, nullptr);
  auto device = helper->Open("test:0");
  ASSERT_NE(device, nullptr);
  ScanRun run(*device);
  const ScanOutcome out = run.Run();
  EXPECT_EQ(out.kind, ScanOutcome::Done);
  EXPECT_EQ(out.image.size(), QSize(39, 39));
}

// The program killed outright during a scan (here a copy of this test
// program): its helper ends with it, through the death signal when the main
// thread started it and through the closed channel in any case.
TEST(ScanHelperOrphan, TheHelperEndsWithinASecondOfTheProgramsDeath) {
  const QByteArray mode = qgetenv("IMM_SCAN_CHILD");
  sanetest::WriteTestConf({QStringLiteral("mode Color"), QStringLiteral("resolution 300"),
                           QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 1024"),
                           QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 100000")});
  if (!mode.isEmpty()) {
    // The child: starts a scan that lasts minutes and waits to be killed.
    std::unique_ptr<ScanHelper> helper;
    auto start = [&] { helper = sanetest::StartHelper(); };
    if (mode == "worker")
      std::thread(start).join();
    else
      start();
    if (!helper) return;
    auto device = helper->Open("test:0");
    if (!device) return;
    ScanRun run(*device);
    std::atomic<bool> reading{false};
    run.progress = [&](int) { reading = true; };
    std::thread scan([&] { run.Run(); });
    while (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("helper %d\n", int(helper->Pid()));
    std::fflush(stdout);
    scan.join();
    return;
  }
  for (const char *how : {"main", "worker"}) {
    SCOPED_TRACE(how);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("IMM_SCAN_CHILD"), QString::fromLatin1(how));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ScanHelperOrphan.TheHelperEndsWithinASecondOfTheProgramsDeath")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    QElapsedTimer wait;
    wait.start();
    while (!out.contains("helper ") || !out.endsWith('\n')) {
      ASSERT_LT(wait.elapsed(), 20000) << out.toStdString();
      child.waitForReadyRead(100);
      out += child.readAllStandardOutput();
    }
    const int at = out.indexOf("helper ");
    const pid_t pid = pid_t(out.mid(at + 7, out.indexOf('\n', at) - at - 7).toInt());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    ASSERT_EQ(kill(pid_t(child.processId()), SIGKILL), 0);
    child.waitForFinished();
    // Ended: gone, or a zombie its new parent has not reaped yet.
    auto ended = [pid] {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) return true;
      const QByteArray s = stat.readAll();
      const int close = s.lastIndexOf(')');
      return close > 0 && s.mid(close + 2, 1) == "Z";
    };
    QElapsedTimer t;
    t.start();
    while (!ended() && t.elapsed() < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ended()) << "helper " << pid << " still runs after " << t.elapsed() << " ms";
    if (!ended()) kill(pid, SIGKILL);
  }
}

// The GUI thread's event loop, timed by a timer of 5 ms: the longest gap
// over the whole use, and the longest while a scanner call was pending (a
// wait of the GUI thread for the helper, or a busy or progress window up
// over a call on a thread of its own). A call that blocked the GUI thread
// shows as a gap of its whole time-out (at least 500 ms here). Over the whole
// use a loaded machine alone gave gaps of up to 257 ms (windows and message
// boxes being made beside a full parallel test run), so that limit lies
// between the two; while a call is pending the loop does nothing but wait,
// and the limit is 100 ms.
constexpr qint64 kLongestGapMs = 300;
constexpr qint64 kLongestPendingGapMs = 100;

bool ScannerCallPending() {
  if (ScanHelper::GuiWaitsPending() > 0) return true;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TScanProgress *>(w) || qobject_cast<TScanSearchDialog *>(w)) return true;
  return false;
}

class GapMeter {
public:
  GapMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_.start();
  }
  qint64 Longest() {
    Tick();
    return longest_;
  }
  qint64 LongestPending() const { return longestPending_; }
  // How long the loop ran with a call pending, in all.
  qint64 PendingMs() const { return pendingMs_; }
  // The busy windows' texts that were seen on screen.
  QSet<QString> BusyTexts() const { return busyTexts_; }

private:
  void Tick() {
    const qint64 gap = clock_.restart();
    const bool pending = ScannerCallPending();
    longest_ = qMax(longest_, gap);
    if (pending && wasPending_) {
      longestPending_ = qMax(longestPending_, gap);
      pendingMs_ += gap;
    }
    wasPending_ = pending;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<TScanSearchDialog *>(w) && w->isVisible())
        for (QLabel *l : w->findChildren<QLabel *>()) busyTexts_.insert(l->text());
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0, longestPending_ = 0, pendingMs_ = 0;
  QSet<QString> busyTexts_;
  bool wasPending_ = false;
};

// "Config/Scan.cfg" of a program folder: the settings beside it (the device
// list kept there) stay inside the test's own folder.
QString ScanCfgIn(const QString &folder) {
  QDir(folder).mkpath(QStringLiteral("Config"));
  return folder + QStringLiteral("/Config/Scan.cfg");
}

TEST(ScanHelperHang, EveryHungCallIsEndedAfterItsTimeOutAndTold) {
  imagelib::InitImageLibrary();
  ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
  sanetest::OnlyBackend("immhang");
  qputenv("LD_LIBRARY_PATH", IMM_HANG_BACKEND_DIR);
  // The read waits longer than the cancel, which comes at once.
  ScanTimeouts t;
  t.list = t.open = t.start = t.cancel = t.call = 500;
  t.read = 1500;
  SetScanTimeouts(t);
  const QString folder = sanetest::ConfigDir();
  const QString libsane = QStringLiteral("libsane.so.1");
  // A running program has made its windows already: the first one made in a
  // process loads the style and the fonts (over 100 ms seen on a loaded
  // machine), which is no wait for the helper.
  {
    TScanSearchDialog first;
    first.show();
    QCoreApplication::processEvents();
  }
  struct Case {
    const char *hang;
    const char *told;
    QString library;
    const char *busy;  // the busy window shown meanwhile (the scan has its progress window)
  } cases[] = {
      // The library's own sane_init: the helper never says it is up.
      {"init", "(запуск)", QStringLiteral(IMM_HANG_LIBSANE), "Ожидание ответа сканера…"},
      {"list", "(поиск сканеров)", libsane, "Поиск сканеров…"},
      {"open", "(открытие сканера)", libsane, "Открытие сканера…"},
      // The options are read on the GUI thread.
      {"options", "(чтение параметров)", libsane, "Ожидание ответа сканера…"},
      {"control", "(настройка параметра)", libsane, "Ожидание ответа сканера…"},
      {"start", "(начало сканирования)", libsane, nullptr},
      {"read", "(передача данных)", libsane, nullptr},
      {"cancel", "после отмены", libsane, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hang);
    qputenv("IMM_HANG", c.hang);
    QString text;
    auto answered = immtest::answerModal<QMessageBox>(
        [&](QMessageBox *m) {
          text = m->text();
          m->accept();
        },
        20000);
    // The user gives up on the scan that brings nothing.
    std::optional<immtest::ModalAnswer> cancel;
    if (std::string(c.hang) == "cancel")
      cancel.emplace(immtest::answerModalWidget(
          [](QWidget *w) { return qobject_cast<TScanProgress *>(w) != nullptr; },
          [](QWidget *w) {
            QTimer::singleShot(100, w, [w] { static_cast<TScanProgress *>(w)->CancelButtonClick(); });
          },
          20000));
    QElapsedTimer took;
    took.start();
    GapMeter gaps;
    EXPECT_FALSE(TwainAcquireToFile(1, c.library, folder + QStringLiteral("/hang.png"),
                                    ScanCfgIn(folder)));
    EXPECT_LT(gaps.Longest(), kLongestGapMs);
    EXPECT_LT(gaps.LongestPending(), kLongestPendingGapMs);
    // The hung call was waited for in the event loop, for its whole time-out.
    EXPECT_GE(gaps.PendingMs(), 400);
    if (c.busy) {
      EXPECT_TRUE(gaps.BusyTexts().contains(QString::fromUtf8(c.busy))) << gaps.BusyTexts().values().join(u'|').toStdString();
    }
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("драйвер сканера остановлен"))) << text.toStdString();
    EXPECT_LT(took.elapsed(), 5000);
  }
  // A backend that behaves again scans, in a fresh helper.
  qunsetenv("IMM_HANG");
  QImage picture;
  GapMeter gaps;
  EXPECT_TRUE(TwainAcquireToFile(1, QStringLiteral("libsane.so.1"), folder + QStringLiteral("/good.png"),
                                 ScanCfgIn(folder), nullptr, &picture));
  EXPECT_LT(gaps.Longest(), kLongestGapMs);
  EXPECT_LT(gaps.LongestPending(), kLongestPendingGapMs);
  EXPECT_EQ(picture.size(), QSize(64, 64));
  EXPECT_EQ(picture.pixel(10, 10) & 0xffffff, 0x808080u);
}

TEST(ScanHelperHang, TheSourceWindowOpensAtOnceWithTheLastListWhileASearchHangs) {
  ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
  sanetest::OnlyBackend("immhang");
  qputenv("LD_LIBRARY_PATH", IMM_HANG_BACKEND_DIR);
  ScanTimeouts t;
  t.list = 800;
  SetScanTimeouts(t);
  qputenv("IMM_HANG", "list");
  CachedScanDevices() = {{"immhang:0", QStringLiteral("ImMensur"), QStringLiteral("hang"), QStringLiteral("virtual device")}};
  const QString folder = sanetest::ConfigDir();
  QElapsedTimer clock;
  clock.start();
  qint64 openedAfter = -1;
  QString fault, afterRefresh;
  int shown = -1, found = -1;
  auto answered = immtest::answerModal<TScanSourceDialog>(
      [&](TScanSourceDialog *d) {
        openedAfter = clock.elapsed();
        shown = d->DeviceList->count();
        EXPECT_FALSE(d->RefreshButton->isEnabled());  // a search runs
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->RefreshButton->isEnabled(); }, 10000));
        fault = d->StatusLabel->text();
        // The backend behaves again: «Обновить» searches in a fresh helper.
        qunsetenv("IMM_HANG");
        d->RefreshButton->click();
        EXPECT_FALSE(d->RefreshButton->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->RefreshButton->isEnabled(); }, 10000));
        afterRefresh = d->StatusLabel->text();
        found = d->DeviceList->count();
        d->CancelButton->click();
      },
      20000);
  GapMeter gaps;
  TwainSelectSource(QStringLiteral("libsane.so.1"), ScanCfgIn(folder));
  EXPECT_TRUE(*answered);
  EXPECT_LT(gaps.Longest(), kLongestGapMs);
  EXPECT_LT(gaps.LongestPending(), kLongestPendingGapMs);
  EXPECT_LT(openedAfter, 500) << "the window waited for the search";
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(fault.contains(QStringLiteral("(поиск сканеров)"))) << fault.toStdString();
  EXPECT_TRUE(afterRefresh.isEmpty()) << afterRefresh.toStdString();
  EXPECT_EQ(found, 1);
  EXPECT_EQ(CachedScanDevices().size(), 1);
}

}  // namespace

namespace {

// The source window after a restart: the list of the last run's search at
// once (from the settings file), while the fresh search runs; a search that
// fails keeps it, one that ends replaces it and what is kept.
TEST(ScanDeviceCache, TheLastListComesBackAfterARestartWhileTheFreshSearchRuns) {
  ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
  QTemporaryDir program;
  const QString config = ScanCfgIn(program.path());
  const base::AppSettings settings(program.path());
  auto open = [&](std::function<void(TScanSourceDialog *)> look) {
    auto answered = immtest::answerModal<TScanSourceDialog>(
        [&](TScanSourceDialog *d) {
          look(d);
          d->CancelButton->click();
        },
        20000);
    TwainSelectSource(QStringLiteral("libsane.so.1"), config);
    EXPECT_TRUE(*answered);
  };
  auto names = [](TScanSourceDialog *d) {
    QStringList n;
    for (int i = 0; i < d->DeviceList->count(); ++i) n << d->DeviceList->item(i)->toolTip();
    return n;
  };
  auto searched = [](TScanSourceDialog *d) { return QTest::qWaitFor([&] { return d->RefreshButton->isEnabled(); }, 10000); };
  const QStringList testDevices = {QStringLiteral("test:0"), QStringLiteral("test:1")};

  // The first run searches and keeps what it found.
  ASSERT_TRUE(StoredScanDevices(settings).isEmpty());
  sanetest::WriteTestConf();
  qunsetenv("IMM_HANG");
  CachedScanDevices().clear();
  QStringList first;
  open([&](TScanSourceDialog *d) {
    EXPECT_TRUE(searched(d));
    first = names(d);
  });
  EXPECT_EQ(first, testDevices);
  EXPECT_EQ(StoredScanDevices(settings).size(), 2);

  // A fresh start (nothing in memory) whose search hangs.
  sanetest::OnlyBackend("immhang");
  qputenv("LD_LIBRARY_PATH", IMM_HANG_BACKEND_DIR);
  ScanTimeouts t;
  t.list = 800;
  SetScanTimeouts(t);
  qputenv("IMM_HANG", "list");
  CachedScanDevices().clear();
  QStringList atOnce, afterFailure;
  QString fault;
  bool searching = false;
  open([&](TScanSourceDialog *d) {
    atOnce = names(d);
    searching = !d->RefreshButton->isEnabled();
    EXPECT_TRUE(searched(d));
    afterFailure = names(d);
    fault = d->StatusLabel->text();
  });
  EXPECT_EQ(atOnce, testDevices);
  EXPECT_TRUE(searching);
  EXPECT_TRUE(fault.contains(QStringLiteral("(поиск сканеров)"))) << fault.toStdString();
  EXPECT_EQ(afterFailure, testDevices);
  EXPECT_EQ(StoredScanDevices(settings).size(), 2);

  // A search that ends replaces the list, also the one kept.
  qunsetenv("IMM_HANG");
  CachedScanDevices().clear();
  QStringList found;
  open([&](TScanSourceDialog *d) {
    EXPECT_TRUE(searched(d));
    found = names(d);
  });
  // SANE's dll backend puts the backend's name before the device's own.
  EXPECT_EQ(found, QStringList{QStringLiteral("immhang:immhang:0")});
  const QList<ScanDeviceInfo> kept = StoredScanDevices(settings);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].name, QByteArray("immhang:immhang:0"));
  EXPECT_EQ(kept[0].vendor, QStringLiteral("ImMensur"));
  EXPECT_EQ(kept[0].model, QStringLiteral("hang"));
  EXPECT_EQ(kept[0].type, QStringLiteral("virtual device"));
  SetScanTimeouts(ScanTimeouts{});
}

TEST(ScanDeviceCache, WhatIsKeptIsReadBackAsItWasAndAWrongCountGivesNothing) {
  QTemporaryDir program;
  base::AppSettings settings(program.path());
  const QList<ScanDeviceInfo> cases[] = {
      {},
      {{"net:10.0.0.2:plustek:libusb:001:004", QStringLiteral("Plustek"), QStringLiteral("OpticPro/Ёж"),
        QStringLiteral("flatbed scanner")}},
      {{"a", {}, {}, {}}, {"b=c;d", QStringLiteral("x,y"), QStringLiteral("\"\\"), QStringLiteral("%")}},
  };
  for (const QList<ScanDeviceInfo> &devices : cases) {
    StoreScanDevices(settings, devices);
    const QList<ScanDeviceInfo> back = StoredScanDevices(base::AppSettings(program.path()));
    ASSERT_EQ(back.size(), devices.size());
    for (qsizetype i = 0; i < back.size(); ++i) {
      EXPECT_EQ(back[i].name, devices[i].name);
      EXPECT_EQ(back[i].vendor, devices[i].vendor);
      EXPECT_EQ(back[i].model, devices[i].model);
      EXPECT_EQ(back[i].type, devices[i].type);
    }
  }
  for (const char *count : {"many", "-3"}) {
    settings.SetValue(QStringLiteral("ScanDevices/Count"), QString::fromLatin1(count));
    EXPECT_TRUE(StoredScanDevices(settings).isEmpty()) << count;
  }
}

}  // namespace
