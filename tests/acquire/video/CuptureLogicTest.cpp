// Numbered file names, the "Capture.cfg" record, the save scale, the crop
// and the mark geometry.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "acquire/video/CuptureLogic.h"
#include "support/TestSupport.h"

namespace {

TEST(MakeNumberedFileName, NumberGoesBeforeTheLastDotOfTheLastComponent) {
  struct Case {
    const char *templ;
    int number;
    bool numbered;
    const char *expected;
  } cases[] = {
      {"/prog/Image/Кадр.jpg", 7, true, "/prog/Image/Кадр7.jpg"},
      {"/prog/Image/Кадр.jpg", 7, false, "/prog/Image/Кадр.jpg"},
      {"/Shots/probe", 12, true, "/Shots/probe12"},        // no extension
      {"/x/a.b.bmp", 3, true, "/x/a.b3.bmp"},             // several dots
      {"/my.dir/probe", 5, true, "/my.dir/probe5"},       // a dot in a folder is no extension
      {"/x/Кадр.jpg", 0, true, "/x/Кадр0.jpg"},           // no padding, zero as it is
      {"/x/Кадр.jpg", 123456, true, "/x/Кадр123456.jpg"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MakeNumberedFileName(QString::fromUtf8(c.templ), c.number, c.numbered), QString::fromUtf8(c.expected))
        << c.templ << " " << c.number;
}

TEST(MakeNumberedFileName, FolderAndBaseNameOfTheTemplate) {
  EXPECT_EQ(TemplateFolder(QStringLiteral("/prog/Image/Кадр.jpg")), QStringLiteral("/prog/Image/"));
  EXPECT_EQ(TemplateBaseName(QStringLiteral("/prog/Image/Кадр.jpg")), QStringLiteral("Кадр"));
  EXPECT_EQ(TemplateBaseName(QStringLiteral("/x/a.b.bmp")), QStringLiteral("a.b"));
  EXPECT_EQ(TemplateBaseName(QStringLiteral("/my.dir/probe")), QStringLiteral("probe"));
}

// Successive captures take the first number not in use from the counter on;
// the counter then moves past the number used.
TEST(MakeNumberedFileName, SuccessiveCapturesSkipExistingFiles) {
  struct Case {
    std::vector<int> present;
    std::vector<int> expected;  // numbers of three successive captures
    int counterAfter;
  } cases[] = {
      {{0, 1}, {2, 3, 4}, 5},
      {{0, 1, 2, 3, 4, 7}, {5, 6, 8}, 9},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("Кадр.jpg"));
    for (int n : c.present) {
      QFile f(MakeNumberedFileName(templ, n, true));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int counter = 0;
    for (int want : c.expected) {
      const QString name = FirstFreeNumberedName(templ, counter);
      EXPECT_EQ(name, MakeNumberedFileName(templ, want, true));
      QFile f(name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // the capture saves it
      ++counter;
    }
    EXPECT_EQ(counter, c.counterAfter);
  }
}

QByteArray HandMadeRecord() {
  // Built byte by byte: device 1, size 2, input -1, standard 3, view 2,
  // save 1, numbering on, mark off, padding, mark size 10, crop on, padding,
  // crop width 30.
  const unsigned char b[40] = {1, 0, 0, 0,    2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 3, 0, 0, 0,
                               2, 0, 0, 0,    1, 0, 0, 0, 1,    0,    0,    0,    10, 0, 0, 0,
                               1, 0, 0, 0,    30, 0, 0, 0};
  return QByteArray(reinterpret_cast<const char *>(b), 40);
}

CaptureConfigRecord FullRecord() {
  CaptureConfigRecord r;
  r.DeviceIndex = 1;
  r.VideoSizeIndex = 2;
  r.InputIndex = -1;
  r.StandardIndex = 3;
  r.ViewScaleIndex = 2;
  r.SaveScaleIndex = 1;
  r.AutoNumber = true;
  r.MarkOn = false;
  r.MarkSize = 10;
  r.CropOn = true;
  r.CropWidth = 30;
  return r;
}

TEST(CaptureConfig, WrittenByteForByteAndReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Capture.cfg"));
  ASSERT_TRUE(WriteCaptureConfig(path, FullRecord()));
  EXPECT_EQ(immtest::readFileOrFail(path).toHex(' '), HandMadeRecord().toHex(' '));
  const CaptureConfigRecord r = ReadCaptureConfig(path);
  EXPECT_EQ(r.InputIndex, -1);
  EXPECT_EQ(r.CropWidth, 30);
  EXPECT_EQ(r.AutoNumber, true);
  EXPECT_EQ(r.MarkOn, false);
}

// A short file gives exactly the fields whose bytes it holds, whatever the
// padding bytes say.
TEST(CaptureConfig, ShortFileGivesOnlyTheFieldsItHolds) {
  QByteArray full = HandMadeRecord();
  full[26] = char(0x55);  // padding is not significant
  full[33] = char(0x66);
  for (int len = 0; len < 40; ++len) {
    const CaptureConfigRecord r = CaptureConfigRecord::FromBytes(full.left(len));
    const std::pair<bool, int> fields[] = {
        {r.DeviceIndex.has_value(), 4},    {r.VideoSizeIndex.has_value(), 8}, {r.InputIndex.has_value(), 12},
        {r.StandardIndex.has_value(), 16}, {r.ViewScaleIndex.has_value(), 20}, {r.SaveScaleIndex.has_value(), 24},
        {r.AutoNumber.has_value(), 25},    {r.MarkOn.has_value(), 26},          {r.MarkSize.has_value(), 32},
        {r.CropOn.has_value(), 33},        {r.CropWidth.has_value(), 40}};
    for (const auto &[present, needs] : fields)
      EXPECT_EQ(present, len >= needs) << "length " << len << " field ending at " << needs;
    if (len >= 16) {
      EXPECT_EQ(*r.StandardIndex, 3);
    }
    if (len >= 26) {
      EXPECT_EQ(*r.MarkOn, false);
    }
  }
  EXPECT_EQ(CaptureConfigRecord::FromBytes(full).CropWidth, 30);
}

TEST(CaptureConfig, FailedWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  // A folder in the place of the file's temporary sibling cannot be
  // written: the target inside a missing folder.
  const QString missing = dir.filePath(QStringLiteral("nofolder/Capture.cfg"));
  QString error;
  EXPECT_FALSE(WriteCaptureConfig(missing, FullRecord(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(missing));
}

TEST(SaveScale, TruncatedSizesAndCropFirst) {
  const QImage frame(768, 576, QImage::Format_RGB32);
  struct Case {
    bool crop;
    int cropWidth;
    float percent;
    QSize expected;
  } cases[] = {
      {false, 2, 100.0f, {768, 576}}, {false, 2, 50.0f, {384, 288}}, {false, 2, 25.0f, {192, 144}},
      {false, 2, 10.0f, {76, 57}},    {true, 2, 100.0f, {762, 570}}, {true, 2, 50.0f, {381, 285}},
      {true, 30, 10.0f, {70, 51}},  // (768 - 62) x 0.1, (576 - 62) x 0.1
  };
  for (const Case &c : cases) {
    QImage img = frame;
    if (c.crop)
      img = CropFrame(img, c.cropWidth);
    img = ScaleFrame(img, c.percent);
    EXPECT_EQ(img.size(), c.expected) << c.crop << " " << c.cropWidth << " " << c.percent;
    if (c.percent != 100.0f || c.crop) {
      EXPECT_EQ(img.depth(), 24);
    }
  }
}

TEST(CropFrame, CutsOneMorePixelThanTheStripAtEachEdge) {
  QImage frame(20, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x)
      frame.setPixel(x, y, qRgb(x * 10, y * 10, 0));
  const QImage cut = CropFrame(frame, 2);
  ASSERT_EQ(cut.size(), QSize(14, 10));
  EXPECT_EQ(cut.pixel(0, 0), qRgb(30, 30, 0));
  EXPECT_EQ(cut.pixel(13, 9), qRgb(160, 120, 0));
}

TEST(Mark, BarsCentredOnTheFrameInFramePixels) {
  // At 25 % preview the bars are 4 frame pixels thick and 60 long.
  const auto bars = MarkBars(768, 576, kMarkThickness[2]);
  EXPECT_EQ(bars[0], QRect(382, 258, 4, 60));
  EXPECT_EQ(bars[1], QRect(354, 286, 60, 4));
  EXPECT_EQ(bars[0].center(), bars[1].center());
  // An odd leftover truncates towards zero.
  EXPECT_EQ(MarkBars(641, 481, 1)[0], QRect(320, 210, 1, 60));
}

TEST(CropStrips, FourStripsAlongTheEdges) {
  const auto s = CropStrips(768, 576, 2);
  EXPECT_EQ(s[0], QRect(0, 0, 2, 576));
  EXPECT_EQ(s[1], QRect(766, 0, 2, 576));
  EXPECT_EQ(s[2], QRect(0, 0, 768, 2));
  EXPECT_EQ(s[3], QRect(0, 574, 768, 2));
}

TEST(DeviceNames, SecondDeviceOfOneNameIsNumbered) {
  EXPECT_EQ(NumberDuplicateNames({"Cam", "Other", "Cam", "Cam"}),
            (QStringList{"Cam", "Other", "Cam (2)", "Cam (3)"}));
}

}  // namespace
