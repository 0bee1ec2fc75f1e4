#include <QAbstractItemView>
#include <QCheckBox>
#include <QDirIterator>
#include <QImageReader>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>
#include <unistd.h>

#include "support/DiskLimits.h"
#include "imagelib/DeepFrame.h"
#include "imagelib/FileTags.h"
#include "imagelib/ImageLib.h"
#include "scales/ScaleOfPicture.h"
#include "scales/ModalResult.h"
#include "shell/PrintLayout.h"
#include "workspace/Serviceunit.h"
#include "ShellFixture.h"

namespace {

// Every pixel tells where it came from, so a shifted, scaled or cropped copy
// shows; no pixel is pure red, the overlay's colour.
QImage CodedImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 255, 60 + (y & 127), (x * 7 + y * 13) & 255));
  return img;
}

QImage ReadBack(const QString &path) {
  QImageReader r(path);
  QImage img = r.read();
  EXPECT_FALSE(img.isNull()) << path.toStdString() << ": " << r.errorString().toStdString();
  return img.convertToFormat(QImage::Format_RGB32);
}

QStringList Listing(const QString &folder) {
  QStringList all;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) all << it.next();
  all.sort();
  return all;
}

bool Near(QRgb a, QRgb b, int tolerance) {
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Qt's file dialog keeps its last folder in settings of the test program's
// own (the test entry sees to it), away from the user's.
class SavePrintTest : public MainWindowTest {
protected:
  QString openCoded(const QString &name, int w, int h, int dotsPerMetre = 5000) {
    QImage img = CodedImage(w, h);
    img.setDotsPerMeterX(dotsPerMetre);
    img.setDotsPerMeterY(dotsPerMetre);
    QDir().mkpath(home + "Image");
    const QString path = imagePath(name);
    immtest::writeImageOrFail(path, img);
    MainForm->AddImageFile(path);
    EXPECT_EQ(MainForm->ImagePaths.size(), 1);
    return path;
  }

  void useScale(float unitsPerPixel, LengthUnit unit) {
    ScaleEntry e;
    e.SetName(QStringLiteral("Объектив"));
    e.UnitsPerPixel = unitsPerPixel;
    e.UnitCode = UnitCodeOfIndex(unit);
    MainForm->MastBase.AddEntry(e);
    MainForm->MastBase.Current = quint16(MainForm->MastBase.Count - 1);
  }

  void show(float zoom, bool overlay) {
    MainForm->Zoom = zoom;
    MainForm->MastBase.Overlay = okCrossHair;
    MainForm->MastBase.OverlayVisible = overlay ? 1 : 0;
    MainForm->RedisplayImage(true);
  }

  // Answers the next save dialog by typing `path` in full, as a user may;
  // `offered` gets the file the dialog proposed.
  void saveAs(const QString &path, QString *offered = nullptr) {
    auto answered = immtest::answerModal<QFileDialog>([path, offered](QFileDialog *d) {
      auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      if (offered) *offered = QDir(d->directory()).filePath(edit->text());
      // As a user typing over the offered name: the offered file is no longer
      // selected in the list (the dialog may select it late, once it has read
      // its folder), the name field holds ours.
      const bool chosen = QTest::qWaitFor([&] {
        for (auto *view : d->findChildren<QAbstractItemView *>())
          if (view->selectionModel()) view->selectionModel()->clearSelection();
        edit->setText(path);
        QCoreApplication::processEvents();
        return d->selectedFiles() == QStringList{path};
      }, 3000);
      if (!chosen) {
        ADD_FAILURE() << "the save dialog does not take " << path.toStdString() << "; it has "
                      << d->selectedFiles().join(QStringLiteral(", ")).toStdString();
        d->reject();
        return;
      }
      QMetaObject::invokeMethod(d, "accept");
    });
    MainForm->SaveAsButtonClick();
    ASSERT_TRUE(*answered);
  }

  QPrinter *pdfPrinter(const QString &file) {
    QPrinter *printer = PrePrint->Printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
  }

  // Presses "Печать" in the options dialog of the next print.
  immtest::ModalAnswer answerPrintOptions() {
    return immtest::answerModal<TPrePrint>([](TPrePrint *d) { d->Button1->click(); });
  }
};

TEST_F(SavePrintTest, SaveAsWritesWorkBitmapWithOverlayOffAndDisplayedCopyWithItOn) {
  createWindow();
  const QString source = openCoded("src.png", 200, 100);
  const QImage original = ReadBack(source);

  show(2.0f, false);
  QString offered;
  saveAs(imagePath("full.png"), &offered);
  EXPECT_EQ(offered, source);
  EXPECT_EQ(ReadBack(imagePath("full.png")), original);  // full size, untouched by the zoom
  EXPECT_EQ(MainForm->ImagePaths, QStringList{imagePath("full.png")});
  EXPECT_EQ(MainForm->WorkImageList->item(0)->text(), QStringLiteral("full.png"));

  show(2.0f, true);
  saveAs(imagePath("shown.png"), &offered);
  EXPECT_EQ(offered, imagePath("full.png"));
  EXPECT_EQ(MainForm->WorkImageList->item(0)->text(), QStringLiteral("shown.png"));
  const QImage shown = ReadBack(imagePath("shown.png"));
  ASSERT_EQ(shown.size(), QSize(400, 200));
  // The cross-hair's axes cover the columns 199-200 and the rows 99-100.
  const QRgb red = qRgb(255, 0, 0);
  for (int y : {0, 50, 150, 198}) {
    EXPECT_EQ(shown.pixel(199, y), red) << y;
    EXPECT_EQ(shown.pixel(200, y), red) << y;
  }
  for (int x : {0, 77, 333, 399}) EXPECT_EQ(shown.pixel(x, 100), red) << x;
  int compared = 0, wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) {
      if (qAbs(x - 200) <= 8 || qAbs(y - 100) <= 8 || x <= 2 || y <= 2) continue;  // axes and ticks
      ++compared;
      if (shown.pixel(x, y) != original.pixel(x / 2, y / 2)) ++wrong;
    }
  EXPECT_GT(compared, 60000);
  EXPECT_EQ(wrong, 0);
}

// With the overlay on, the zoomed copy with its overlay is what Save As
// writes: over a file of the list it would replace an original without a
// word beyond the file dialog's own question. Ours names both sizes; No keeps
// every file and name, Yes writes the copy.
TEST_F(SavePrintTest, SavingTheOverlaidCopyOverAListedFileAsksFirst) {
  struct Case {
    const char *what;
    float zoom;
    bool overlay;
    bool overOther;  // the target is the other entry's file, else the picture's own
    bool yes;
    bool asked;
  };
  const Case cases[] = {
      {"own file, overlay on, zoom 1, No", 1.0f, true, false, false, true},
      {"own file, overlay on, zoomed, No", 2.0f, true, false, false, true},
      {"own file, overlay on, zoomed, Yes", 2.0f, true, false, true, true},
      {"other entry, overlay on, zoomed, No", 0.5f, true, true, false, true},
      {"other entry, overlay on, zoom 1, Yes", 1.0f, true, true, true, true},
      {"own file, overlay off, zoomed", 2.0f, false, false, true, false},
      {"other entry, overlay off, zoomed", 2.0f, false, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    createWindow();
    const QString own = openCoded("own.png", 160, 120);
    const QString other = imagePath("other.png");
    immtest::writeImageOrFail(other, immtest::makePhotoLike(80, 60, 3));
    MainForm->AddImageFile(other);
    MainForm->SelectEntry(0);
    MainForm->LoadSelectedImage();
    ASSERT_EQ(MainForm->ImagePaths, (QStringList{own, other}));
    const QImage otherTileBefore = MainForm->BtnImageList[1];
    show(c.zoom, c.overlay);
    EXPECT_EQ(MainForm->ScaleButton->isChecked(), c.overlay);

    const QString target = c.overOther ? other : own;
    const QByteArray ownBefore = immtest::readFileOrFail(own), otherBefore = immtest::readFileOrFail(other);
    const QSize saved = c.overlay ? QSize(int(160 * c.zoom), int(120 * c.zoom)) : QSize(160, 120);
    // The file dialog's own question about an existing file comes first.
    auto replace = immtest::answerModalWidget(
        [](QWidget *w) { return qobject_cast<QMessageBox *>(w) && qobject_cast<QFileDialog *>(w->parentWidget()); },
        [](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); });
    QString told;
    auto ours = immtest::answerModalWidget(
        [](QWidget *w) { return qobject_cast<QMessageBox *>(w) && !qobject_cast<QFileDialog *>(w->parentWidget()); },
        [&](QWidget *w) {
          auto *b = qobject_cast<QMessageBox *>(w);
          told = b->text();
          EXPECT_EQ(b->defaultButton(), b->button(QMessageBox::No));
          b->button(c.yes ? QMessageBox::Yes : QMessageBox::No)->click();
        },
        3000, false);
    saveAs(target);
    QTest::qWait(50);
    ours.cancel();
    EXPECT_TRUE(*replace);
    EXPECT_EQ(*ours, c.asked) << told.toStdString();
    if (c.asked) {
      const QSize was = c.overOther ? QSize(80, 60) : QSize(160, 120);
      EXPECT_TRUE(told.contains(QStringLiteral("%1 x %2").arg(was.width()).arg(was.height()))) << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("%1 x %2").arg(saved.width()).arg(saved.height())))
          << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("шкала станет частью изображения"))) << told.toStdString();
      EXPECT_TRUE(told.contains(QFileInfo(target).fileName())) << told.toStdString();
    }
    const bool written = !c.asked || c.yes;
    if (!written) {
      EXPECT_EQ(immtest::readFileOrFail(own), ownBefore);
      EXPECT_EQ(immtest::readFileOrFail(other), otherBefore);
      EXPECT_EQ(MainForm->ImagePaths, (QStringList{own, other}));
    } else {
      EXPECT_EQ(ReadBack(target).size(), saved);
      EXPECT_EQ(immtest::readFileOrFail(c.overOther ? own : other), c.overOther ? ownBefore : otherBefore);
      EXPECT_EQ(MainForm->ImagePaths[0], target);
      EXPECT_EQ(MainForm->ImagePaths[1], other);
      if (c.overOther) {
        // The other entry's tile shows what its file holds now: the coded
        // picture, not the photo it held.
        EXPECT_NE(MainForm->BtnImageList[1], otherTileBefore);
        const QImage tile = MainForm->BtnImageList[1].convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(tile, MakeThumbnailTile(ReadBack(other), kTileW, kTileH).convertToFormat(QImage::Format_RGB32));
      } else {
        EXPECT_EQ(MainForm->BtnImageList[1], otherTileBefore);
      }
    }
    DestroyWindows();
    home = immtest::freshProgramFolder() + QLatin1Char('/');
  }
}

// The working picture has 8 bits per channel: Save As over a file of
// 16-bit samples asks first, whether the file is the picture's own or
// another; a file of 8 bits is replaced without that question.
TEST_F(SavePrintTest, SaveAsOverASixteenBitFileAsksBeforeDroppingItsDepth) {
  struct Case {
    const char *what;
    const char *target;  // "own" for the picture's own file
    bool deepTarget;
    bool yes;
  };
  const Case cases[] = {
      {"own 16-bit PNG, No", "own", true, false},
      {"own 16-bit PNG, Yes", "own", true, true},
      {"another 16-bit TIFF, No", "deep.tif", true, false},
      {"another 16-bit TIFF, Yes", "deep.tif", true, true},
      {"another 8-bit PNG", "plain.png", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    createWindow();
    QDir().mkpath(home + "Image");
    imagelib::DeepFrame frame;
    frame.bits = 12;
    frame.samples = QImage(96, 64, QImage::Format_Grayscale16);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) reinterpret_cast<quint16 *>(frame.samples.scanLine(y))[x] = quint16(x * 40 + y);
    const QString own = imagePath("own.png");
    ASSERT_TRUE(imagelib::SaveFrameFile(own, frame));
    const QString target = QByteArray(c.target) == "own" ? own : imagePath(QString::fromLatin1(c.target));
    if (target != own) {
      if (c.deepTarget) ASSERT_TRUE(imagelib::SaveFrameFile(target, frame));
      else immtest::writeImageOrFail(target, immtest::makePhotoLike(40, 30, 4));
    }
    ASSERT_EQ(imagelib::ReadFileTags(target).bitsPerSample, c.deepTarget ? 16 : 8);
    MainForm->AddImageFile(own);
    MainForm->SelectEntry(0);
    MainForm->LoadSelectedImage();
    show(1.0f, false);
    const QImage picture = MainForm->WorkBitmap.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(96, 64));
    const QByteArray before = immtest::readFileOrFail(target);

    auto replace = immtest::answerModalWidget(
        [](QWidget *w) { return qobject_cast<QMessageBox *>(w) && qobject_cast<QFileDialog *>(w->parentWidget()); },
        [](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); });
    QString told;
    auto ours = immtest::answerModalWidget(
        [](QWidget *w) { return w->objectName() == QStringLiteral("DepthLossQuestion"); },
        [&](QWidget *w) {
          auto *b = qobject_cast<QMessageBox *>(w);
          told = b->text();
          EXPECT_EQ(b->defaultButton(), b->button(QMessageBox::No));
          b->button(c.yes ? QMessageBox::Yes : QMessageBox::No)->click();
        },
        3000, false);
    saveAs(target);
    QTest::qWait(50);
    ours.cancel();
    EXPECT_TRUE(*replace);
    EXPECT_EQ(*ours, c.deepTarget);
    if (c.deepTarget) {
      EXPECT_TRUE(told.contains(QFileInfo(target).fileName())) << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("16 бит"))) << told.toStdString();
    }
    if (c.yes) {
      EXPECT_EQ(imagelib::ReadFileTags(target).bitsPerSample, 8);
      EXPECT_EQ(ReadBack(target), picture);
      EXPECT_EQ(MainForm->ImagePaths.value(0), target);
    } else {
      EXPECT_EQ(immtest::readFileOrFail(target), before);
      EXPECT_EQ(MainForm->ImagePaths.value(0), own);
    }
    DestroyWindows();
    home = immtest::freshProgramFolder() + QLatin1Char('/');
  }
}

// Save As of a large picture runs on a worker behind a progress window: the
// window's timers run during the save (so it repaints), and the list, the
// picture and the target stay as they were until the file is complete.
TEST_F(SavePrintTest, SaveAsRunsBehindAProgressWindowWhileTheProgramStaysResponsive) {
  createWindow();
  const QImage big = immtest::makePhotoLike(4000, 3000, 4);
  QDir().mkpath(home + "Image");
  ASSERT_TRUE(imagelib::SaveImageFile(imagePath("big.bmp"), big));  // quick to write and to read
  MainForm->AddImageFile(imagePath("big.bmp"));
  show(1.0f, false);
  const QString target = imagePath("big.png");
  int ticks = 0, ticksWithProgress = 0;
  bool changedEarly = false;
  QList<qint64> sizesSeen;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    if (!progress) return;
    ++ticksWithProgress;
    EXPECT_EQ(progress->objectName(), QStringLiteral("SaveProgress"));
    if (MainForm->ImagePaths[0] != imagePath("big.bmp") ||
        MainForm->WorkImageList->item(0)->text() != QStringLiteral("big.bmp") || MainForm->WorkBitmap.isNull())
      changedEarly = true;
    // The file appears under its name only whole (the window may still be
    // up for a moment after that).
    if (QFileInfo::exists(target)) sizesSeen << QFileInfo(target).size();
  });
  timer.start();
  saveAs(target);
  timer.stop();
  EXPECT_GE(ticksWithProgress, 3) << ticks << " ticks in all";
  EXPECT_FALSE(changedEarly);
  EXPECT_EQ(MainForm->ImagePaths, QStringList{target});
  EXPECT_EQ(ReadBack(target), big);
  for (qint64 seen : sizesSeen) EXPECT_EQ(seen, QFileInfo(target).size());
}

// Cancelling in the progress window keeps the file that was there and the
// entry's name, and tells nothing more.
TEST_F(SavePrintTest, CancelledSaveAsKeepsTheOldFileAndTheName) {
  createWindow();
  QDir().mkpath(home + "Image");
  ASSERT_TRUE(imagelib::SaveImageFile(imagePath("big.bmp"), immtest::makePhotoLike(4000, 3000, 5)));
  MainForm->AddImageFile(imagePath("big.bmp"));
  show(1.0f, false);
  const QString target = imagePath("old.png");
  immtest::writeImageOrFail(target, CodedImage(30, 20));
  const QByteArray before = immtest::readFileOrFail(target);
  bool cancelled = false;
  QString told;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      // The save dialog asks before it replaces the file; anything after
      // the cancel would be a message of ours.
      if (!cancelled && qobject_cast<QFileDialog *>(box->parentWidget())) {
        box->button(QMessageBox::Yes)->click();
        return;
      }
      told = box->text();
      box->close();
    }
    auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    if (!progress || cancelled) return;
    auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("CancelButton"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
    cancel->click();
    cancelled = true;
  });
  timer.start();
  saveAs(target);
  QTest::qWait(200);  // a message would come right after the save
  timer.stop();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(told.isEmpty()) << told.toStdString();
  EXPECT_EQ(immtest::readFileOrFail(target), before);
  EXPECT_EQ(MainForm->ImagePaths, QStringList{imagePath("big.bmp")});
  EXPECT_EQ(QDir(home + "Image").entryList(QDir::Files), (QStringList{"big.bmp", "old.png"}));
}

TEST_F(SavePrintTest, SavedFilesCarryThePixelSizeOfAPhysicalScale) {
  createWindow();
  openCoded("src.png", 120, 80, 5000);
  struct Row {
    bool physical;
    bool overlay;
    int dotsPerMetre;
  } rows[] = {
      {true, false, 100000},  // 10 µm per pixel
      {true, true, 200000},   // the copy at zoom 2 has twice the pixels per metre
      {false, false, 5000},   // a pixel scale: the picture keeps the resolution of its file
  };
  int n = 0;
  for (const Row &row : rows) {
    MainForm->MastBase.SetDefaults();
    if (row.physical) useScale(10.0f, luMicrometre);
    else useScale(1.0f, luPixel);
    show(2.0f, row.overlay);
    for (const char *ext : {"jpg", "png", "tif", "bmp"}) {
      const QString path = imagePath(QStringLiteral("r%1.%2").arg(n++).arg(QLatin1String(ext)));
      saveAs(path);
      const QImage back = ReadBack(path);
      EXPECT_EQ(back.dotsPerMeterX(), row.dotsPerMetre) << ext << " overlay " << row.overlay;
      EXPECT_EQ(back.dotsPerMeterY(), row.dotsPerMetre) << ext << " overlay " << row.overlay;
    }
  }
}

// The saved file carries the active scale's note beside its resolution; the
// overlaid copy at zoom 2 has pixels half as long, and when it is opened again
// that value wins over the name it shares with the catalogue's scale.
TEST_F(SavePrintTest, SavedFilesCarryTheScaleAndAZoomedCopyItsValueOverTheZoom) {
  createWindow();
  openCoded("src.png", 120, 80, 5000);
  useScale(10.0f, luMicrometre);
  int n = 0;
  for (const bool overlay : {false, true}) {
    show(2.0f, overlay);
    const double expected = overlay ? 5.0 : 10.0;
    for (const char *ext : {"jpg", "png", "tif", "bmp"}) {
      const QString path = imagePath(QStringLiteral("s%1.%2").arg(n++).arg(QLatin1String(ext)));
      saveAs(path);
      const base::PictureScale s = ScaleOfFile(imagelib::ReadFileTags(path), MainForm->MastBase);
      if (QLatin1String(ext) == QLatin1String("bmp")) {
        // No room for the note: the resolution alone, which at zoom 2 is no
        // catalogue scale's.
        EXPECT_EQ(s.Known(), !overlay) << ext;
        continue;
      }
      ASSERT_TRUE(s.Known()) << ext << " overlay " << overlay;
      EXPECT_EQ(s.name, QStringLiteral("Объектив")) << ext;
      EXPECT_NEAR(s.unitsPerPixel, expected, 1e-9) << ext << " overlay " << overlay;
      EXPECT_EQ(s.unitCode, -6);
      EXPECT_EQ(CatalogueIndexOf(MainForm->MastBase, s), overlay ? -1 : int(MainForm->MastBase.Current)) << ext;
    }
  }
}

struct FailedSave {
  const char *name;
  QString (*prepare)(const QString &home);  // returns the target; may build fixtures
  bool permissionCase;
};

class SaveFailureTest : public SavePrintTest, public ::testing::WithParamInterface<FailedSave> {};

TEST_P(SaveFailureTest, ShowsTheMessageAndChangesNothing) {
  const FailedSave &c = GetParam();
  if (c.permissionCase && geteuid() == 0)
    GTEST_SKIP() << "root writes into a folder without write permission";
  createWindow();
  const QString source = openCoded("src.jpg", 64, 48);
  const QString target = c.prepare(home);
  const QStringList before = Listing(home);
  QString told;
  auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    told = b->text();
    EXPECT_EQ(b->icon(), QMessageBox::Critical);
    b->button(QMessageBox::Ok)->click();
  });
  saveAs(target);
  EXPECT_TRUE(*answered);
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(target))) << told.toStdString();
  EXPECT_TRUE(told.startsWith(QStringLiteral("Не удалось сохранить изображение"))) << told.toStdString();
  EXPECT_EQ(MainForm->ImagePaths, QStringList{source});
  EXPECT_EQ(MainForm->WorkImageList->item(0)->text(), QStringLiteral("src.jpg"));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(Listing(home), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveFailureTest,
    ::testing::Values(
        FailedSave{"FolderIsAFile",
                   [](const QString &home) {
                     QFile f(home + "Image/blocker");
                     EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                     return home + "Image/blocker/new.jpg";
                   },
                   false},
        FailedSave{"ExtensionNoCodecWrites", [](const QString &home) { return home + "Image/new.xyz"; }, false},
        FailedSave{"FolderWithoutWritePermission",
                   [](const QString &home) {
                     QDir().mkpath(home + "Image/locked");
                     chmod(QFile::encodeName(home + "Image/locked").constData(), 0555);
                     return home + "Image/locked/new.jpg";
                   },
                   true}),
    [](const ::testing::TestParamInfo<FailedSave> &i) { return std::string(i.param.name); });

// A disk that runs full during Save As: over the picture itself, over
// another picture and to a new name. The disk's reason is told, every file
// stays as it was, and the working list keeps its name.
TEST_F(SavePrintTest, SaveAsOnAFullDiskTellsWhyAndKeepsEveryFile) {
  createWindow();
  const QString source = openCoded("src.png", 300, 200);
  immtest::writeImageOrFail(imagePath("other.png"), CodedImage(20, 10));
  for (const QString &target : {source, imagePath("other.png"), imagePath("new.png")}) {
    SCOPED_TRACE(target.toStdString());
    const QStringList before = Listing(home);
    QMap<QString, QByteArray> contents;
    for (const QString &f : before)
      if (QFileInfo(f).isFile()) contents[f] = immtest::readFileOrFail(f);
    QString told;
    // The file dialog first asks whether to replace an existing file.
    auto replace = immtest::answerModalWidget(
        [](QWidget *w) {
          auto *b = qobject_cast<QMessageBox *>(w);
          return b && b->icon() != QMessageBox::Critical;
        },
        [](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); }, 5000,
        false);
    auto failed = immtest::answerModalWidget(
        [](QWidget *w) {
          auto *b = qobject_cast<QMessageBox *>(w);
          return b && b->icon() == QMessageBox::Critical;
        },
        [&](QWidget *w) {
          told = qobject_cast<QMessageBox *>(w)->text();
          qobject_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
        });
    {
      // The picture written with the program's settings takes about 2 KiB.
      immtest::FileSizeLimit full(1024);
      saveAs(target);
    }
    EXPECT_TRUE(*failed);
    EXPECT_EQ(*replace, QFileInfo::exists(target));
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(target))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("файл превышает допустимый размер"))) << told.toUtf8().constData();
    EXPECT_EQ(MainForm->ImagePaths, QStringList{source});
    EXPECT_EQ(MainForm->WorkImageList->item(0)->text(), QStringLiteral("src.png"));
    EXPECT_EQ(Listing(home), before);
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
      EXPECT_EQ(immtest::readFileOrFail(it.key()), it.value()) << it.key().toStdString();
  }
}

TEST_F(SavePrintTest, DisplayedCopyTooLargeIsAskedAboutBeforeSavingAndToldNotPrinted) {
  createWindow();
  openCoded("src.png", 100, 100);
  show(20000.0f, true);  // 2 000 000 x 2 000 000 pixels: 16 TB as a bitmap
  ASSERT_EQ(MainForm->WorkImage->displaySize(), QSize(2000000, 2000000));
  const QString pdf = home + "out.pdf";
  pdfPrinter(pdf);
  for (int command = 0; command < 2; ++command) {
    QString told;
    // Saving asks first (the copy is written band by band, so memory is no
    // limit, but the file would be huge); printing needs the whole copy.
    auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
      told = b->text();
      (command == 0 ? b->button(QMessageBox::No) : b->button(QMessageBox::Ok))->click();
    });
    if (command == 0) {
      saveAs(imagePath("big.png"));
    } else {
      auto options = answerPrintOptions();
      MainForm->PrintButtonClick();
      EXPECT_TRUE(*options);
    }
    EXPECT_TRUE(*answered) << command;
    EXPECT_TRUE(told.contains(command == 0 ? QStringLiteral("очень велико") : QStringLiteral("слишком велико")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("2000000 x 2000000"))) << told.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(imagePath("big.png")));
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_EQ(MainForm->ImagePaths, QStringList{imagePath("src.png")});
}

TEST(PrintPlacementTest, PageGeometry) {
  struct Row {
    QSize shown, page;
    bool allW, cent;
    int textWidth;
    QRect image;
    QPoint name;
  } rows[] = {
      // Scale min(7.5, 13.75) = 7.5.
      {{640, 480}, {4800, 6600}, true, true, 1000, {0, 1500, 4800, 3600}, {1900, 5120}},
      {{640, 480}, {4800, 6600}, true, false, 1000, {0, 0, 4800, 3600}, {1900, 3620}},
      // Three printer pixels per pixel.
      {{640, 480}, {4800, 6600}, false, true, 999, {1440, 2580, 1920, 1440}, {1900, 4040}},
      {{640, 480}, {4800, 6600}, false, false, 1, {1440, 0, 1920, 1440}, {2399, 1460}},
      // Wider than the page: reduced to its width, or off both sides at 3.0.
      {{6000, 1000}, {4800, 6600}, true, true, 1000, {0, 2900, 4800, 800}, {1900, 3720}},
      {{6000, 1000}, {4800, 6600}, false, true, 1000, {-6600, 1800, 18000, 3000}, {1900, 4820}},
      // The scale is a 32-bit float: 4958 / 700 rounds down, so 4957, not 4958 ...
      {{700, 500}, {4958, 7017}, true, true, 0, {0, 1738, 4957, 3541}, {2479, 5299}},
      // ... and 7016 / 777 rounds up, so 7016, not 7015.
      {{333, 777}, {4958, 7016}, true, false, 0, {976, 0, 3006, 7016}, {2479, 7036}},
  };
  for (const Row &r : rows) {
    const PrintPlacement at = ComputePrintPlacement(r.shown, r.page, r.allW, r.cent, r.textWidth);
    const auto where = ::testing::Message() << r.shown.width() << "x" << r.shown.height() << " allW " << r.allW
                                            << " cent " << r.cent;
    EXPECT_EQ(at.image, r.image) << where;
    EXPECT_EQ(at.name, r.name) << where;
  }
  EXPECT_EQ(ComputePrintPlacement({640, 480}, {4800, 6600}, false, true, 0).scale, 3.0f);
  EXPECT_EQ(ComputePrintPlacement({640, 480}, {4800, 6600}, true, true, 0).scale, 7.5f);
}

TEST_F(SavePrintTest, OptionsDialogControlsSetUpAndKeptStates) {
  createWindow();
  openCoded("src.png", 64, 48);
  ASSERT_NE(PrePrint, nullptr);
  EXPECT_EQ(PrePrint->objectName(), QStringLiteral("PrePrint"));
  EXPECT_EQ(PrePrint->windowTitle(), QStringLiteral("Печать изображения"));
  EXPECT_EQ(PrePrint->parentWidget(), MainForm);
  const struct {
    QAbstractButton *control;
    const char *name, *caption, *hint;
    bool checked;
  } controls[] = {
      {PrePrint->AllW, "AllW", "На всю ширину", "Растянуть изображение на лист", false},
      {PrePrint->CheckName, "CheckName", "Название", "Печатать имя файла изображения", true},
      {PrePrint->Cent, "Cent", "Центр страницы", "Печатать изображение по центру листа", true},
      {PrePrint->SpeedButton1, "SpeedButton1", "Настройка", "Настройка принтера", false},
  };
  for (const auto &c : controls) {
    EXPECT_EQ(c.control->objectName(), QLatin1String(c.name));
    EXPECT_EQ(c.control->text(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(c.control->toolTip(), QString::fromUtf8(c.hint)) << c.name;
    EXPECT_EQ(c.control->isChecked(), c.checked) << c.name;
  }
  EXPECT_EQ(PrePrint->Button1->text(), QStringLiteral("Печать"));
  EXPECT_EQ(PrePrint->Button2->text(), QStringLiteral("Отмена"));
  EXPECT_TRUE(PrePrint->Button1->isDefault());

  // "Настройка" runs Qt's print dialog on the program's printer.
  QPrinter *seen = nullptr;
  auto setUp = immtest::answerModal<QPrintDialog>([&](QPrintDialog *d) {
    seen = d->printer();
    d->reject();
  });
  auto cancel = immtest::answerModal<TPrePrint>([&](TPrePrint *d) {
    EXPECT_EQ(d->minimumSize(), d->maximumSize());  // fixed
    EXPECT_LE((d->frameGeometry().center() - MainForm->frameGeometry().center()).manhattanLength(), 2);
    d->SpeedButton1->click();
    d->CheckName->setChecked(false);
    d->AllW->setChecked(true);
    d->Button2->click();
  });
  const QString pdf = home + "out.pdf";
  pdfPrinter(pdf);
  MainForm->PrintButton->click();
  ASSERT_TRUE(*cancel);
  EXPECT_TRUE(*setUp);
  EXPECT_EQ(seen, PrePrint->Printer());
  EXPECT_EQ(PrePrint->result(), mrCancel);
  EXPECT_FALSE(QFileInfo::exists(pdf));  // cancelled: nothing printed

  // The options stay as the user left them.
  bool allW = false, name = true;
  auto again = immtest::answerModal<TPrePrint>([&](TPrePrint *d) {
    allW = d->AllW->isChecked();
    name = d->CheckName->isChecked();
    d->Button1->click();
  });
  MainForm->PrintButton->click();
  ASSERT_TRUE(*again);
  EXPECT_TRUE(allW);
  EXPECT_FALSE(name);
  EXPECT_EQ(PrePrint->result(), mrOk);
  EXPECT_TRUE(QFileInfo(pdf).size() > 0);

  // Escape cancels as "Отмена" does.
  ASSERT_TRUE(QFile::remove(pdf));
  auto escape = immtest::answerModal<TPrePrint>([](TPrePrint *d) { QTest::keyClick(d, Qt::Key_Escape); });
  MainForm->PrintButton->click();
  ASSERT_TRUE(*escape);
  EXPECT_EQ(PrePrint->result(), mrCancel);
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

struct PrintFailure {
  const char *name;
  QString (*target)(const QString &home);
  const char *told;
};

class PrintFailureTest : public SavePrintTest, public ::testing::WithParamInterface<PrintFailure> {};

TEST_P(PrintFailureTest, IsToldAndNothingIsWritten) {
  const PrintFailure &c = GetParam();
  createWindow();
  openCoded("src.png", 64, 48);
  const QString target = c.target(home);
  if (target.isEmpty()) {
    // No print service answers in the tests, so the program's printer is
    // Qt's stand-in for none: PDF without a file.
    ASSERT_EQ(PrePrint->Printer()->outputFormat(), QPrinter::PdfFormat);
    ASSERT_TRUE(PrePrint->Printer()->outputFileName().isEmpty());
  } else {
    pdfPrinter(target);
  }
  const QStringList before = Listing(home);
  QString told;
  auto options = answerPrintOptions();
  auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *b) {
    told = b->text();
    b->button(QMessageBox::Ok)->click();
  });
  MainForm->PrintButtonClick();
  EXPECT_TRUE(*options);
  EXPECT_TRUE(*answered);
  EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
  EXPECT_EQ(Listing(home), before);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrintFailureTest,
    ::testing::Values(
        // The printer as the program gets it when no print service is there.
        PrintFailure{"NoPrinterInstalled", [](const QString &) { return QString(); }, "Принтер не выбран"},
        PrintFailure{"FileCannotBeWritten",
                     [](const QString &home) {
                       QFile f(home + "blocker");
                       EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                       return home + "blocker/out.pdf";
                     },
                     "blocker/out.pdf"}),
    [](const ::testing::TestParamInfo<PrintFailure> &i) { return std::string(i.param.name); });

// A real print into a PDF file, rendered back by poppler's tools.
TEST_F(SavePrintTest, PrintToPdfPutsImageAndNameWhereThePageGeometrySays) {
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (pdftoppm.isEmpty() || pdftotext.isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
  createWindow();
  // Four quadrants of plain colours; no red, so the overlay would show.
  QImage img(320, 240, QImage::Format_RGB32);
  const QRgb colours[4] = {qRgb(0, 160, 0), qRgb(0, 0, 200), qRgb(230, 200, 0), qRgb(40, 40, 40)};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) img.setPixel(x, y, colours[(x >= 160) + 2 * (y >= 120)]);
  QDir().mkpath(home + "Image");
  const QString name = QStringLiteral("проба_1.png");
  immtest::writeImageOrFail(imagePath(name), img);
  MainForm->AddImageFile(imagePath(name));
  show(1.0f, false);

  const QString pdf = home + "page.pdf";
  QPrinter *printer = pdfPrinter(pdf);
  PrePrint->AllW->setChecked(true);
  PrePrint->Cent->setChecked(true);
  PrePrint->CheckName->setChecked(true);
  QString unexpected;
  auto options = answerPrintOptions();
  const bool noMessage = immtest::noModalWhile([] { MainForm->PrintButtonClick(); }, 300, [&](QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    if (box) unexpected = box->text();
    return box != nullptr;
  });
  ASSERT_TRUE(*options);
  ASSERT_TRUE(noMessage) << unexpected.toStdString();
  ASSERT_GT(QFileInfo(pdf).size(), 0);

  const int res = printer->resolution();
  const QRect paint = printer->pageLayout().paintRectPixels(res);
  const QRect paper = printer->pageLayout().fullRectPixels(res);
  const PrintPlacement at = ComputePrintPlacement(img.size(), paint.size(), true, true, 0);
  ASSERT_NEAR(at.image.width(), paint.width(), 1);  // fills the page's width

  // The page as a 50 dpi bitmap.
  const int dpi = 50;
  QProcess render;
  render.start(pdftoppm, {"-r", QString::number(dpi), "-png", "-singlefile", pdf, home + "page"});
  ASSERT_TRUE(render.waitForFinished(30000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  const QImage page = ReadBack(home + "page.png");
  const double f = double(dpi) / res;
  EXPECT_NEAR(page.width(), paper.width() * f, 1.5);
  EXPECT_NEAR(page.height(), paper.height() * f, 1.5);
  auto onPage = [&](double x, double y) {  // printer pixels of the paint area -> page bitmap
    return page.pixel(int((paint.left() + x) * f), int((paint.top() + y) * f));
  };
  const QRect r = at.image;
  for (int q = 0; q < 4; ++q) {
    const double x = r.left() + r.width() * ((q % 2) ? 0.75 : 0.25);
    const double y = r.top() + r.height() * ((q / 2) ? 0.75 : 0.25);
    EXPECT_TRUE(Near(onPage(x, y), colours[q], 12)) << "quadrant " << q << ": " << std::hex << onPage(x, y);
  }
  // Just inside and outside the image's top and bottom edges (0.1 inch).
  const double in = 0.1 * res;
  EXPECT_TRUE(Near(onPage(r.width() * 0.25, r.top() + in), colours[0], 12));
  EXPECT_TRUE(Near(onPage(r.width() * 0.25, r.top() - in), qRgb(255, 255, 255), 2));
  EXPECT_TRUE(Near(onPage(r.width() * 0.75, r.bottom() - in), colours[3], 12));
  EXPECT_TRUE(Near(onPage(r.width() * 0.25, r.bottom() + 4 * in), qRgb(255, 255, 255), 2));

  // The name, as text on the page: centred, 20 printer pixels under the image.
  QProcess text;
  text.start(pdftotext, {"-bbox", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(30000));
  const QString html = QString::fromUtf8(text.readAllStandardOutput());
  const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  QStringList words;
  double xMin = 0, yMin = 0, xMax = 0;
  for (auto m = word.globalMatch(html); m.hasNext();) {
    const auto w = m.next();
    words << w.captured(5);
    if (w.captured(5) == name) {
      xMin = w.captured(1).toDouble();
      yMin = w.captured(2).toDouble();
      xMax = w.captured(3).toDouble();
    }
  }
  ASSERT_EQ(words, QStringList{name});
  const double pt = 72.0 / res;  // printer pixels -> points
  EXPECT_NEAR((xMin + xMax) / 2, (paint.left() + paint.width() / 2.0) * pt, 2.0);
  EXPECT_NEAR(yMin, (paint.top() + at.name.y()) * pt, 3.0);
}

}  // namespace
