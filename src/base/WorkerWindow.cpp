/*
 * Runs a function on a thread of its own while a local event loop serves the caller's thread, and
 * returns after the join.
 */
#include "base/WorkerWindow.h"

#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace base {

void RunBehindWindow(QWidget &window, const std::function<void()> &work, const WorkerWindowOptions &options) {
  QPointer<QWidget> shown(&window);
  window.setWindowModality(Qt::ApplicationModal);
  std::unique_ptr<QThread> worker(QThread::create(work));
  if (!options.threadName.isEmpty())
    worker->setObjectName(options.threadName);
  QEventLoop loop;
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  QTimer later;
  later.setSingleShot(true);
  QObject::connect(&later, &QTimer::timeout, &window, &QWidget::show);
  worker->start();
  if (options.showAfterMs > 0)
    later.start(options.showAfterMs);
  else
    window.show();
  // If the worker ends between this check and exec(), the quit is already queued to this thread,
  // so the loop handles it and returns.
  if (!worker->isFinished())
    loop.exec(options.userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  worker->wait();
  later.stop();
  if (shown)
    shown->hide();
}

}  // namespace base
