// Pictures whose files are small but whose decoding would not fit in the
// memory free now, and a JPEG cut short: what the open asks, refuses and
// tells. The free memory is given to the program by the test.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include "imagelib/DecodeMemory.h"
#include "support/PngByRows.h"
#include "ShellFixture.h"

namespace {

constexpr qint64 kMB = qint64(1) << 20, kGB = qint64(1) << 30;

// A bilevel TIFF of w x h white pixels in CCITT group 4: each row that
// repeats the one above is a single bit, so 40000 x 40000 pixels take a few
// kilobytes.
QByteArray WhiteGroup4Tiff(quint32 w, quint32 h) {
  QByteArray data((h + 7) / 8, char(0xFF));
  const int rest = int(h % 8);
  if (rest) data[data.size() - 1] = char(0xFF << (8 - rest));
  data.append("\x00\x10\x01", 3);  // end of the facsimile block
  QByteArray out("II*\0", 4);
  auto le32 = [](QByteArray &b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
  };
  auto le16 = [](QByteArray &b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
  };
  const quint32 dataAt = 8;
  le32(out, dataAt + quint32(data.size()));  // the directory follows the data
  out += data;
  const struct { quint16 tag, type; quint32 value; } entries[] = {
      {256, 4, w}, {257, 4, h}, {258, 3, 1}, {259, 3, 4},  // width, height, 1 bit, group 4
      {262, 3, 0}, {273, 4, dataAt}, {277, 3, 1}, {278, 4, h},
      {279, 4, quint32(data.size())}, {293, 4, 0},
  };
  le16(out, quint16(std::size(entries)));
  for (const auto &e : entries) {
    le16(out, e.tag);
    le16(out, e.type);
    le32(out, 1);
    if (e.type == 3) {
      le16(out, quint16(e.value));
      le16(out, 0);
    } else {
      le32(out, e.value);
    }
  }
  le32(out, 0);
  return out;
}

class BigPictureTest : public MainWindowTest {
 protected:
  void TearDown() override {
    imagelib::SetAvailableMemoryReader({});
    MainWindowTest::TearDown();
  }
  void giveFreeMemory(qint64 bytes) {
    imagelib::SetAvailableMemoryReader([bytes] { return bytes; });
  }
  QString writeFile(const QString &name, const QByteArray &bytes) {
    QDir().mkpath(home + "Image");
    QFile f(imagePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return imagePath(name);
  }
  // 20000 x 20000 black pixels, about a megabyte on disk.
  QString bigPng() {
    const QString path = imagePath(QStringLiteral("20000x20000-in-1MB.png"));
    QDir().mkpath(home + "Image");
    EXPECT_TRUE(immtest::WritePngByRows(path, 20000, 20000, 8, [](int, QByteArray &) {}));
    return path;
  }
};

// Each picture with the free memory the test gives: the question names the
// size and No leaves it out, a refusal says why, and nothing is decoded.
TEST_F(BigPictureTest, APictureBeyondTheFreeMemoryIsAskedForOrRefused) {
  createWindow();
  const QString tiff = writeFile(QStringLiteral("40000x40000-in-5KB.tif"), WhiteGroup4Tiff(40000, 40000));
  ASSERT_LT(QFileInfo(tiff).size(), 10000);
  const QString png = bigPng();
  ASSERT_LT(QFileInfo(png).size(), 8 * kMB);
  const struct {
    const char *what;
    QString path;
    qint64 free;
    bool asked;  // else refused
    const char *size;
  } cases[] = {
      {"PNG, more than half of what is free", png, 2 * kGB, true, "1,5\u00a0ГБ"},
      {"PNG, more than is free", png, kGB, false, "1,5\u00a0ГБ"},
      {"TIFF, more than half of what is free", tiff, 10 * kGB, true, "6,"},
      {"TIFF, more than is free", tiff, 6 * kGB, false, "6,"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MainForm->CloseAllPicButtonClick();
    giveFreeMemory(c.free);
    QString told;
    bool wasQuestion = false;
    auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      told = box->text();
      wasQuestion = box->button(QMessageBox::No) != nullptr;
      if (wasQuestion) box->button(QMessageBox::No)->click();
      else box->accept();
    });
    MainForm->OpenImageFiles({c.path});
    EXPECT_TRUE(*answered);
    EXPECT_EQ(wasQuestion, c.asked);
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(c.path))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8(c.size))) << told.toStdString();
    EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
    EXPECT_TRUE(MainForm->WorkBitmap.isNull());
    EXPECT_FALSE(LoadImageForm->isVisible());
  }
}

// A question answered Yes opens the picture; one that fits asks nothing;
// files given on the command line are weighed the same way.
TEST_F(BigPictureTest, YesOpensAndWhatFitsIsNotAsked) {
  createWindow();
  const QString small = makeImage(QStringLiteral("small.png"), 400, 300, 1);  // 480 KB decoded
  giveFreeMemory(700 * 1024);
  auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  MainForm->OpenImageFiles({small});
  EXPECT_TRUE(*yes);
  ASSERT_EQ(MainForm->ImagePaths, QStringList({small}));
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(400, 300));

  MainForm->CloseAllPicButtonClick();
  giveFreeMemory(4 * kGB);
  EXPECT_TRUE(immtest::noModalWhile([&] { MainForm->OpenImageFiles({small}); }));
  EXPECT_EQ(MainForm->ImagePaths, QStringList({small}));

  MainForm->CloseAllPicButtonClick();
  const QString png = bigPng();
  giveFreeMemory(kGB);
  QString told;
  auto refused = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
    told = box->text();
    box->accept();
  });
  MainForm->OpenCommandLineFiles({png, small});
  EXPECT_TRUE(*refused);
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(png))) << told.toStdString();
  EXPECT_EQ(MainForm->ImagePaths, QStringList({small}));
}

// A JPEG cut short: what was decoded is shown, and the status bar says the
// file ends early until another picture is shown.
TEST_F(BigPictureTest, AJpegCutShortIsShownAndTold) {
  createWindow();
  const QString whole = makeImage(QStringLiteral("whole.jpg"), 400, 300, 2);
  const QString cut =
      writeFile(QStringLiteral("cut-at-60-percent.jpg"), immtest::readFileOrFail(whole).left(
                                                             int(QFileInfo(whole).size() * 6 / 10)));
  openFiles({whole, cut});
  ASSERT_EQ(MainForm->ImagePaths.size(), 2);
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(400, 300));
  EXPECT_TRUE(MainForm->SaveAsButton->isEnabled());
  const QString status = MainForm->StatusPanel0->text();
  EXPECT_TRUE(status.contains(cut)) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("обрывается"))) << status.toStdString();

  MainForm->SelectEntry(0);
  MainForm->WorkImageListClick();
  EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + whole);
  MainForm->SelectEntry(1);
  MainForm->WorkImageListClick();
  EXPECT_TRUE(MainForm->StatusPanel0->text().contains(QStringLiteral("обрывается")));
}

}  // namespace
