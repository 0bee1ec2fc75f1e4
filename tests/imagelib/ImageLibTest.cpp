#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>

#include "ImageLib.h"
#include "DiskLimits.h"
#include "TestSupport.h"

namespace {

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
// reason is the disk's, not the codec's «unknown error».
TEST_F(ImageLibTest, AFullDiskKeepsTheOldPictureAndTellsTheDisksReason) {
  const QImage old = immtest::makePhotoLike(40, 30, 1);
  const QImage large = immtest::makePhotoLike(400, 300, 2);
  for (const char *ext : {"bmp", "jpg", "png", "tif"}) {
    SCOPED_TRACE(ext);
    const QString keep = path(QStringLiteral("keep.%1").arg(QLatin1String(ext)));
    const QString fresh = path(QStringLiteral("new.%1").arg(QLatin1String(ext)));
    ASSERT_TRUE(imagelib::SaveImageFile(keep, old));
    const QByteArray before = immtest::readFileOrFail(keep);
    ASSERT_LT(before.size(), 8192);
    const QByteArray answer = immtest::runUnderFileSizeLimit(8192, [&] {
      QByteArray reasons;
      for (const QString &target : {keep, fresh}) {
        QString error;
        reasons += imagelib::SaveImageFile(target, large, &error) ? "ok" : error.toUtf8();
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
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ImageLibTest, UnreadableFileLeavesTheBitmapAsItWas) {
  QFile bad(path("bad.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture at all");
  bad.close();
  QImage image = immtest::makePhotoLike(10, 10);
  const QImage before = image;
  QString error;
  EXPECT_FALSE(imagelib::LoadImageFile(path("bad.jpg"), image, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(image, before);
  EXPECT_FALSE(imagelib::LoadImageFile(path("missing.png"), image));
  EXPECT_EQ(image, before);
  EXPECT_TRUE(imagelib::LoadImageThumbnail(path("bad.jpg"), 120, 90).isNull());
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

}  // namespace
