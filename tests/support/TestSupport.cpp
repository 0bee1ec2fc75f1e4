/*
 * Gives the tests their handling of modal windows, mouse moves, drawn pictures and files. Modal
 * windows are watched by 10 ms timers, which tick only while an event loop runs, a dialog's own
 * loop included. A pending answer is a state shared by its handle and its timer callback; an
 * answer, a timeout and a cancel each end the wait through stopPoll, which also lowers the
 * process-wide count.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTest>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace immtest {

struct ModalAnswer::State {
  bool done = false;
  QPointer<QTimer> poll;
};

namespace {
int pendingAnswers = 0;

// A null poll means the wait has already ended, so a cancel after an answer or a timeout does not
// lower the count twice.
void stopPoll(ModalAnswer::State &s) {
  if (!s.poll) return;
  s.poll->stop();
  // This may run inside the timer's own timeout signal, where a direct delete would destroy the
  // object still emitting.
  s.poll->deleteLater();
  s.poll.clear();
  --pendingAnswers;
}
}  // namespace

ModalAnswer &ModalAnswer::operator=(ModalAnswer &&other) noexcept {
  if (this != &other) {
    // Dropping the old state alone would leave its timer ticking and counted as pending.
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool ModalAnswer::operator*() const { return state_ && state_->done; }

void ModalAnswer::cancel() {
  if (state_) stopPoll(*state_);
}

int pendingModalAnswers() { return pendingAnswers; }

ModalAnswer answerModalWidget(std::function<bool(QWidget *)> match, std::function<void(QWidget *)> act,
                              int timeoutMs, bool failOnTimeout) {
  auto state = std::make_shared<ModalAnswer::State>();
  auto *poll = new QTimer(qApp);
  state->poll = poll;
  ++pendingAnswers;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  poll->setInterval(10);
  // The lambda holds the state weakly: once the answer's scope has ended the
  // timer is gone, and nothing here outlives it.
  std::weak_ptr<ModalAnswer::State> weak = state;
  QObject::connect(poll, &QTimer::timeout, poll, [=]() {
    // The lock also keeps the state alive through act, even if the handle goes meanwhile.
    const auto s = weak.lock();
    if (!s) return;
    QWidget *w = QApplication::activeModalWidget();
    if (w && match(w) && w->isVisible()) {
      // Stopped before act, which may run an event loop of its own: another tick there could
      // answer the same window again.
      stopPoll(*s);
      act(w);
      s->done = true;
      return;
    }
    if (clock->elapsed() >= timeoutMs) {
      stopPoll(*s);
      if (failOnTimeout)
        ADD_FAILURE() << "expected modal window did not appear within " << timeoutMs << " ms";
      // Rescue: close whatever modal window blocks the test.
      while (QWidget *m = QApplication::activeModalWidget()) {
        m->close();
        // A window that refuses to close stays the active one; without this the loop would never
        // end.
        if (QApplication::activeModalWidget() == m) break;
      }
    }
  });
  poll->start();
  return ModalAnswer(state);
}

bool noModalWhile(const std::function<void()> &action, int ms) {
  return noModalWhile(action, ms, [](QWidget *) { return true; });
}

bool noModalWhile(const std::function<void()> &action, int ms, const std::function<bool(QWidget *)> &match) {
  bool appeared = false;
  QWidget *const outer = QApplication::activeModalWidget();  // the window the test runs in, if any
  QTimer poll;
  poll.setInterval(10);
  // Ticks inside action too when that runs an event loop, so a dialog blocking there is closed and
  // action can return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (w && w != outer && w->isVisible() && match(w)) {
      appeared = true;
      w->close();
    }
  });
  poll.start();
  action();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QTest::qWait(10);
  poll.stop();
  return !appeared;
}

void MoveMouse(QWidget *w, QPoint p, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = Qt::NoButton;
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

QImage makePhotoLike(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int n = int(rng.bounded(16));
      // With w = 400, x = 200 gives red 200 * 255 / 399 = 127 plus noise of 0 to 15; qMax avoids a
      // division by zero at width 1.
      line[x] = qRgb((x * 255 / qMax(1, w - 1) + n) & 255, (y * 255 / qMax(1, h - 1) + n) & 255,
                     ((x + y) * 127 / qMax(1, w + h) + 64 + n) & 255);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 6; ++i) {
    p.setBrush(QColor::fromHsv(int(rng.bounded(360)), 160, 200));
    p.setPen(Qt::NoPen);
    int r = qMax(2, qMin(w, h) / 8);
    p.drawEllipse(QPoint(int(rng.bounded(qMax(1, w))), int(rng.bounded(qMax(1, h)))), r, r);
  }
  return img;
}

void writeImageOrFail(const QString &path, const QImage &img, int quality) {
  QImageWriter writer(path);
  writer.setQuality(quality);
  if (!writer.write(img)) ADD_FAILURE() << "cannot write fixture " << path.toStdString() << ": "
                                        << writer.errorString().toStdString();
}

QByteArray readFileOrFail(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return {};
  }
  return f.readAll();
}

QString freshProgramFolder() {
  static std::unique_ptr<QTemporaryDir> dir;
  // The assignment removes the previous call's folder, so paths taken from it stop existing here.
  dir = std::make_unique<QTemporaryDir>();
  QString path = QDir(dir->path()).absolutePath();
  qputenv("IMMENSUR_HOME", path.toUtf8());
  return path;
}

}  // namespace immtest
