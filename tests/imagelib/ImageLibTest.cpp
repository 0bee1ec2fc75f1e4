#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include "imagelib/ImageLib.h"
#include "support/DiskLimits.h"
#include "support/TestSupport.h"

#include "support/PngByRows.h"

namespace {

// A JPEG from Qt's writer with an EXIF block saying how the camera was held
// (`orientation` 1..8), put after the JFIF header as cameras write it.
QByteArray JpegWithOrientation(const QImage &img, quint16 orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(95);
  EXPECT_TRUE(writer.write(img));
  // Little-endian TIFF header and one directory entry: 0x0112, SHORT, 1 value.
  QByteArray exif("Exif\0\0II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
  exif.append(char(orientation & 0xff)).append(char(orientation >> 8)).append(QByteArray(6, '\0'));
  const int len = int(exif.size()) + 2;
  const QByteArray app1 = QByteArray("\xff\xe1", 2) + char(len >> 8) + char(len & 0xff) + exif;
  EXPECT_EQ(jpeg.mid(0, 4), QByteArray("\xff\xd8\xff\xe0", 4));  // SOI, then the JFIF header
  const int afterApp0 = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
  return jpeg.insert(afterApp0, app1);
}

// The corner colours of `img`: top-left, top-right, bottom-left, bottom-right,
// each sampled a little inside the corner (JPEG blurs the edges).
QList<QRgb> Corners(const QImage &img) {
  const int w = img.width(), h = img.height(), m = qMax(1, qMin(w, h) / 8);
  QList<QRgb> c;
  for (QPoint p : {QPoint(m, m), QPoint(w - 1 - m, m), QPoint(m, h - 1 - m), QPoint(w - 1 - m, h - 1 - m)}) {
    const QColor k = img.pixelColor(p);
    // Reduced to the dominant channel so that codec noise does not matter.
    c << (k.red() > 128 ? qRgb(255, 0, 0) : k.blue() > 128 ? qRgb(0, 0, 255) : qRgb(0, 0, 0));
  }
  return c;
}

// A PNG of w x h 8-bit RGB pixels the test never holds: the top half red,
// the bottom half blue.
bool WriteHugePng(const QString &path, int w, int h) {
  return immtest::WritePngByRows(path, w, h, 8, [w, h](int y, QByteArray &line) {
    // The first row of each half spells its colour; the others repeat the row
    // above (PNG filter "up" with nothing added).
    line.fill('\0');
    if (y == 0 || y == h / 2) {
      for (int x = 0; x < w; ++x) line[1 + 3 * x + (y == 0 ? 0 : 2)] = char(255);
    } else {
      line[0] = 2;
    }
  });
}

class ImageLibTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(ImageLibTest, EveryFormatRoundTripsByItsExtension) {
  const QImage src = immtest::makePhotoLike(64, 48, 3);
  for (const char *ext : {"bmp", "jpg", "jpeg", "png", "tif", "tiff"}) {
    const QString p = path(QStringLiteral("a.%1").arg(QLatin1String(ext)));
    QString error;
    ASSERT_TRUE(imagelib::SaveImageFile(p, src, &error)) << ext << error.toStdString();
    QImage back;
    ASSERT_TRUE(imagelib::LoadImageFile(p, back)) << ext;
    EXPECT_EQ(back.size(), src.size());
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    const QByteArray fmt = QImageReader(p).format();
    const QByteArray want = QByteArray(ext) == "jpg" ? "jpeg" : QByteArray(ext) == "tif" ? "tiff" : QByteArray(ext);
    EXPECT_EQ(fmt, want) << ext;
    if (fmt != "jpeg") EXPECT_EQ(back, src) << ext;  // lossless formats keep every pixel
  }
}

TEST_F(ImageLibTest, FailedWritesChangeNothing) {
  const QImage src = immtest::makePhotoLike(16, 16);
  QString error;
  EXPECT_FALSE(imagelib::SaveImageFile(path("a.xyz"), src, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(path("a.xyz")));
  // An existing file stays whole when a write into its place fails.
  ASSERT_TRUE(imagelib::SaveImageFile(path("keep.png"), src));
  const QByteArray before = immtest::readFileOrFail(path("keep.png"));
  EXPECT_FALSE(imagelib::SaveImageFile(path("keep.png"), QImage(), &error));
  EXPECT_EQ(immtest::readFileOrFail(path("keep.png")), before);
  EXPECT_FALSE(imagelib::SaveImageFile(path("keep.png/inner.png"), src, &error));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.png"});
}

// A disk that runs full: over an existing picture and to a new name, in each
// format, the old file stays byte for byte, no new file is left, and the
// reason is the disk's, not the codec's «unknown error». A large picture
// fails in the codec's writes; a small one only when the writer flushes the
// file itself.
TEST_F(ImageLibTest, AFullDiskKeepsTheOldPictureAndTellsTheDisksReason) {
  const QImage old = immtest::makePhotoLike(40, 30, 1);
  for (const QSize size : {QSize(400, 300), QSize(24, 16)}) {
    const QImage picture = immtest::makePhotoLike(size.width(), size.height(), 2);
    for (const char *ext : {"bmp", "jpg", "png", "tif"}) {
      SCOPED_TRACE(ext);
      SCOPED_TRACE(size.width());
      const QString keep = path(QStringLiteral("keep.%1").arg(QLatin1String(ext)));
      const QString fresh = path(QStringLiteral("new.%1").arg(QLatin1String(ext)));
      ASSERT_TRUE(imagelib::SaveImageFile(keep, old));
      const QByteArray before = immtest::readFileOrFail(keep);
      // Above the limit, and in the small case below the save file's buffer.
      ASSERT_TRUE(imagelib::SaveImageFile(fresh, picture));
      const qint64 written = QFileInfo(fresh).size();
      ASSERT_GT(written, 512);
      if (size.width() < 100) ASSERT_LT(written, 16384);
      QFile::remove(fresh);
      const QByteArray answer = immtest::runUnderFileSizeLimit(512, [&] {
        QByteArray reasons;
        for (const QString &target : {keep, fresh}) {
          QString error;
          reasons += imagelib::SaveImageFile(target, picture, &error) ? "ok" : error.toUtf8();
          reasons += '|';
        }
        return reasons;
      });
      EXPECT_EQ(QString::fromUtf8(answer),
                QStringLiteral("файл превышает допустимый размер|файл превышает допустимый размер|"));
      EXPECT_EQ(immtest::readFileOrFail(keep), before);
      EXPECT_FALSE(QFile::exists(fresh));
      QFile::remove(keep);
    }
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A file that cannot be read leaves the bitmap empty, with a reason: never
// the previous picture, never part of it under the new file's rows (a PNG
// of the same size cut short is decoded into the reused buffer).
TEST_F(ImageLibTest, UnreadableFileLeavesTheBitmapEmptyNeverMixed) {
  const QImage previous = immtest::makePhotoLike(80, 60, 1);
  ASSERT_TRUE(imagelib::SaveImageFile(path("other.png"), immtest::makePhotoLike(80, 60, 2)));
  const QByteArray png = immtest::readFileOrFail(path("other.png"));
  QByteArray bmp(54, '\0');  // a header that claims 100000 x 100000 pixels
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
  for (int at : {18, 22}) bmp[at] = char(0xA0), bmp[at + 1] = char(0x86), bmp[at + 2] = 0x01;
  const struct { const char *name; QByteArray bytes; } cases[] = {
      {"empty.jpg", {}},
      {"text.jpg", "not a picture at all"},
      {"huge.bmp", bmp + QByteArray(64, '\x7f')},
      {"cut-same-size.png", png.left(png.size() / 2)},
      {"missing.png", "-"},  // removed before it is read
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString p = path(QString::fromLatin1(c.name));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    f.close();
    if (c.bytes == "-") QFile::remove(p);
    QImage image = previous;
    image.detach();
    QString error;
    EXPECT_FALSE(imagelib::LoadImageFile(p, image, &error));
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(imagelib::LoadImageThumbnail(p, 120, 90).isNull());
  }
}

TEST_F(ImageLibTest, LoadingIntoABitmapOfTheSameSizeReusesItsBuffer) {
  ASSERT_TRUE(imagelib::SaveImageFile(path("one.png"), immtest::makePhotoLike(80, 60, 1)));
  ASSERT_TRUE(imagelib::SaveImageFile(path("two.png"), immtest::makePhotoLike(80, 60, 2)));
  QImage work;
  ASSERT_TRUE(imagelib::LoadImageFile(path("one.png"), work));
  const uchar *buffer = work.constBits();
  ASSERT_TRUE(imagelib::LoadImageFile(path("two.png"), work));
  EXPECT_EQ(work.constBits(), buffer);
  QImage expected;
  expected.load(path("two.png"));
  EXPECT_EQ(work, expected.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ImageLibTest, ThumbnailsKeepTheProportionsWithinTheBox) {
  const struct { int w, h; QSize box; } cases[] = {
      {4000, 3000, {120, 90}}, {3000, 4000, {67, 90}}, {1000, 200, {120, 24}}, {12, 9, {120, 90}},
  };
  for (const auto &c : cases) {
    const QString p = path(QStringLiteral("t%1x%2.jpg").arg(c.w).arg(c.h));
    ASSERT_TRUE(imagelib::SaveImageFile(p, immtest::makePhotoLike(c.w, c.h)));
    EXPECT_EQ(imagelib::LoadImageThumbnail(p, 120, 90).size(), c.box) << c.w << "x" << c.h;
  }
}

TEST_F(ImageLibTest, ResolutionIsStoredAndJpegNeverClaimsAWrongOne) {
  const QImage src = immtest::makePhotoLike(8, 8);
  // dots per metre asked -> what each format must read back
  const struct { double dpm; int png; int jpeg; } cases[] = {
      {100000, 100000, 100000},    // 10 µm per pixel
      {2631579, 2631579, 2631600}, // 0.38 µm: past 65535 dots per inch, kept per centimetre
      {1.0e7, 10000000, 0},        // 0.1 µm: no JPEG density can hold it; none is claimed
  };
  ASSERT_TRUE(imagelib::SaveImageFile(path("plain.jpg"), src));
  const int uncalibrated = QImageReader(path("plain.jpg")).read().dotsPerMeterX();
  for (const auto &c : cases) {
    ASSERT_TRUE(imagelib::SaveImageFile(path("r.png"), src, nullptr, c.dpm));
    ASSERT_TRUE(imagelib::SaveImageFile(path("r.jpg"), src, nullptr, c.dpm));
    EXPECT_EQ(QImageReader(path("r.png")).read().dotsPerMeterX(), c.png);
    const int jpeg = QImageReader(path("r.jpg")).read().dotsPerMeterX();
    if (c.jpeg) EXPECT_EQ(jpeg, c.jpeg) << c.dpm;
    else EXPECT_EQ(jpeg, uncalibrated) << c.dpm;  // the picture's own default, not a false size
  }
}

TEST_F(ImageLibTest, DialogsGiveTheChosenFilesOrNothing) {
  for (const char *n : {"c.jpg", "a.jpg", "b.bmp"})
    ASSERT_TRUE(imagelib::SaveImageFile(path(QString::fromLatin1(n)), immtest::makePhotoLike(8, 8)));
  auto cancel = immtest::answerModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
  EXPECT_TRUE(imagelib::OpenImagesDialog(QStringLiteral("Открытие изображения"), dir.path()).isEmpty());
  EXPECT_TRUE(*cancel);
  auto cancelSave = immtest::answerModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
  EXPECT_TRUE(imagelib::SaveImageDialog(QStringLiteral("Сохранить изображение"), path("a.jpg")).isNull());
  EXPECT_TRUE(*cancelSave);
  QString title;
  auto three = immtest::answerModal<QFileDialog>([&](QFileDialog *d) {
    title = d->windowTitle();
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"c.jpg\" \"a.jpg\" \"b.bmp\""));
    QMetaObject::invokeMethod(d, "accept");
  });
  const QStringList chosen = imagelib::OpenImagesDialog(QStringLiteral("Открытие изображения"), dir.path());
  EXPECT_TRUE(*three);
  EXPECT_EQ(title, QStringLiteral("Открытие изображения"));
  EXPECT_EQ(chosen, (QStringList{path("c.jpg"), path("a.jpg"), path("b.bmp")}));
}

TEST_F(ImageLibTest, CameraOrientationTurnsThePictureAndItsThumbnail) {
  // The file's own top-left quarter is red, the rest blue.
  QImage src(400, 300, QImage::Format_RGB32);
  src.fill(Qt::blue);
  QPainter(&src).fillRect(0, 0, 200, 150, Qt::red);
  const QRgb R = qRgb(255, 0, 0), B = qRgb(0, 0, 255);
  // EXIF orientation -> where the red corner shows, and the shown size.
  const struct { quint16 orientation; QList<QRgb> corners; bool turned; } cases[] = {
      {1, {R, B, B, B}, false},
      {3, {B, B, B, R}, false},  // upside down
      {6, {B, R, B, B}, true},   // turned clockwise for display
      {8, {B, B, R, B}, true},   // turned anticlockwise
  };
  // Loaded one after the other into one bitmap, as the working picture is.
  QImage work;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.orientation);
    const QString p = path(QStringLiteral("o%1.jpg").arg(c.orientation));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(JpegWithOrientation(src, c.orientation));
    f.close();
    ASSERT_TRUE(imagelib::LoadImageFile(p, work));
    EXPECT_EQ(work.size(), c.turned ? QSize(300, 400) : QSize(400, 300));
    EXPECT_EQ(Corners(work), c.corners);
    const QImage thumb = imagelib::LoadImageThumbnail(p, 120, 90);
    EXPECT_EQ(thumb.size(), c.turned ? QSize(67, 90) : QSize(120, 90));
    EXPECT_EQ(Corners(thumb), c.corners);
  }
}

TEST_F(ImageLibTest, TransparentPicturesLandOnWhite) {
  // One pixel fully transparent (its colour green), one half-transparent red,
  // one opaque blue; in each form a PNG reader returns.
  QImage argb(3, 1, QImage::Format_ARGB32);
  argb.setPixel(0, 0, qRgba(0, 255, 0, 0));
  argb.setPixel(1, 0, qRgba(255, 0, 0, 128));
  argb.setPixel(2, 0, qRgba(0, 0, 255, 255));
  QImage indexed(3, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgba(0, 255, 0, 0), qRgba(255, 0, 0, 128), qRgba(0, 0, 255, 255)});
  for (int x = 0; x < 3; ++x) indexed.setPixel(x, 0, uint(x));
  const struct { const char *name; QImage image; } cases[] = {
      {"argb.png", argb},
      {"indexed.png", indexed},
      {"deep.png", argb.convertToFormat(QImage::Format_RGBA64)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString p = path(QString::fromLatin1(c.name));
    ASSERT_TRUE(c.image.save(p));
    ASSERT_TRUE(QImageReader(p).read().hasAlphaChannel());  // the fixture keeps its transparency
    QImage loaded;
    ASSERT_TRUE(imagelib::LoadImageFile(p, loaded));
    EXPECT_EQ(loaded.format(), QImage::Format_RGB32);
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(255, 255, 255));
    const QColor half = loaded.pixelColor(1, 0);
    EXPECT_EQ(half.red(), 255);
    EXPECT_NEAR(half.green(), 127, 1);
    EXPECT_NEAR(half.blue(), 127, 1);
    EXPECT_EQ(loaded.pixel(2, 0), qRgb(0, 0, 255));
    // The thumbnail shows the picture as the display does.
    const QImage thumb = imagelib::LoadImageThumbnail(p, 3, 1);
    ASSERT_EQ(thumb.size(), QSize(3, 1));
    EXPECT_FALSE(thumb.hasAlphaChannel());
    EXPECT_EQ(thumb.pixel(0, 0), qRgb(255, 255, 255));
  }
}

TEST_F(ImageLibTest, HundredMegapixelPictureOpens) {
  const QString p = path(QStringLiteral("panorama.png"));
  ASSERT_TRUE(WriteHugePng(p, 10000, 10000));
  const int before = QImageReader::allocationLimit();
  // Qt's own limit (128 MB) refuses the 400 MB bitmap: the fixture is big enough.
  QImageReader::setAllocationLimit(128);
  QImage image;
  EXPECT_FALSE(imagelib::LoadImageFile(p, image));
  imagelib::InitImageLibrary();
  ASSERT_TRUE(imagelib::LoadImageFile(p, image));
  EXPECT_EQ(image.size(), QSize(10000, 10000));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(9999, 9999), qRgb(0, 0, 255));
  image = QImage();
  const QImage thumb = imagelib::LoadImageThumbnail(p, 120, 90);
  EXPECT_EQ(thumb.size(), QSize(90, 90));
  QImageReader::setAllocationLimit(before);
}

TEST_F(ImageLibTest, SaveDialogGivesATypedNameTheChosenFiltersExtension) {
  // filter chosen, name typed -> name returned
  const struct { const char *filter; const char *typed; const char *expected; } cases[] = {
      {"Изображения JPEG", "shot", "shot.jpg"},
      {"Точечные рисунки BMP", "shot", "shot.bmp"},
      {"Изображения PNG", "shot", "shot.png"},
      {"Изображения TIFF", "shot", "shot.tif"},
      {"Точечные рисунки BMP", "shot.png", "shot.png"},  // an extension typed is kept
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    auto answered = immtest::answerModal<QFileDialog>([&](QFileDialog *d) {
      for (const QString &f : d->nameFilters())
        if (f.startsWith(QString::fromUtf8(c.filter))) d->selectNameFilter(f);
      d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QString::fromLatin1(c.typed));
      QMetaObject::invokeMethod(d, "accept");
    });
    const QString chosen = imagelib::SaveImageDialog(QStringLiteral("Сохранить изображение"), path("a.jpg"));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(chosen, path(QString::fromLatin1(c.expected)));
  }
}

TEST_F(ImageLibTest, DecodeBytesCoverWhatTheDecoderTakes) {
  // The opening admits decodes by these figures: one too low lets memory pass
  // the budget.
  const QImage photo = immtest::makePhotoLike(800, 600);
  QImage indexed(300, 200, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  indexed.fill(1);
  const struct { const char *name; QImage image; } cases[] = {
      {"photo.jpg", photo},
      {"photo.png", photo},
      {"deep.png", photo.convertToFormat(QImage::Format_RGBX64)},
      {"indexed.png", indexed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString p = path(QString::fromLatin1(c.name));
    ASSERT_TRUE(c.image.save(p));
    const QImage decoded = QImageReader(p).read();
    const qint64 full = imagelib::DecodeBytes(p);
    EXPECT_GE(full, decoded.sizeInBytes());
    // A picture not in 32-bit RGB is copied into it while the decoded one lives.
    const qint64 copy = decoded.format() == QImage::Format_RGB32 ? 0 : qint64(decoded.width()) * decoded.height() * 4;
    EXPECT_GE(full, decoded.sizeInBytes() + copy);
    EXPECT_LE(full, 2 * (decoded.sizeInBytes() + copy));
    // A tile: the reduced read of a JPEG, the whole picture otherwise.
    const qint64 tile = imagelib::DecodeBytes(p, QSize(120, 90));
    if (QByteArray(c.name).endsWith(".jpg")) {
      EXPECT_LT(tile, decoded.sizeInBytes() / 10);
      EXPECT_GE(tile, 120 * 90 * 4);
    } else {
      EXPECT_GE(tile, decoded.sizeInBytes());
    }
  }
  EXPECT_EQ(imagelib::DecodeBytes(path("missing.png")), 0);
}

}  // namespace

namespace {

// A JPEG cut short decodes without an error (its lower part grey); only the
// file's own structure shows that its end is missing.
TEST(FileEndsEarly, TellsAJpegCutShortFromAWholeOne) {
  QTemporaryDir dir;
  const QImage picture = immtest::makePhotoLike(320, 240, 5);
  QByteArray baseline, progressive;
  {
    QBuffer b(&baseline);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&b, "JPEG", 90));
  }
  {
    QBuffer b(&progressive);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "jpeg");
    w.setProgressiveScanWrite(true);
    w.setQuality(90);
    ASSERT_TRUE(w.write(picture));
  }
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&b, "PNG"));
  }
  ASSERT_TRUE(baseline.endsWith("\xFF\xD9"));
  const struct {
    const char *what;
    QByteArray bytes;
    bool endsEarly;
  } cases[] = {
      {"whole", baseline, false},
      {"whole, progressive", progressive, false},
      {"something after the end marker", baseline + QByteArray(1000, '\x55'), false},
      {"cut in half", baseline.left(baseline.size() / 2), true},
      {"cut in half, progressive", progressive.left(progressive.size() / 2), true},
      {"without the end marker", baseline.chopped(2), true},
      {"cut inside the headers", baseline.left(40), true},
      {"only the start marker", baseline.left(4), true},
      {"a PNG", png, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("x.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    EXPECT_EQ(imagelib::FileEndsEarly(path), c.endsEarly);
  }
}

}  // namespace
