#include "workspace/TileBatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <vector>

#include "imagelib/ImageLib.h"
#include "workspace/Serviceunit.h"

struct TileBatch::Shared {
  // Read by every job at once: only through at(), since operator[] on a list
  // that still shares its data with the caller's detaches, that is writes.
  QStringList paths;
  int tileW, tileH;
  QColor face;
  qint64 budget;

  mutable QMutex lock;
  QWaitCondition admitted;
  TileBatch *owner;  // null once the batch is gone
  int nextTicket = 0;
  qint64 inFlight = 0, peak = 0;
  std::vector<QImage> tiles;
  std::vector<char> ready;
  QImage picture;
  QString pictureError;

  // The full picture of the last file and its tile, made from it.
  void decodeLast(QImage &tile, QImage &pic, QString &error) {
    const int n = int(paths.size());
    imagelib::LoadImageFile(paths.at(n - 1), pic, &error);
    tile = TileOfThumbnail(imagelib::ReducedToFit(pic, tileW, tileH), tileW, tileH, face);
  }

  // Job `ticket`: 0 is the last file's picture, k > 0 the tile of file k - 1.
  void run(int ticket) {
    const int n = int(paths.size());
    const bool last = ticket == 0;
    const int index = last ? n - 1 : ticket - 1;
    // The header is read before admission, off the GUI thread.
    const qint64 bytes = last ? imagelib::DecodeBytes(paths.at(index))
                              : imagelib::DecodeBytes(paths.at(index), QSize(tileW, tileH));
    {
      QMutexLocker l(&lock);
      while (owner && !(nextTicket == ticket && (inFlight == 0 || inFlight + bytes <= budget)))
        admitted.wait(&lock);
      if (!owner) {
        ++nextTicket;
        admitted.wakeAll();
        return;
      }
      ++nextTicket;
      inFlight += bytes;
      peak = std::max(peak, inFlight);
      admitted.wakeAll();
    }
    QImage tile, pic;
    QString error;
    if (last) decodeLast(tile, pic, error);
    else tile = TileOfThumbnail(imagelib::LoadImageThumbnail(paths.at(index), tileW, tileH), tileW, tileH, face);
    QMutexLocker l(&lock);
    inFlight -= bytes;
    admitted.wakeAll();
    tiles[size_t(index)] = std::move(tile);
    if (last) {
      picture = std::move(pic);
      pictureError = error;
    }
    ready[size_t(index)] = 1;
    // Posted under the lock: the owner cannot be destroyed meanwhile, and its
    // destruction drops what is still pending.
    if (owner)
      QMetaObject::invokeMethod(owner, [o = owner, index] { emit o->tileReady(index); }, Qt::QueuedConnection);
  }
};

QThreadPool *TileBatch::Pool() {
  // Owned by the application object, so that its jobs end (it waits for
  // them) while the application and its image plugins still exist.
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    pool->setObjectName(QStringLiteral("TilePool"));
  }
  return pool;
}

TileBatch::TileBatch(const QStringList &paths, int tileW, int tileH, const QColor &face, qint64 budget,
                     QObject *parent)
    : QObject(parent), d_(std::make_shared<Shared>()) {
  d_->paths = paths;
  d_->tileW = tileW;
  d_->tileH = tileH;
  d_->face = face;
  d_->budget = budget;
  d_->owner = this;
  d_->tiles.resize(size_t(paths.size()));
  d_->ready.assign(size_t(paths.size()), 0);
  // The queue is first in, first out: the jobs start in ticket order.
  for (int ticket = 0; ticket < int(paths.size()); ++ticket)
    Pool()->start([d = d_, ticket] { d->run(ticket); });
}

TileBatch::~TileBatch() {
  QMutexLocker l(&d_->lock);
  d_->owner = nullptr;
  d_->admitted.wakeAll();
}

int TileBatch::count() const { return int(d_->paths.size()); }

bool TileBatch::isTileReady(int index) const {
  QMutexLocker l(&d_->lock);
  return index >= 0 && index < count() && d_->ready[size_t(index)];
}

void TileBatch::waitFor(int index) {
  if (isTileReady(index)) return;
  QEventLoop loop;
  connect(this, &TileBatch::tileReady, &loop, [&](int i) {
    if (i == index) loop.quit();
  });
  if (!isTileReady(index)) loop.exec();
}

QImage TileBatch::waitForTile(int index) {
  if (index < 0 || index >= count()) return {};
  waitFor(index);
  QMutexLocker l(&d_->lock);
  return d_->tiles[size_t(index)];
}

QImage TileBatch::takePicture(QString *error) {
  if (count() == 0) return {};
  waitFor(count() - 1);
  QMutexLocker l(&d_->lock);
  if (error) *error = d_->pictureError;
  return std::exchange(d_->picture, QImage());
}

qint64 TileBatch::peakBytesInFlight() const {
  QMutexLocker l(&d_->lock);
  return d_->peak;
}
