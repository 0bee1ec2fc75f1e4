#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "imagelib/ImageLib.h"
#include "workspace/Serviceunit.h"
#include "workspace/TileBatch.h"
#include "support/TestSupport.h"

namespace {

class TileBatchTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  const QColor face = QColor(212, 208, 200);

  // JPEGs (reduced decoding) and PNGs (decoded in full for their tiles) of
  // different sizes, one turned upright.
  QStringList makeFiles(int count, int w = 400, int h = 300) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      const QString p = dir.filePath(QStringLiteral("f%1.%2").arg(i).arg(i % 2 ? "png" : "jpg"));
      immtest::writeImageOrFail(p, immtest::makePhotoLike(w + 40 * i, i == 2 ? w : h, unsigned(i + 1)));
      paths << p;
    }
    return paths;
  }
};

TEST_F(TileBatchTest, TilesInListOrderAndTheLastPictureDecodedOnce) {
  const QStringList paths = makeFiles(5);
  TileBatch batch(paths, kTileW, kTileH, face);
  ASSERT_EQ(batch.count(), 5);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(batch.waitForTile(i),
              TileOfThumbnail(imagelib::LoadImageThumbnail(paths[i], kTileW, kTileH), kTileW, kTileH, face));
  }
  QImage expected;
  ASSERT_TRUE(imagelib::LoadImageFile(paths[4], expected));
  const QImage picture = batch.takePicture();
  EXPECT_EQ(picture, expected);
  // Its tile is that picture reduced into the box, proportions kept, centred.
  const QImage tile = batch.waitForTile(4);
  ASSERT_EQ(tile.size(), QSize(kTileW, kTileH));
  const QSize fit = expected.size().scaled(kTileW, kTileH, Qt::KeepAspectRatio);
  // A border beside or above the picture.
  EXPECT_EQ(fit.height() < kTileH ? tile.pixelColor(kTileW / 2, 0) : tile.pixelColor(0, kTileH / 2), face);
  const QRgb centre = tile.pixel(kTileW / 2, kTileH / 2);
  const QRgb shown = imagelib::ReducedToFit(expected, kTileW, kTileH)
                         .pixel(fit.width() / 2, fit.height() / 2);
  EXPECT_NEAR(qRed(centre), qRed(shown), 2);
  EXPECT_NEAR(qGreen(centre), qGreen(shown), 2);
  EXPECT_TRUE(batch.takePicture().isNull());  // handed over once
}

TEST_F(TileBatchTest, UnreadableLastFileGivesNoPictureAndTheUnreadableTile) {
  QStringList paths = makeFiles(2);
  const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  paths << bad;
  TileBatch batch(paths, kTileW, kTileH, face);
  QString error;
  EXPECT_TRUE(batch.takePicture(&error).isNull());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(batch.waitForTile(2), TileOfThumbnail(QImage(), kTileW, kTileH, face));
  EXPECT_FALSE(batch.waitForTile(0).isNull());
}

TEST_F(TileBatchTest, DecodedBytesInFlightStayWithinTheBudget) {
  // PNG tiles are decoded in full: 1200 x 900 pictures, 4.3 MB each.
  const QStringList paths = makeFiles(9, 1200, 900);
  qint64 largest = 0;
  for (int i = 0; i < paths.size(); ++i)
    largest = std::max(largest, imagelib::DecodeBytes(paths[i], i + 1 < paths.size() ? QSize(kTileW, kTileH) : QSize()));
  ASSERT_GT(largest, 4000000);
  // budget -> what may be in flight at once
  for (qint64 budget : {qint64(1), largest, 2 * largest + 1}) {
    SCOPED_TRACE(budget);
    TileBatch batch(paths, kTileW, kTileH, face, budget);
    for (int i = 0; i < batch.count(); ++i) EXPECT_FALSE(batch.waitForTile(i).isNull());
    EXPECT_FALSE(batch.takePicture().isNull());
    // A job larger than the budget still runs, alone.
    EXPECT_LE(batch.peakBytesInFlight(), std::max(budget, largest));
    EXPECT_GT(batch.peakBytesInFlight(), 0);
  }
}

TEST_F(TileBatchTest, TilesDoNotWaitBehindWorkOnQtsGlobalPool) {
  // Qt's painting hands fills to the global pool; here every thread of it is
  // busy, and the tiles still come.
  QThreadPool *global = QThreadPool::globalInstance();
  QSemaphore release;
  for (int i = 0; i < global->maxThreadCount(); ++i) global->start([&release] { release.acquire(); });
  const QStringList paths = makeFiles(3);
  bool done = false;
  {
    TileBatch batch(paths, kTileW, kTileH, face);
    done = QTest::qWaitFor([&] { return batch.isTileReady(0) && batch.isTileReady(1) && batch.isTileReady(2); }, 10000);
  }
  release.release(global->maxThreadCount());
  global->waitForDone();
  EXPECT_TRUE(done);
}

}  // namespace
