#pragma once
// A timed series of frames: `count` frames, one every `interval`, the first
// at once. Each frame is prepared (crop, scale) and written on a thread of
// its own, so the GUI thread only asks for frames and hands the saved ones
// on. One frame is in hand at a time: a tick that comes while the previous
// frame is still being fetched or saved is skipped and counted. A frame that
// could not be had or saved ends the series with the reason.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>

class CaptureSeries : public QObject {
  Q_OBJECT
public:
  explicit CaptureSeries(QObject *parent = nullptr);
  ~CaptureSeries() override;

  static constexpr qint64 kMinIntervalMs = 100;
  static constexpr qint64 kMaxIntervalMs = 24LL * 3600 * 1000;

  // Asks the device for the next frame; the answer comes through
  // FrameArrived or FrameFailed.
  std::function<void()> RequestFrame;
  // The frame as it is saved (crop, scale); runs on the save thread.
  std::function<QImage(const QImage &)> Prepare;
  // The name for the next frame (the first free number); the counter moves
  // on only through NameUsed, after the frame reached the disk.
  std::function<QString()> NextName;
  std::function<void()> NameUsed;
  // Writes the picture; runs on the save thread. False with the reason.
  std::function<bool(const QString &path, const QImage &picture, QString *error)> Save;
  // A frame saved: its name and picture (for the working list).
  std::function<void(const QString &path, const QImage &picture)> Saved;

  // False when the count or the interval are out of range or one runs.
  bool Start(int count, qint64 intervalMs);
  // Ends the series; a frame being written is finished and handed on first,
  // so nothing is written after this returns.
  void Stop();
  bool IsRunning() const { return running_; }

  void FrameArrived(const QImage &frame);
  void FrameFailed(const QString &why);
  // Whether a requested frame is awaited (the window's frames go here then).
  bool AwaitsFrame() const { return running_ && awaiting_; }

  int Count() const { return count_; }
  int Done() const { return done_; }
  int Skipped() const { return skipped_; }
  // "Кадр 3 из 20, следующий через 00:00:05".
  QString ProgressText() const;

  // Whole seconds as "00:00:05".
  static QString DurationText(qint64 ms);

signals:
  void Progress();
  // `error` is empty when every frame was saved or the user stopped it.
  void Finished(const QString &error);

private:
  void Tick();
  void Saving(const QImage &frame);
  void OnSaved(quint64 generation, const QString &path, const QImage &picture, bool ok, const QString &error);
  void End(const QString &error);

  QTimer tick_, progress_;
  QElapsedTimer sinceTick_;
  QThreadPool pool_;
  bool running_ = false, awaiting_ = false, saving_ = false;
  int count_ = 0, done_ = 0, requested_ = 0, skipped_ = 0;
  qint64 interval_ = 0;
  quint64 generation_ = 0;
};
