#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "imagelib/BandedWriter.h"
#include "imagelib/ImageLib.h"
#include "support/TestSupport.h"

namespace {

// Every pixel tells where it came from, so a band written to the wrong rows,
// a swapped channel or a lost padding byte shows.
QImage CodedImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, (y * 3) & 255, (x + 2 * y) & 255));
  return img;
}

QImage ReadBack(const QString &path) {
  QImageReader r(path);
  QImage img = r.read();
  EXPECT_FALSE(img.isNull()) << path.toStdString() << ": " << r.errorString().toStdString();
  return img.convertToFormat(QImage::Format_RGB32);
}

int MaxChannelDifference(const QImage &a, const QImage &b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = qMax(worst, qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
    }
  return worst;
}

class BandedWriterTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path(const QString &name) const { return dir.filePath(name); }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

const char *const kExtensions[] = {"bmp", "jpg", "png", "tif"};

// Bands of uneven heights (one row, a few, the rest) land in their own rows;
// an odd width exercises the BMP row padding and the TIFF strip ends.
TEST_F(BandedWriterTest, BandsOfAnyHeightMakeTheWholePicture) {
  const QImage src = CodedImage(61, 47);
  const int bands[] = {1, 6, 17, 23};
  for (const char *ext : kExtensions) {
    QBuffer file;
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QString error;
    auto writer = imagelib::BandedImageWriter::Create(
        imagelib::FileFormatOfName(QStringLiteral("a.") + QLatin1String(ext)), file, src.size(), 0.0, &error);
    ASSERT_TRUE(writer) << ext << ": " << error.toStdString();
    int y = 0;
    for (int rows : bands) {
      ASSERT_TRUE(writer->WriteBand(src.copy(0, y, src.width(), rows))) << ext;
      y += rows;
    }
    ASSERT_TRUE(writer->Finish()) << ext << ": " << writer->errorString().toStdString();
    const QImage back = QImage::fromData(file.data()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), src.size()) << ext;
    if (QByteArray(ext) == "jpg") EXPECT_LE(MaxChannelDifference(back, src), 40) << ext;
    else EXPECT_EQ(back, src) << ext;
  }
}

// A picture wider than one band's worth of rows is never asked for whole:
// the renderer sees bands of at most BandRowsFor(width) rows, in order.
TEST_F(BandedWriterTest, SaveAsksTheRendererForBandsOnly) {
  const QSize size(4200, 2600);
  const int step = imagelib::BandRowsFor(size.width());
  ASSERT_LT(step, size.height());
  for (const char *ext : kExtensions) {
    QList<QRect> asked;
    QList<int> progress;
    const QString p = path(QStringLiteral("big.%1").arg(QLatin1String(ext)));
    QString error;
    ASSERT_TRUE(imagelib::SaveBanded(
        p, size,
        [&asked](const QRect &band) {
          asked << band;
          QImage img(band.size(), QImage::Format_RGB32);
          img.fill(qRgb(band.top() & 255, 100, 200));
          return img;
        },
        5000.0, &error, [&progress](int done, int) { progress << done; return true; }))
        << ext << ": " << error.toStdString();
    int y = 0;
    for (const QRect &b : asked) {
      EXPECT_EQ(b.top(), y);
      EXPECT_EQ(b.width(), size.width());
      EXPECT_LE(b.height(), step);
      y += b.height();
    }
    EXPECT_EQ(y, size.height()) << ext;
    EXPECT_EQ(progress.last(), size.height()) << ext;
    const QImage back = ReadBack(p);
    ASSERT_EQ(back.size(), size) << ext;
    // The first row of the second band carries that band's colour (JPEG
    // blurs the edge between bands, so it is looked at inside the band).
    const int row = QByteArray(ext) == "jpg" ? step + step / 2 : step;
    EXPECT_NEAR(qRed(back.pixel(10, row)), step & 255, 4) << ext;
    EXPECT_NEAR(back.dotsPerMeterX(), 5000, QByteArray(ext) == "jpg" ? 0 : 1) << ext;
  }
}

// Cancelled in the middle, or stopped by a band that could not be made, the
// save leaves the old file byte for byte and no temporary file behind.
TEST_F(BandedWriterTest, CancelledOrFailedSaveKeepsTheOldFile) {
  const QImage old = CodedImage(40, 30);
  for (const char *ext : kExtensions) {
    const QString p = path(QStringLiteral("keep.%1").arg(QLatin1String(ext)));
    ASSERT_TRUE(imagelib::SaveImageFile(p, old));
    const QByteArray before = immtest::readFileOrFail(p);
    const QSize size(3000, 4000);
    auto band = [](const QRect &r) {
      QImage img(r.size(), QImage::Format_RGB32);
      img.fill(Qt::green);
      return img;
    };
    QString error;
    EXPECT_FALSE(imagelib::SaveBanded(p, size, band, 0.0, &error,
                                      [](int done, int) { return done < 1500; }))
        << ext;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(immtest::readFileOrFail(p), before) << ext;
    int calls = 0;
    EXPECT_FALSE(imagelib::SaveBanded(p, size, [&](const QRect &r) { return ++calls == 2 ? QImage() : band(r); },
                                      0.0, &error))
        << ext;
    EXPECT_EQ(immtest::readFileOrFail(p), before) << ext;
    EXPECT_EQ(files(), QStringList{QFileInfo(p).fileName()}) << ext;
    QFile::remove(p);
  }
}

TEST_F(BandedWriterTest, FormatsAndLimits) {
  using imagelib::FileFormat;
  const struct { const char *name; FileFormat f; } names[] = {
      {"a.BMP", FileFormat::Bmp}, {"a.jpeg", FileFormat::Jpeg}, {"a.Jpg", FileFormat::Jpeg},
      {"a.png", FileFormat::Png}, {"a.tiff", FileFormat::Tiff}, {"a.tif", FileFormat::Tiff},
      {"a.gif", FileFormat::None}, {"bmp", FileFormat::None}};
  for (const auto &n : names) EXPECT_EQ(imagelib::FileFormatOfName(QString::fromLatin1(n.name)), n.f) << n.name;
  // Sizes the format cannot hold are refused before a byte is written, and
  // no file is made.
  const struct { const char *name; QSize size; const char *told; } tooLarge[] = {
      {"huge.jpg", {70000, 10}, "JPEG"}, {"huge.bmp", {40000, 40000}, "BMP"}};
  for (const auto &t : tooLarge) {
    QString error;
    EXPECT_FALSE(imagelib::SaveBanded(path(QString::fromLatin1(t.name)), t.size,
                                      [](const QRect &r) { return QImage(r.size(), QImage::Format_RGB32); }, 0, &error));
    EXPECT_TRUE(error.contains(QLatin1String(t.told))) << error.toStdString();
  }
  EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
  // A band of the wrong width or past the last row is an error, not a crash.
  QBuffer file;
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QString error;
  auto w = imagelib::BandedImageWriter::Create(FileFormat::Png, file, QSize(10, 4), 0, &error);
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->WriteBand(QImage(9, 2, QImage::Format_RGB32)));
  EXPECT_FALSE(w->Finish());
}

}  // namespace
