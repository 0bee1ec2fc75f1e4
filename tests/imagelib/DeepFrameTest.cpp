// Frames of more than 8 bits: saved at 16 bits of grey where the format holds
// them (read back through Qt's own readers), as the 8-bit picture elsewhere,
// and the old file kept when a write fails.
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include "imagelib/BandedWriter.h"
#include "imagelib/DeepFrame.h"
#include "imagelib/FileTags.h"
#include "support/DiskLimits.h"
#include "support/TestSupport.h"

namespace {

// Samples of `bits` that run through the whole range, its ends included,
// and differ in their low bits from pixel to pixel, so a dropped low bit, a
// swapped byte or a shifted row shows.
imagelib::DeepFrame MakeFrame(int w, int h, int bits) {
  imagelib::DeepFrame f;
  f.bits = bits;
  f.samples = QImage(w, h, QImage::Format_Grayscale16);
  f.picture = QImage(w, h, QImage::Format_RGB32);
  const quint32 top = (1u << bits) - 1u;
  for (int y = 0; y < h; ++y) {
    auto *row = reinterpret_cast<quint16 *>(f.samples.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const quint32 i = quint32(y * w + x);
      const quint16 v = i == 0 ? 0 : i == 1 ? quint16(top) : quint16((i * 2654435761u >> 7) & top);
      row[x] = v;
      const int v8 = v >> (bits - 8);
      f.picture.setPixel(x, y, qRgb(v8, v8, v8));
    }
  }
  return f;
}

// The significant bits a PNG's sBIT chunk states (0 without one).
int PngSignificantBits(const QByteArray &png) {
  const qsizetype at = png.indexOf("sBIT");
  return at < 0 || at + 4 >= png.size() ? 0 : quint8(png.at(at + 4));
}

class DeepFrameTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(DeepFrameTest, DeepFramesReadBackAtSixteenBitsWithEverySampleKept) {
  const double dpm = 250000.0;  // 4 µm pixels
  const QString note = QStringLiteral("Объектив 10x");
  // Odd widths for the row ends; 4100 wide has more rows than one band.
  const struct {
    int w, h;
  } sizes[] = {{37, 5}, {4100, 1030}};
  for (const auto size : sizes)
    for (int bits : {10, 12, 16})
      for (const char *ext : {"png", "tif"}) {
        SCOPED_TRACE(::testing::Message() << ext << " " << bits << " bits " << size.w << " wide");
        const imagelib::DeepFrame frame = MakeFrame(size.w, size.h, bits);
        const QString file = path(QStringLiteral("frame.%1").arg(QLatin1String(ext)));
        QString error;
        ASSERT_TRUE(imagelib::SaveFrameFile(file, frame, &error, dpm, note)) << error.toStdString();

        QImageReader reader(file);
        const QImage back = reader.read();
        ASSERT_EQ(back.format(), QImage::Format_Grayscale16) << reader.errorString().toStdString();
        ASSERT_EQ(back.size(), frame.samples.size());
        qint64 wrong = 0, lost = 0;
        for (int y = 0; y < back.height(); ++y) {
          const auto *got = reinterpret_cast<const quint16 *>(back.constScanLine(y));
          const auto *was = reinterpret_cast<const quint16 *>(frame.samples.constScanLine(y));
          for (int x = 0; x < back.width(); ++x) {
            if (got[x] != imagelib::WidenedSample(was[x], bits)) ++wrong;
            if (got[x] >> (16 - bits) != was[x]) ++lost;
          }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(lost, 0);

        const imagelib::FileTags tags = imagelib::ReadFileTags(file);
        EXPECT_EQ(tags.bitsPerSample, 16);
        EXPECT_NEAR(tags.DotsPerMetreX(), dpm, dpm * 1e-6);
        EXPECT_TRUE(tags.texts.contains(note)) << tags.texts.join(u'|').toStdString();
        if (QByteArray(ext) == "png") {
          EXPECT_EQ(PngSignificantBits(immtest::readFileOrFail(file)), bits);
        }
      }
}

TEST(WidenedSample, TopBitsRepeatBelowSoTheFullRangeIsReached) {
  const struct {
    quint16 v;
    int bits;
    quint16 widened;
  } cases[] = {{0, 10, 0},          {1023, 10, 65535}, {512, 10, 0x8020}, {4095, 12, 65535},
               {2048, 12, 32776},   {1, 12, 0x0010},   {0xABCD, 16, 0xABCD}, {511, 9, 65535}};
  for (const auto &c : cases) EXPECT_EQ(imagelib::WidenedSample(c.v, c.bits), c.widened) << c.v << "/" << c.bits;
}

TEST_F(DeepFrameTest, JpegAndBmpTakeTheEightBitPicture) {
  const imagelib::DeepFrame frame = MakeFrame(64, 48, 12);
  for (const char *ext : {"bmp", "jpg"}) {
    SCOPED_TRACE(ext);
    const QString file = path(QStringLiteral("frame.%1").arg(QLatin1String(ext)));
    ASSERT_TRUE(imagelib::SaveFrameFile(file, frame, nullptr, 0.0, {}));
    EXPECT_EQ(imagelib::ReadFileTags(file).bitsPerSample, 8);
    const QImage back = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), frame.picture.size());
    if (QByteArray(ext) == "bmp") {
      EXPECT_EQ(back, frame.picture);
    }
  }
  // An 8-bit frame goes to a PNG as its picture, in colour.
  imagelib::DeepFrame plain;
  plain.picture = immtest::makePhotoLike(40, 30, 3);
  ASSERT_TRUE(imagelib::SaveFrameFile(path("plain.png"), plain));
  EXPECT_EQ(QImage(path("plain.png")).convertToFormat(QImage::Format_RGB32), plain.picture);
  EXPECT_EQ(imagelib::ReadFileTags(path("plain.png")).bitsPerSample, 8);
}

TEST_F(DeepFrameTest, AFailedDeepWriteKeepsTheOldFile) {
  for (const char *ext : {"png", "tif"}) {
    SCOPED_TRACE(ext);
    const QString file = path(QStringLiteral("kept.%1").arg(QLatin1String(ext)));
    ASSERT_TRUE(imagelib::SaveFrameFile(file, MakeFrame(16, 16, 12)));
    const QByteArray before = immtest::readFileOrFail(file);
    const QByteArray answer = immtest::runUnderFileSizeLimit(4096, [&] {
      QString error;
      return imagelib::SaveFrameFile(file, MakeFrame(300, 200, 16), &error) ? QByteArray("ok") : error.toUtf8();
    });
    EXPECT_EQ(QString::fromUtf8(answer), QStringLiteral("файл превышает допустимый размер"));
    EXPECT_EQ(immtest::readFileOrFail(file), before);
  }
}

TEST(DepthDropNotice, ToldOnceWhileTheTemplateDropsTheDepth) {
  imagelib::DepthDropNotice notice;
  const struct {
    const char *path;
    bool deep;
    bool told;
  } steps[] = {
      {"Кадр.jpg", false, false},  // an 8-bit frame loses nothing
      {"Кадр.jpg", true, true},   {"Кадр.jpg", true, false}, {"Кадр.bmp", true, false},
      {"Кадр.png", true, false},  // keeps the depth: the next drop is told again
      {"Кадр.BMP", true, true},   {"Кадр.jpeg", true, false}, {"Кадр.tif", false, false},
      {"Кадр.jpg", true, true},
  };
  int i = 0;
  for (const auto &s : steps) EXPECT_EQ(notice.ShouldTell(QString::fromUtf8(s.path), s.deep), s.told) << "step " << i++;
}

}  // namespace
