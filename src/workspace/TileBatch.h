#pragma once
// The decoding behind one open of several files: the album tiles ahead of
// the GUI thread, which takes them in list order, and the last file's full
// picture beside them (its tile is made from it, so the picture shown is
// decoded once).
//
// The jobs run on a thread pool of their own, not on Qt's global pool, which
// Qt's raster engine uses for its large fills: a window painting meanwhile
// does not wait behind our decoding. They are admitted in list order (the
// last file's picture first) while the decoded pictures of the admitted,
// unfinished jobs stay within a budget of bytes; one job is always admitted,
// however large, so every file is decoded.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>

class QThreadPool;

class TileBatch : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kDefaultBudget = qint64(1) << 30;

  // Starts at once. Tiles are tileW x tileH on `face`, as TileOfThumbnail
  // makes them.
  TileBatch(const QStringList &paths, int tileW, int tileH, const QColor &face,
            qint64 budget = kDefaultBudget, QObject *parent = nullptr);
  // Jobs not yet admitted are dropped; running ones finish on their own.
  ~TileBatch() override;

  int count() const;
  bool isTileReady(int index) const;
  // Waits for tile `index`, running the event loop meanwhile (the windows
  // keep painting), and returns it.
  QImage waitForTile(int index);
  // Waits like waitForTile for the last file's full picture (32-bit RGB, as
  // imagelib::LoadImageFile reads it) and hands it over; null when the file
  // could not be read, with the reason in `error`.
  QImage takePicture(QString *error = nullptr);

  // The most bytes that were admitted at one time.
  qint64 peakBytesInFlight() const;

  // The pool the jobs run on: one thread fewer than the processor has, so
  // the GUI thread keeps one.
  static QThreadPool *Pool();

signals:
  // Tile `index` (and, for the last one, the picture) is ready.
  void tileReady(int index);

private:
  struct Shared;
  std::shared_ptr<Shared> d_;
  void waitFor(int index);
};
