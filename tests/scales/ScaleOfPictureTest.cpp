// A picture's own scale as its file carries it: our writers' note beside the
// resolution, the resolution alone matched against the catalogue within the
// rounding of each format's field, files of other programs, and the
// catalogue's entry of a picture's scale.
#include "scales/ScaleOfPicture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imagelib/ImageLib.h"
#include "support/ScaleFixtures.h"
#include "support/TestSupport.h"

namespace {

using immtest::MakeScale;

const int kMkm = -6, kMm = -3;

QImage Picture() {
  QImage im(64, 48, QImage::Format_RGB32);
  im.fill(QColor(40, 90, 160));
  return im;
}

base::PictureScale Scale(const QString &name, double value, int unit) {
  base::PictureScale s;
  s.name = name;
  s.unitsPerPixel = value;
  s.unitCode = unit;
  return s;
}

// A catalogue: "Объектив 10x" 0,5 мкм, "Объектив 40x" 0,125 мкм, "Объектив
// 20x" 0,25 мкм and "Копия" also 0,25 мкм (two scales of one value), a pixel
// scale, and "Сканер 150 dpi".
MastBase Catalogue() {
  MastBase b;
  b.AddEntry(MakeScale(QStringLiteral("Объектив 10x"), 0.5f, kMkm));
  b.AddEntry(MakeScale(QStringLiteral("Объектив 40x"), 0.125f, kMkm));
  b.AddEntry(MakeScale(QStringLiteral("Объектив 20x"), 0.25f, kMkm));
  b.AddEntry(MakeScale(QStringLiteral("Копия"), 0.25f, kMkm));
  b.AddEntry(MakeScale(QStringLiteral("Пиксели"), 1.0f, kPixelUnitCode));
  b.AddEntry(MakeScale(QStringLiteral("Сканер 150 dpi"), float(25.4 / 150), kMm));
  b.Current = 0;
  return b;
}

struct FileCase {
  const char *what;
  const char *ext;
  // What the file is written with: a note of this scale (none when the
  // name is null), and the resolution of this value in micrometres (0: none).
  const char *noteName;
  double noteValue;
  double resolutionMkm;
  // What the file's scale must be: its name (null: none) and value in мкм.
  const char *name;
  double value;
  int catalogueIndex;  // CatalogueIndexOf the result
};

class ScaleOfPictureFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ScaleOfPictureFile, TheFileSaysItsScale) {
  const FileCase &c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Снимок.") + c.ext);
  const base::PictureScale noted = c.noteName ? Scale(QString::fromUtf8(c.noteName), c.noteValue, kMkm)
                                              : base::PictureScale();
  const double dpm = c.resolutionMkm > 0 ? 1e6 / c.resolutionMkm : 0.0;
  QString error;
  ASSERT_TRUE(imagelib::SaveImageFile(path, Picture(), &error, dpm, ScaleNoteText(noted))) << error.toStdString();
  // The picture itself reads back as ever.
  QImage back;
  ASSERT_TRUE(imagelib::LoadImageFile(path, back));
  EXPECT_EQ(back.size(), QSize(64, 48));

  const MastBase cat = Catalogue();
  const base::PictureScale s = ScaleOfFile(imagelib::ReadFileTags(path), cat);
  if (!c.name) {
    EXPECT_FALSE(s.Known()) << s.name.toStdString();
    return;
  }
  ASSERT_TRUE(s.Known());
  EXPECT_EQ(s.name, QString::fromUtf8(c.name));
  EXPECT_NEAR(s.unitsPerPixel, c.value, c.value * 1e-6);
  EXPECT_EQ(s.unitCode, kMkm);
  EXPECT_EQ(CatalogueIndexOf(cat, s), c.catalogueIndex);
}

const FileCase kFileCases[] = {
    // Our own files with the note: the note decides, whatever the resolution.
    {"png_note", "png", "Объектив 10x", 0.5, 0.5, "Объектив 10x", 0.5, 0},
    {"jpeg_note", "jpg", "Объектив 10x", 0.5, 0.5, "Объектив 10x", 0.5, 0},
    {"tiff_note", "tif", "Объектив 10x", 0.5, 0.5, "Объектив 10x", 0.5, 0},
    // Two catalogue scales of one value: the note's name picks the entry.
    {"png_same_value_second_name", "png", "Копия", 0.25, 0.25, "Копия", 0.25, 3},
    {"tiff_same_value_first_name", "tif", "Объектив 20x", 0.25, 0.25, "Объектив 20x", 0.25, 2},
    // A copy saved at zoom 2 of a 0,5 мкм picture: the value wins over the
    // name, and the catalogue's entry is the one of that value.
    {"zoomed_copy", "png", "Объектив 10x", 0.25, 0.25, "Объектив 10x", 0.25, 2},
    // A scale not in the catalogue keeps its own value and name.
    {"not_in_catalogue", "jpg", "Объектив 63x", 0.0794, 0.0794, "Объектив 63x", 0.0794, -1},
    // No note: the resolution alone, matched within the format's rounding.
    {"png_resolution_only", "png", nullptr, 0, 0.125, "Объектив 40x", 0.125, 1},
    {"jpeg_resolution_only", "jpg", nullptr, 0, 0.5, "Объектив 10x", 0.5, 0},
    {"tiff_resolution_only", "tif", nullptr, 0, 0.125, "Объектив 40x", 0.125, 1},
    {"bmp_resolution_only", "bmp", nullptr, 0, 0.5, "Объектив 10x", 0.5, 0},
    // Same value twice in the catalogue and no name in the file: the first.
    {"bmp_same_value", "bmp", nullptr, 0, 0.25, "Объектив 20x", 0.25, 2},
    // A BMP has no room for a note: its resolution speaks alone.
    {"bmp_note_dropped", "bmp", "Объектив 63x", 0.0794, 0.5, "Объектив 10x", 0.5, 0},
    // A resolution of no catalogue scale, or none at all: no scale.
    {"png_unknown_resolution", "png", nullptr, 0, 0.3, nullptr, 0, -1},
    {"tiff_no_resolution", "tif", nullptr, 0, 0, nullptr, 0, -1},
};
INSTANTIATE_TEST_SUITE_P(Files, ScaleOfPictureFile, ::testing::ValuesIn(kFileCases),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(ScaleOfPicture, NeighboursWithinAFieldsRoundingAreOneResolution) {
  // 150,3 dpi is 150 in a JPEG's whole dots per inch, but not in a TIFF's
  // float: only the JPEG is the catalogue's 150 dpi.
  QTemporaryDir dir;
  MastBase cat;
  cat.AddEntry(MakeScale(QStringLiteral("Сканер 150 dpi"), float(25.4 / 150), kMm));
  const double near = 150.3 / 0.0254;
  for (const char *ext : {"jpg", "tif", "png"})
    ASSERT_TRUE(imagelib::SaveImageFile(dir.filePath(QStringLiteral("a.") + ext), Picture(), nullptr, near));
  EXPECT_EQ(ScaleOfFile(imagelib::ReadFileTags(dir.filePath("a.jpg")), cat).name, QStringLiteral("Сканер 150 dpi"));
  EXPECT_FALSE(ScaleOfFile(imagelib::ReadFileTags(dir.filePath("a.tif")), cat).Known());
  EXPECT_FALSE(ScaleOfFile(imagelib::ReadFileTags(dir.filePath("a.png")), cat).Known());
}

TEST(ScaleOfPicture, ATiffOfAnotherProgramWithResolutionTagsOnly) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  MastBase cat = Catalogue();
  struct {
    const char *units, *density, *comment;
    const char *name;  // expected; null: none
  } cases[] = {
      // 0,5 мкм = 20 000 per centimetre = 50 800 per inch.
      {"PixelsPerCentimeter", "20000", nullptr, "Объектив 10x"},
      {"PixelsPerInch", "50800", nullptr, "Объектив 10x"},
      {"PixelsPerInch", "150", nullptr, "Сканер 150 dpi"},
      {"PixelsPerInch", "300", nullptr, nullptr},
      // Someone else's description is no note of ours.
      {"PixelsPerCentimeter", "80000", "scale: value=0.5", "Объектив 40x"},
  };
  int i = 0;
  for (const auto &c : cases) {
    const QString path = dir.filePath(QStringLiteral("magick%1.tif").arg(i++));
    QStringList args{"-size", "20x10", "xc:blue", "-units", c.units, "-density", c.density};
    if (c.comment) args << "-set" << "comment" << c.comment;
    args << path;
    ASSERT_EQ(QProcess::execute(convert, args), 0);
    const imagelib::FileTags tags = imagelib::ReadFileTags(path);
    EXPECT_EQ(tags.format, imagelib::FileFormat::Tiff);
    EXPECT_FALSE(tags.wholeNumbers);
    const base::PictureScale s = ScaleOfFile(tags, cat);
    if (c.name) EXPECT_EQ(s.name, QString::fromUtf8(c.name)) << c.density;
    else EXPECT_FALSE(s.Known()) << c.density << " " << s.name.toStdString();
  }
}

TEST(ScaleOfPicture, TheNoteReadsBackWhateverTheNameHolds) {
  const QString names[] = {QStringLiteral("Объектив 10x; name=фальшивка"), QString(), QStringLiteral("a=b; c"),
                           QStringLiteral("Масштаб «Ø 1 мм»")};
  for (const QString &n : names) {
    const base::PictureScale s = Scale(n, 5.0083e-06, -3);
    const auto back = ParseScaleNote({QStringLiteral("Другой текст\n") + ScaleNoteText(s) + QStringLiteral("\n")});
    ASSERT_TRUE(back.has_value()) << n.toStdString();
    EXPECT_EQ(back->name, n);
    EXPECT_DOUBLE_EQ(back->unitsPerPixel, s.unitsPerPixel);
    EXPECT_EQ(back->unitCode, -3);
  }
  EXPECT_FALSE(ParseScaleNote({QStringLiteral("ImMensur scale: value=0; unit=-6 (мкм); name=x")}).has_value());
  EXPECT_FALSE(ParseScaleNote({QStringLiteral("ImMensur scale: value=abc; unit=-6; name=x")}).has_value());
  EXPECT_TRUE(ScaleNoteText(base::PictureScale()).isEmpty());
}

TEST(ScaleOfPicture, ANoteBehindLongTextsOfOtherProgramsIsStillFound) {
  // A camera's EXIF block of 100 KB between the start of the file and our
  // comment: beyond the first bytes read, within the header's limit.
  QTemporaryDir dir;
  const QString path = dir.filePath("exif.jpg");
  const base::PictureScale s = Scale(QStringLiteral("Объектив 10x"), 0.5, kMkm);
  ASSERT_TRUE(imagelib::SaveImageFile(path, Picture(), nullptr, 2e6, ScaleNoteText(s)));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  QByteArray app1;
  for (int i = 0; i < 2; ++i) {  // two segments of 50 000 bytes each
    QByteArray seg("\xFF\xE1", 2);
    const int len = 50000;
    seg.append(char(len >> 8)).append(char(len & 0xFF));
    seg.append(QByteArray(len - 2, 'x'));
    app1 += seg;
  }
  bytes.insert(2, app1);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
  f.close();
  const imagelib::FileTags tags = imagelib::ReadFileTags(path);
  EXPECT_EQ(ScaleOfFile(tags, MastBase()).name, s.name);
  EXPECT_NEAR(tags.DotsPerMetreX(), 2e6, 1.0);
}

}  // namespace
