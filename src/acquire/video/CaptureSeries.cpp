/*
 * Takes a run of frames at a fixed interval as a small state machine on the GUI thread. Tick asks
 * for a frame, FrameArrived passes it to Saving, a one-thread pool writes it, and OnSaved, queued
 * back, counts it and hands it on. awaiting_ and saving_ mark the frame in hand, and generation_
 * tells a result of an ended series from a current one. A series that completes, fails or is
 * stopped goes through End, which reports the outcome through Finished.
 */
#include "acquire/video/CaptureSeries.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CaptureSeries)
};

}  // namespace

CaptureSeries::CaptureSeries(QObject *parent) : QObject(parent) {
  pool_.setMaxThreadCount(1);
  tick_.setTimerType(Qt::PreciseTimer);
  connect(&tick_, &QTimer::timeout, this, &CaptureSeries::Tick);
  progress_.setInterval(250);
  connect(&progress_, &QTimer::timeout, this, &CaptureSeries::Progress);
}

CaptureSeries::~CaptureSeries() {
  ++generation_;
  // The job holds a plain this, so it must end before the members go.
  pool_.waitForDone();
}

bool CaptureSeries::Start(int count, qint64 intervalMs) {
  if (running_ || count < 1 || intervalMs < kMinIntervalMs || intervalMs > kMaxIntervalMs)
    return false;
  running_ = true;
  awaiting_ = saving_ = false;
  count_ = count;
  done_ = requested_ = skipped_ = 0;
  interval_ = intervalMs;
  ++generation_;
  tick_.start(int(intervalMs));
  progress_.start();
  // QTimer first fires after a whole interval, so the first frame is asked for by hand.
  Tick();
  return true;
}

void CaptureSeries::Tick() {
  if (!running_)
    return;
  sinceTick_.start();
  if (requested_ >= count_) {
    tick_.stop();
    return;
  }
  if (awaiting_ || saving_) {
    // The previous frame is still in hand: this one is left out, and told.
    ++skipped_;
    // A skipped tick uses up its place: with 20 asked for and 2 skipped, 18 are saved.
    ++requested_;
    emit Progress();
    if (requested_ >= count_ && !awaiting_ && !saving_)
      End(QString());
    return;
  }
  ++requested_;
  // Set before the call, so that an answer given inside RequestFrame is not dropped by
  // FrameArrived.
  awaiting_ = true;
  emit Progress();
  if (RequestFrame)
    RequestFrame();
}

void CaptureSeries::FrameArrived(const QImage &frame) {
  if (!running_ || !awaiting_)
    return;
  awaiting_ = false;
  if (frame.isNull())
    return FrameFailed(Texts::tr("видеокадр не получен"));
  Saving(frame);
}

void CaptureSeries::FrameFailed(const QString &why) {
  if (!running_)
    return;
  awaiting_ = false;
  End(Texts::tr("Серия остановлена на кадре %1 из %2: %3").arg(done_ + 1).arg(count_).arg(why));
}

void CaptureSeries::Saving(const QImage &frame) {
  saving_ = true;
  const QString path = NextName ? NextName() : QString();
  const quint64 gen = generation_;
  // Copies, so that the job does not read members the GUI thread may change meanwhile.
  auto prepare = Prepare;
  auto save = Save;
  pool_.start([this, gen, path, frame, prepare, save] {
    const QImage picture = prepare ? prepare(frame) : frame;
    QString error;
    const bool ok = save && save(path, picture, &error);
    QMetaObject::invokeMethod(
        this, [this, gen, path, picture, ok, error] { OnSaved(gen, path, picture, ok, error); },
        Qt::QueuedConnection);
  });
}

void CaptureSeries::OnSaved(quint64 generation, const QString &path, const QImage &picture, bool ok,
                            const QString &error) {
  if (generation != generation_)
    return;  // handed on by Stop already
  saving_ = false;
  if (!ok) {
    End(Texts::tr("Серия остановлена: не удалось сохранить видеокадр в файл\n%1\n%2").arg(path, error));
    return;
  }
  ++done_;
  if (NameUsed)
    NameUsed();
  if (Saved)
    Saved(path, picture);
  emit Progress();
  if (requested_ >= count_ && !awaiting_)
    End(QString());
}

void CaptureSeries::Stop() {
  if (!running_)
    return;
  // The frame on the save thread is finished and handed on: it was taken
  // before the stop, and a file must not appear after it.
  if (saving_) {
    // Waiting ends the write, but its result is still a posted event; sending it runs OnSaved now.
    // That may call End itself, hence the second test of running_.
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  if (running_)
    End(QString());
}

void CaptureSeries::End(const QString &error) {
  // The state is settled before the signals, so a slot of Finished may start a new series.
  running_ = awaiting_ = false;
  tick_.stop();
  progress_.stop();
  ++generation_;
  if (saving_) {
    pool_.waitForDone();
    saving_ = false;
  }
  emit Progress();
  emit Finished(error);
}

QString CaptureSeries::DurationText(qint64 ms) {
  ms = std::max<qint64>(0, ms);
  const qint64 s = ms / 1000;
  return QStringLiteral("%1:%2:%3")
                  .arg(s / 3600, 2, 10, QLatin1Char('0'))
                  .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString CaptureSeries::ProgressText() const {
  if (!running_)
    return Texts::tr("Серия: сохранено %1 из %2%3")
        .arg(done_)
        .arg(count_)
        .arg(skipped_ ? Texts::tr(", пропущено %1").arg(skipped_) : QString());
  const int shown = std::min(std::max(requested_, 1), count_);
  QString text = Texts::tr("Кадр %1 из %2").arg(shown).arg(count_);
  if (requested_ < count_) {
    // With 4200 ms left, 5199 / 1000 gives 5, shown as 00:00:05.
    const qint64 left = tick_.isActive() ? tick_.remainingTime() : 0;
    // Round up: "через 00:00:01" until the tick itself.
    text += Texts::tr(", следующий через ") + DurationText((left + 999) / 1000 * 1000);
  }
  if (skipped_)
    text += Texts::tr(", пропущено %1").arg(skipped_);
  return text;
}
