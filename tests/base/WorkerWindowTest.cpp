#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "base/WorkerWindow.h"
#include "support/TestSupport.h"

namespace {

// Work as long as `workMs` behind a window shown after `showAfterMs`: the
// caller's timers run meanwhile, the window is up (application-modal) only
// past its delay, and the call returns only after the work, window hidden.
TEST(WorkerWindow, TimersRunTheWindowShowsPastItsDelayAndTheCallReturnsAfterTheWork) {
  const struct {
    const char *what;
    int workMs, showAfterMs;
    bool shown;
  } cases[] = {
      {"at once", 300, 0, true},
      {"past its delay", 500, 100, true},
      {"work quicker than the delay", 20, 400, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QDialog window;
    int ticks = 0, ticksShown = 0;  // of a timer of the caller; with the window up and modal
    std::atomic<bool> done{false};
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      ++ticks;
      if (window.isVisible() && QApplication::activeModalWidget() == &window) ++ticksShown;
    });
    tick.start();
    base::WorkerWindowOptions options;
    options.showAfterMs = c.showAfterMs;
    QString threadName;
    bool onGuiThread = true;
    options.threadName = QStringLiteral("TestWorker");
    base::RunBehindWindow(
        window,
        [&] {
          onGuiThread = QThread::currentThread() == qApp->thread();
          threadName = QThread::currentThread()->objectName();
          QThread::msleep(c.workMs);
          done = true;
        },
        options);
    tick.stop();
    EXPECT_TRUE(done);
    EXPECT_FALSE(onGuiThread);
    EXPECT_EQ(threadName, QStringLiteral("TestWorker"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (c.workMs >= 300) {
      EXPECT_GE(ticks, 5) << "the caller's timers stood still";
    }
    if (!c.shown)
      EXPECT_EQ(ticksShown, 0);
    else if (c.showAfterMs == 0)
      EXPECT_EQ(ticksShown, ticks);
    else  // past its delay only: the first ticks did not see it
      EXPECT_TRUE(ticksShown >= 3 && ticksShown < ticks) << ticksShown << " of " << ticks;
  }
}

// A cancel pressed in the window reaches the work while it runs, and the
// window stays up until the work has ended.
TEST(WorkerWindow, TheWindowsCancelReachesTheWorkAndTheWindowStaysUntilItEnds) {
  QDialog window;
  auto *cancelButton = new QPushButton(QStringLiteral("Отмена"), &window);
  std::atomic<bool> cancel{false};
  QObject::connect(cancelButton, &QPushButton::clicked, [&] { cancel = true; });
  QTimer::singleShot(100, &window, [&] { QTest::mouseClick(cancelButton, Qt::LeftButton); });
  int shownAfterCancel = 0;
  QTimer check;
  check.setInterval(10);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (cancel && window.isVisible()) ++shownAfterCancel;
  });
  check.start();
  int rounds = 0;
  base::RunBehindWindow(window, [&] {
    while (!cancel && rounds < 1000) {
      ++rounds;
      QThread::msleep(5);
    }
    QThread::msleep(150);  // ending takes a while, as a cancelled save does
  });
  check.stop();
  EXPECT_TRUE(cancel);
  EXPECT_LT(rounds, 1000) << "the cancel never reached the work";
  EXPECT_GE(shownAfterCancel, 3) << "the window went before the work had ended";
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
