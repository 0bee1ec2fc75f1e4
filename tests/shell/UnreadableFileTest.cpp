#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

#include "workspace/Serviceunit.h"
#include "ShellFixture.h"

namespace {

class UnreadableFileTest : public MainWindowTest {
protected:
  QString writeBytes(const QString &name, const QByteArray &bytes) {
    QDir().mkpath(home + "Image");
    QFile f(imagePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return imagePath(name);
  }

  // What the window shows for a selected entry without a picture.
  void expectNoPicture(const QString &path) {
    EXPECT_TRUE(MainForm->WorkBitmap.isNull());
    EXPECT_TRUE(MainForm->WorkImage->size().isEmpty());
    for (QToolButton *b : {MainForm->SaveAsButton, MainForm->PrintButton, MainForm->LineButton,
                           MainForm->CircButton, MainForm->ScaleButton})
      EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(MainForm->DiopPlusAction->isEnabled());
    EXPECT_FALSE(MainForm->DiopNormalAction->isEnabled());
    EXPECT_TRUE(MainForm->ClosePicButton->isEnabled());
    EXPECT_TRUE(MainForm->CloseAllPicButton->isEnabled());
    EXPECT_TRUE(MainForm->PropGrid->isHidden());
    const QString status = MainForm->StatusPanel0->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("   Не удалось прочитать файл: ") + path + QStringLiteral(" (")))
        << status.toStdString();
  }

  void expectPicture(const QString &path, QSize size) {
    EXPECT_EQ(MainForm->WorkBitmap.size(), size);
    EXPECT_EQ(MainForm->WorkImage->size(), size);
    EXPECT_TRUE(MainForm->SaveAsButton->isEnabled());
    EXPECT_TRUE(MainForm->LineButton->isEnabled());
    EXPECT_TRUE(MainForm->DiopPlusAction->isEnabled());
    EXPECT_FALSE(MainForm->PropGrid->isHidden());
    EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + path);
  }

  // The tile of an unreadable file is neither blank nor the previous picture.
  static int PixelsNotOfColour(const QImage &tile, QRgb c) {
    int n = 0;
    for (int y = 0; y < tile.height(); ++y)
      for (int x = 0; x < tile.width(); ++x) n += tile.pixel(x, y) != c;
    return n;
  }
};

// Each kind of file that cannot be read, after a good picture of the same
// size: the entry is listed and selected, but nothing of the previous
// picture is shown, kept or usable; choosing the good entry again brings
// everything back.
TEST_F(UnreadableFileTest, AnUnreadableFileShowsNoPictureAndSaysWhy) {
  createWindow();
  const QString good = makeImage("good.png", 400, 300, 1);
  const QByteArray png = immtest::readFileOrFail(makeImage("other.png", 400, 300, 2));
  QByteArray bmp(54, '\0');  // a header that claims 100000 x 100000 pixels
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
  for (int at : {18, 22}) bmp[at] = char(0xA0), bmp[at + 1] = char(0x86), bmp[at + 2] = 0x01;
  const struct { const char *name; QByteArray bytes; bool deleteAfterOpening; } cases[] = {
      {"empty.jpg", {}, false},
      {"text.jpg", "Это не изображение, а текст.\n", false},
      {"huge.bmp", bmp + QByteArray(300, '\x40'), false},
      {"cut-same-size.png", png.left(png.size() / 2), false},
      {"deleted.png", png, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MainForm->CloseAllPicButtonClick();
    MainForm->AddImageFile(good);
    expectPicture(good, QSize(400, 300));
    const QImage goodTile = MainForm->BtnImageList[0];
    const QString bad = writeBytes(QString::fromLatin1(c.name), c.bytes);
    MainForm->AddImageFile(bad);
    if (c.deleteAfterOpening) {
      // Opened while it was whole, then removed; chosen again from the list.
      MainForm->SelectEntry(0);
      MainForm->WorkImageListClick();
      ASSERT_TRUE(QFile::remove(bad));
      MainForm->SelectEntry(1);
      MainForm->WorkImageListClick();
    }
    ASSERT_EQ(MainForm->ImagePaths.size(), 2);
    EXPECT_EQ(MainForm->SelectedIndex(), 1);
    expectNoPicture(bad);
    if (!c.deleteAfterOpening) {
      const QImage tile = MainForm->BtnImageList[1];
      EXPECT_GT(PixelsNotOfColour(tile, ButtonFaceColour().rgb()), 100);  // the words on it
      EXPECT_NE(tile, goodTile);
    }
    MainForm->SelectEntry(0);
    MainForm->WorkImageListClick();
    expectPicture(good, QSize(400, 300));
  }
}

// Opening from disk, with the unreadable file last (the one loaded whole).
TEST_F(UnreadableFileTest, OpeningALastFileThatCannotBeReadShowsNoPicture) {
  createWindow();
  const QString good = makeImage("good.jpg", 320, 240, 3);
  const QString bad = writeBytes("broken.jpg", "\xff\xd8 not really");
  openFiles({good, bad});
  ASSERT_EQ(MainForm->ImagePaths.size(), 2);
  EXPECT_EQ(MainForm->SelectedIndex(), 1);
  expectNoPicture(bad);
  EXPECT_GT(PixelsNotOfColour(MainForm->BtnImageList[1], ButtonFaceColour().rgb()), 100);
  // Closing it leaves the good one, shown.
  MainForm->ClosePicButtonClick();
  expectPicture(good, QSize(320, 240));
}

// Once the list is empty the status bar names no file.
TEST_F(UnreadableFileTest, StatusBarForgetsThePathWhenTheListEmpties) {
  createWindow();
  const QString a = makeImage("a.png", 60, 40, 1), b = makeImage("b.png", 60, 40, 2);
  for (bool all : {true, false}) {
    SCOPED_TRACE(all);
    MainForm->AddImageFile(a);
    MainForm->AddImageFile(b);
    EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + b);
    if (all) {
      MainForm->CloseAllPicButtonClick();
    } else {
      MainForm->ClosePicButtonClick();
      EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + a);
      MainForm->ClosePicButtonClick();
    }
    EXPECT_TRUE(MainForm->StatusPanel0->text().trimmed().isEmpty()) << MainForm->StatusPanel0->text().toStdString();
  }
}

}  // namespace
