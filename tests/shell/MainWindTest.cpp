/*
 * Drives the program's main window as a user does, by clicks, keys and answered dialogs, and
 * compares the widgets and files that result with exact values. Apart from the last test, each one
 * calls createWindow() first, because MainForm and the other window pointers are global and the
 * checks go through them. Pictures are made on disk and then opened either through the file dialog
 * or straight through AddImageFile. A modal dialog holds up the call that opens it, so its answer
 * is arranged before the step that brings it up. The last test makes no window and reads the
 * version texts out of the built program file.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>

#include "acquire/video/Cupture.h"
#include "acquire/video/VideoView.h"
#include "acquire/video/KorvaneCameraControl.h"
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QPrinter>
#include <QProgressBar>
#include <QSplitter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "workspace/DrawGrid.h"
#include "ShellFixture.h"

namespace {

// The buttons that make sense only with a picture open. One test expects them all disabled at the
// start and another all enabled after opening files, so a button listed here is held to both
// states. OpenButton, MastBox and SpeedButton1 stay out, being enabled with no picture too.
QList<QWidget *> ImageDependent(TMainForm *f) {
  return {f->SaveAsButton, f->PrintButton, f->NoToolButton, f->LineButton, f->UgolButton,
          f->VectorButton, f->CircButton, f->PolyButton, f->ToolButtonDoubleR, f->ScaleButton,
          f->ClosePicButton, f->CloseAllPicButton, f->DiopMinusButton, f->DiopNormalButton,
          f->DiopPlusButton};
}

TEST_F(MainWindowTest, FirstStartInEmptyFolder) {
  createWindow();
  // Both folders must be there once the window is created, although the test makes neither. The
  // names are joined to `home` without a slash, so `home` has to end in one.
  EXPECT_TRUE(QFileInfo(home + "Config").isDir());
  EXPECT_TRUE(QFileInfo(home + "Image").isDir());
  EXPECT_EQ(MainForm->OpenFolder, home + "Image/");
  EXPECT_EQ(MainForm->ScaleFilePath, home + "Mast.dat");
  EXPECT_EQ(MainForm->CaptureTemplate, home + QStringLiteral("Image/Кадр.jpg"));
  for (QWidget *w : ImageDependent(MainForm)) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(MainForm->OpenButton->isEnabled());
  EXPECT_TRUE(MainForm->MastBox->isEnabled());
  EXPECT_TRUE(MainForm->SpeedButton1->isEnabled());
  EXPECT_FALSE(MainForm->PropGrid->isVisible());
  EXPECT_EQ(MainForm->MastBox->count(), 0);
  EXPECT_EQ(MainForm->MastLabel->text(), QString());
  EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("KORVANE Vizorta Mensur 1.0"));
  EXPECT_FALSE(QFileInfo::exists(home + "Mast.dat"));  // nothing written before closing
}

// Start-up and ordinary work reach no device and no scanner library, the
// scan commands reach it through the platform; the printer is the one the
// platform gives; the windows go in the reverse of their creation order,
// the main window last.
TEST_F(MainWindowTest, NoDeviceIsOpenedAndWindowsGoInReverseOrder) {
  createWindow();
  MainForm->AddImageFile(makeImage("a.png", 40, 30));
  MainForm->LineButton->click();
  QApplication::processEvents();
  // The fake platform counts the calls made through it. Showing a picture and choosing a measuring
  // tool must leave both counters at zero.
  EXPECT_EQ(platform.videoCalls, 0);
  EXPECT_EQ(platform.saneLoads, 0);
  // The same table of calls must have reached the main window, not merely an equal one: the
  // pointers are compared.
  EXPECT_EQ(MainForm->Platform.VideoCalls, platform.Bundle().VideoCalls);
  EXPECT_EQ(PrePrint->Printer()->outputFormat(), QPrinter::PdfFormat);
  EXPECT_TRUE(PrePrint->Printer()->outputFileName().isEmpty());
  // The scanner library is reached when the user asks, through the
  // platform's loader (which here finds none: nothing is shown).
  EXPECT_TRUE(immtest::noModalWhile([] { MainForm->TWAINButton->click(); }, 50));
  EXPECT_EQ(platform.saneLoads, 1);
  MainForm->SetTWAIN->trigger();
  // The menu command asks the loader again after the button's failed try, so the count goes from 1
  // to 2. A failure that was remembered would leave it at 1.
  EXPECT_EQ(platform.saneLoads, 2);
  EXPECT_EQ(platform.videoCalls, 0);

  QStringList gone;
  // The order matters: this is the creation order, and the expected destruction order is made from
  // it by reversal. A window created at another moment has to move in this list as well.
  const QList<QObject *> windows = {MainForm, MensurRezForm, MastForm, MstDialog, KalibWin, KalkMastDialog,
                                    AboutMensur, PrePrint, LoadImageForm, CupMaster, frmVideoQuality,
                                    CalibrStatForm};
  QStringList created;
  for (QObject *w : windows) {
    created << w->objectName();
    // The name is copied into the handler because `destroyed` is sent from the QObject destructor,
    // when the window's own class part is already gone.
    const QString name = w->objectName();
    QObject::connect(w, &QObject::destroyed, [&gone, name] { gone << name; });
  }
  // Two equal names would make the set smaller than the list. The order is compared by name alone,
  // so a swap of two windows with one name would go unnoticed.
  ASSERT_EQ(QSet<QString>(created.begin(), created.end()).size(), windows.size());  // names tell them apart
  DestroyWindows();
  // DestroyWindows() must also clear the global pointers, or later code testing them would take a
  // deleted window for a living one.
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(PrePrint, nullptr);
  // Windows beyond the list (the measurement log) may go too, before these.
  QStringList expected = created;
  std::reverse(expected.begin(), expected.end());
  QStringList seen = gone;
  // Dropping the names outside the list keeps the others in the order they were recorded, so extra
  // windows do not disturb the comparison.
  seen.removeIf([&](const QString &n) { return !created.contains(n); });
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(platform.videoCalls, 0);
}

TEST_F(MainWindowTest, ControlsCarryNamesAndHints) {
  createWindow();
  const struct { const char *name; const char *hint; } cases[] = {
      {"OpenButton", "Открыть изображения с диска"},
      {"ClosePicButton", "Закрыть изображение"},
      {"CloseAllPicButton", "Закрыть все изображения"},
      {"VideoButton", "Получить видеокадры с WDM устройства"},
      {"TWAINButton", "Получить изображение с TWAIN устройства"},
      {"SaveAsButton", "Сохранить изображение с заданным именем"},
      {"PrintButton", "Печатать изображение"},
      {"ScaleButton", "Отобразить размерную шкалу"},
      {"DiopMinusButton", "Уменьшить изображение на экране"},
      {"DiopNormalButton", "Установить исходный размер на экране"},
      {"DiopPlusButton", "Увеличить изображение на экране"},
      {"NoToolButton", "Отменить режим измерений"},
      {"LineButton", "Измерение длины"},
      {"UgolButton", "Измерение угла"},
      {"VectorButton", "Измерение угла по направляющим"},
      {"CircButton", "Измерение параметров окружности"},
      {"PolyButton", "Измерение параметров выпуклого четырёхугольника"},
      {"ToolButtonDoubleR", "Расстояние между центрами окружностей"},
      {"ToolButton8", "О программе"},
      {"ToolButton9", "Выход из программы"},
      {"SpeedButton1", "Калибровка"},
  };
  for (const auto &c : cases) {
    // The search goes by object name and type together, so a renamed button or one of another
    // class gives null. The assertion then ends the test before the pointer is used.
    auto *b = MainForm->findChild<QToolButton *>(QString::fromLatin1(c.name));
    ASSERT_NE(b, nullptr) << c.name;
    // The hints are Cyrillic in plain char strings and have to be read as UTF-8, while the object
    // names are ASCII, for which Latin-1 is enough.
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
  }
  auto *tabs = MainForm->PageControl1;
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Изображение"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Альбом"));
}

// For a screen reader every tool button and check box of the windows has a
// name: its hint. «Метка» toggled through the accessibility bus shows the
// mark's colour as a click does.
TEST_F(MainWindowTest, EveryToolButtonAndCheckBoxIsNamedByItsHint) {
  createWindow();
  const QList<QWidget *> windows = {MainForm, MastForm, MstDialog, CupMaster, frmVideoQuality, PrePrint,
                                    CalibrStatForm};
  int checked = 0;
  for (QWidget *w : windows) {
    SCOPED_TRACE(w->objectName().toStdString());
    if (w != MainForm) {
      w->resize(900, 600);
      w->show();
    }
    QApplication::processEvents();
    QList<QAbstractButton *> buttons;
    for (auto *b : w->findChildren<QToolButton *>()) buttons << b;
    for (auto *b : w->findChildren<QCheckBox *>()) buttons << b;
    for (QAbstractButton *b : buttons) {
      // Qt's own (the tool bar's extension, a tab bar's arrows) are Qt's to name.
      if (b->objectName().isEmpty() || b->objectName().startsWith(QLatin1String("qt_"))) continue;
      b->ensurePolished();  // as its first showing does, for one hidden now
      QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
      ASSERT_NE(a, nullptr);
      const QString name = a->text(QAccessible::Name);
      EXPECT_FALSE(name.isEmpty()) << b->objectName().toStdString();
      // A button without a hint needs only some name that is not empty. One with a hint must be
      // named by exactly that text.
      if (!b->toolTip().isEmpty()) {
        EXPECT_EQ(name, b->toolTip()) << b->objectName().toStdString();
      }
      ++checked;
    }
    // The capture window stays up because the end of the test asks whether ShapeColor is visible,
    // and in Qt a child of a hidden window never is.
    if (w != MainForm && w != CupMaster) w->hide();
  }
  // A lower bound on the buttons examined. Without it the loops would pass having checked nothing,
  // for instance if the search by type found no children.
  EXPECT_GT(checked, 40);

  QAccessibleInterface *mark = QAccessible::queryAccessibleInterface(CupMaster->CheckBox);
  ASSERT_NE(mark->actionInterface(), nullptr);
  // The toggle action flips the box and does not set it, so this order also requires the box to
  // start unchecked: the first pass turns it on, the second off.
  for (bool on : {true, false}) {
    mark->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(CupMaster->CheckBox->isChecked(), on);
    EXPECT_EQ(CupMaster->ShapeColor->isVisible(), on) << "the mark's colour follows «Метка»";
  }
  CupMaster->hide();
}

TEST_F(MainWindowTest, ExitQuestionNoKeepsYesClosesAndWritesCatalogue) {
  createWindow();
  const QString path = makeImage("a.jpg", 64, 48);
  MainForm->AddImageFile(path);
  QString asked;
  // Two ways out are tried with the same expectations: the exit button, and a null entry that
  // stands for closing the window itself.
  for (QWidget *trigger : {static_cast<QWidget *>(MainForm->ToolButton9), static_cast<QWidget *>(nullptr)}) {
    // No: everything stays.
    auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      // The text is copied out while the box is open and compared after the dialog has ended, when
      // the box can no longer be relied on.
      asked = box->text();
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Vizorta Mensur"));
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      // Qt's own Russian texts are loaded, as at the program's start.
      EXPECT_EQ(box->button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
      EXPECT_EQ(box->button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
      box->button(QMessageBox::No)->click();
    });
    if (trigger) QTest::mouseClick(trigger, Qt::LeftButton);
    else MainForm->close();  // the window's close box
    EXPECT_TRUE(*answered);
    EXPECT_EQ(asked, QStringLiteral("Вы желаете завершить работу с программой?"));
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_EQ(MainForm->ImagePaths, QStringList{path});
    // Refusing to leave must not write the scale catalogue, after either way of asking.
    EXPECT_FALSE(QFileInfo::exists(home + "Mast.dat"));
  }
  auto yes = immtest::answerModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
  MainForm->ToolButton9->click();
  EXPECT_TRUE(*yes);
  EXPECT_FALSE(MainForm->isVisible());
  // The catalogue is written on leaving even though this test adds no scale, and its size is still
  // 14020 bytes. A change in what is written for an empty catalogue shows up here.
  EXPECT_EQ(QFileInfo(home + "Mast.dat").size(), 14020);
}

TEST_F(MainWindowTest, OpeningFiveFilesShowsProgressAndSelectsTheLast) {
  createWindow();
  QStringList paths;
  // The widths run 80, 90, 100, 110, 120, so the size of the shown picture tells which file it
  // came from: 120x60 below can only be the last.
  for (int i = 0; i < 5; ++i) paths << makeImage(QStringLiteral("f%1.jpg").arg(i), 80 + 10 * i, 60, i + 1);
  QSignalSpy progress(LoadImageForm->ImageProgressBar, &QProgressBar::valueChanged);
  bool loadingShown = false;
  // Visibility has to be sampled while the files are loading, since the window is hidden again by
  // the time openFiles() returns. One sighting is enough, and later changes do not erase it.
  QObject::connect(LoadImageForm->ImageProgressBar, &QProgressBar::valueChanged, [&] {
    loadingShown = loadingShown || LoadImageForm->isVisible();
  });
  openFiles(paths);
  QList<int> values;
  for (const auto &args : progress) values << args.at(0).toInt();
  // Five files leave four steps between the first and the last, hence 25 each. The signal comes
  // only when the value changes, so the leading 0 also shows that the bar did not already stand at
  // 0.
  EXPECT_EQ(values, (QList<int>{0, 25, 50, 75, 100}));
  EXPECT_TRUE(loadingShown);
  EXPECT_FALSE(LoadImageForm->isVisible());
  EXPECT_EQ(MainForm->ImagePaths, paths);
  EXPECT_EQ(MainForm->WorkImageList->count(), 5);
  EXPECT_EQ(MainForm->WorkImageList->item(2)->text(), QStringLiteral("f2.jpg"));
  EXPECT_EQ(MainForm->SelectedIndex(), 4);
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(120, 60));
  EXPECT_EQ(MainForm->BtnImageList.size(), 5);
  // The thumbnail is scaled up as well as down: the first picture is 80x60 and comes out at
  // 120x90, one and a half times larger.
  EXPECT_EQ(MainForm->BtnImageList[0].size(), QSize(120, 90));
  EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + paths[4]);
  for (QWidget *w : ImageDependent(MainForm)) EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(MainForm->PropGrid->isVisible());
}

// A frame saved while a list is being opened (the capture window adds from
// outside the open) comes after the whole list and is the one shown, from
// the picture handed over.
TEST_F(MainWindowTest, PictureAddedDuringAnOpenGoesAfterTheOpenedFiles) {
  createWindow();
  QStringList paths;
  for (int i = 0; i < 4; ++i) paths << makeImage(QStringLiteral("g%1.jpg").arg(i), 80, 60, i + 1);
  const QString frame = makeImage("frame.png", 50, 40, 9);
  QImage inMemory(50, 40, QImage::Format_RGB32);
  inMemory.fill(QColor(10, 200, 30));  // not what the file holds
  // -1 means the frame has not been added yet. The handler tests it, so later progress signals do
  // not add the frame again.
  int listedWhenAdded = -1;
  QObject::connect(LoadImageForm->ImageProgressBar, &QProgressBar::valueChanged, MainForm, [&](int value) {
    if (value == 0 || listedWhenAdded >= 0) return;  // after the second file
    // The count is taken before the frame is handed over, so it tells how many of the four files
    // were listed at that moment: two.
    listedWhenAdded = int(MainForm->ImagePaths.size());
    MainForm->AddImageFile(frame, inMemory);
  });
  openFiles(paths);
  EXPECT_EQ(listedWhenAdded, 2);
  // The frame arrived with two files listed, yet it stands fifth. Adding it at once would have put
  // it third, between the files of one open.
  EXPECT_EQ(MainForm->ImagePaths, QStringList(paths) << frame);
  EXPECT_EQ(MainForm->WorkImageList->count(), 5);
  EXPECT_EQ(MainForm->WorkImageList->item(4)->text(), QStringLiteral("frame.png"));
  EXPECT_EQ(MainForm->SelectedIndex(), 4);
  EXPECT_EQ(MainForm->WorkBitmap.pixel(5, 5), qRgb(10, 200, 30));
  EXPECT_EQ(MainForm->BtnImageList.size(), 5);
  EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + frame);
}

TEST_F(MainWindowTest, OpeningOneFileShowsNoLoadingWindow) {
  createWindow();
  const QString path = makeImage("one.bmp", 30, 20);
  QSignalSpy progress(LoadImageForm->ImageProgressBar, &QProgressBar::valueChanged);
  openFiles({path});
  // For a single file the bar must not move at all, so no value change is the sign that the
  // loading steps were skipped.
  EXPECT_EQ(progress.count(), 0);
  EXPECT_EQ(MainForm->ImagePaths, QStringList{path});
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(30, 20));
}

TEST_F(MainWindowTest, CancelledOpenChangesNothing) {
  createWindow();
  // The dialog is rejected from inside its own event loop. OpenButtonClick() returns only after
  // that, so the answer has to be waiting beforehand.
  auto answered = immtest::answerModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
  MainForm->OpenButtonClick();
  EXPECT_TRUE(*answered);
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  EXPECT_FALSE(MainForm->SaveAsButton->isEnabled());
}

TEST_F(MainWindowTest, ZoomStepsLimitsAndDisplayedSize) {
  createWindow();
  MainForm->AddImageFile(makeImage("z.png", 400, 300));
  EXPECT_EQ(MainForm->WorkImage->size(), QSize(400, 300));
  // Centred in the larger view.
  const QWidget *vp = MainForm->ImageBox->viewport();
  // The margin is half of what the picture leaves free. This holds only while the view is larger
  // than the picture; a larger picture is scrolled instead, as the next test shows.
  EXPECT_EQ(MainForm->WorkImage->x(), (vp->width() - 400) / 2);
  EXPECT_EQ(MainForm->WorkImage->y(), (vp->height() - 300) / 2);
  MainForm->DiopPlusActionExecute();
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.125f);
  // One step is 0.125. The displayed size is cut to whole pixels, not rounded: 400 x 1.125 = 450,
  // and 300 x 1.125 = 337.5 gives 337.
  EXPECT_EQ(MainForm->WorkImage->size(), QSize(450, 337));
  MainForm->DiopNormalActionExecute();
  EXPECT_FLOAT_EQ(MainForm->Zoom, 1.0f);
  for (int i = 0; i < 6; ++i) MainForm->DiopMinusActionExecute();
  // Six steps down from 1.0 take off 0.75. One more reaches 0.125, where further steps change
  // nothing.
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.25f);
  MainForm->DiopMinusActionExecute();
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.125f);
  MainForm->DiopMinusActionExecute();
  EXPECT_FLOAT_EQ(MainForm->Zoom, 0.125f);
  EXPECT_EQ(MainForm->WorkImage->size(), QSize(50, 37));
  for (int i = 0; i < 200; ++i) MainForm->DiopPlusActionExecute();
  // 0.125 + 200 x 0.125 = 25.125. Eighths are exact in a float, so two hundred additions gather no
  // error.
  EXPECT_FLOAT_EQ(MainForm->Zoom, 25.125f);  // no upper limit
}

TEST_F(MainWindowTest, ZoomKeepsTheCentrePoint) {
  createWindow(QSize(1000, 700));
  MainForm->AddImageFile(makeImage("big.png", 2000, 1600));
  QScrollBar *hs = MainForm->ImageBox->horizontalScrollBar();
  QScrollBar *vs = MainForm->ImageBox->verticalScrollBar();
  const int cw = MainForm->ImageBox->viewport()->width(), ch = MainForm->ImageBox->viewport()->height();
  // A larger image is scrolled to its middle.
  EXPECT_EQ(hs->value(), (2000 - cw) / 2);
  EXPECT_EQ(vs->value(), (1600 - ch) / 2);
  hs->setValue(300);
  vs->setValue(200);
  // At zoom 1 a display pixel is a picture pixel, so scroll position plus half the view gives the
  // picture point directly. The formulas below would need a division by the zoom if the test began
  // at another one.
  const int cx = 300 + cw / 2, cy = 200 + ch / 2;  // image point at the view's centre
  MainForm->DiopPlusActionExecute();
  // The point is scaled and half the view taken off again. With a view 800 wide, cx is 700, 1.125
  // x 700 = 787.5, less 400 is 387.5, and the scroll bar gets 387.
  EXPECT_EQ(hs->value(), int(1.125f * cx - cw / 2));
  EXPECT_EQ(vs->value(), int(1.125f * cy - ch / 2));
  MainForm->DiopMinusActionExecute();
  // Scroll positions are whole pixels, so the way in and back can lose a fraction. In the same
  // example 387 leads back to about 299.6, which may end as 299, hence the tolerance of one.
  EXPECT_NEAR(hs->value(), 300, 1);
  EXPECT_NEAR(vs->value(), 200, 1);
}

TEST_F(MainWindowTest, AlbumLayoutEmptyCellClickAndDeleteKey) {
  createWindow();
  QStringList paths;
  for (int i = 0; i < 9; ++i) paths << makeImage(QStringLiteral("a%1.jpg").arg(i), 40, 30, i + 1);
  openFiles(paths);
  MainForm->PageControl1->setCurrentIndex(1);
  TDrawGrid *grid = MainForm->DrawGridAlbum;
  // A client area 521 wide: four cells of 128 and three grid lines of 3
  // (scroll bars come and go with the layout).
  for (int i = 0; i < 3 && grid->clientWidth() != 521; ++i) {
    // The missing width is added to the outer size, because the frame and a scroll bar take their
    // part of it. A pass may itself bring or remove a scroll bar, so the loop measures again, up
    // to three times.
    grid->resize(grid->width() + 521 - grid->clientWidth(), 600);
    QApplication::processEvents();
  }
  ASSERT_EQ(grid->clientWidth(), 521);
  // The grid was resized directly, not through the window, so the layout is asked for by hand.
  // Nine thumbnails in four columns need three rows, the last holding one.
  MainForm->FormResize();
  EXPECT_EQ(grid->colCount(), 4);
  EXPECT_EQ(grid->rowCount(), 3);
  // Cell (3, 2) is past the ninth thumbnail: the last image is selected.
  MainForm->SelectEntry(0);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(3, 2).center());
  // Cell (3, 2) would be entry 2 x 4 + 3 = 11, but the last is 8. The grid's own cursor must
  // follow the correction to column 0, row 2, since 8 = 2 x 4 + 0.
  EXPECT_EQ(MainForm->SelectedIndex(), 8);
  EXPECT_EQ(grid->col(), 0);
  EXPECT_EQ(grid->row(), 2);
  // A thumbnail cell selects its image.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(1, 1).center());
  // Entries run along the rows: column 1 of row 1 is 1 x 4 + 1 = 5.
  EXPECT_EQ(MainForm->SelectedIndex(), 5);
  EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + paths[5]);
  // Delete in the album closes the selected image and shows the one before it.
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(MainForm->ImagePaths.size(), 8);
  EXPECT_EQ(MainForm->SelectedIndex(), 4);
  EXPECT_EQ(MainForm->ImagePaths[4], paths[4]);
  // Entry 5 was removed, so the old entry 6 has moved into its place while everything before it
  // kept its index.
  EXPECT_EQ(MainForm->ImagePaths[5], paths[6]);
  EXPECT_EQ(MainForm->StatusPanel0->text(), QStringLiteral("   ") + paths[4]);
  QTest::keyClick(grid, Qt::Key_A);  // other keys do nothing
  EXPECT_EQ(MainForm->ImagePaths.size(), 8);
}

TEST_F(MainWindowTest, DeletingTheOnlyImageThenOpeningAnother) {
  createWindow();
  MainForm->AddImageFile(makeImage("only.jpg", 64, 48));
  MainForm->WorkImageList->setFocus();
  QTest::keyClick(MainForm->WorkImageList, Qt::Key_Delete);
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  EXPECT_EQ(MainForm->WorkImageList->count(), 0);
  EXPECT_TRUE(MainForm->BtnImageList.isEmpty());
  // Closing the last picture must shrink the picture widget to nothing, or the old picture's area
  // would stay in the view.
  EXPECT_EQ(MainForm->WorkImage->size(), QSize(0, 0));
  EXPECT_FALSE(MainForm->ClosePicButton->isEnabled());
  EXPECT_FALSE(MainForm->DrawGridAlbum->isVisibleTo(MainForm));
  const QString next = makeImage("next.jpg", 50, 40);
  // Opening again after the list has run empty checks that closing the last picture left a state
  // from which the window recovers, buttons included.
  openFiles({next});
  EXPECT_EQ(MainForm->ImagePaths, QStringList{next});
  EXPECT_EQ(MainForm->WorkImage->size(), QSize(50, 40));
  EXPECT_TRUE(MainForm->ClosePicButton->isEnabled());
}

TEST_F(MainWindowTest, CloseAndCloseAll) {
  createWindow();
  QStringList paths;
  for (int i = 0; i < 3; ++i) paths << makeImage(QStringLiteral("c%1.jpg").arg(i), 40 + i, 30, i + 1);
  for (const QString &p : paths) MainForm->AddImageFile(p);
  MainForm->SelectEntry(0);
  MainForm->ClosePicButtonClick();  // index 0: the new first is shown
  EXPECT_EQ(MainForm->ImagePaths, (QStringList{paths[1], paths[2]}));
  EXPECT_EQ(MainForm->SelectedIndex(), 0);
  // The widths are 40, 41 and 42, so 41 shows that the bitmap was really replaced by the second
  // file and not just the list shortened.
  EXPECT_EQ(MainForm->WorkBitmap.width(), 41);
  MainForm->CloseAllPicButtonClick();
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  EXPECT_TRUE(MainForm->BtnImageList.isEmpty());
  EXPECT_FALSE(MainForm->PropGrid->isVisible());
  EXPECT_EQ(MainForm->WorkImage->size(), QSize(0, 0));
  MainForm->AddImageFile(home + "missing.jpg");  // no such file: nothing happens
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
}

TEST_F(MainWindowTest, InformationGridInPixelsWithEmptyCatalogue) {
  createWindow();
  MainForm->AddImageFile(makeImage("info.png", 640, 480));
  QTableWidget *g = MainForm->PropGrid;
  // The helper takes the column first, while QTableWidget::item() takes the row first. Swapping
  // the arguments at a call would read another cell, or a null item.
  auto cell = [g](int c, int r) { return g->item(r, c)->text(); };
  EXPECT_EQ(cell(0, 0), QStringLiteral("Разрешение"));
  EXPECT_EQ(cell(1, 0), QStringLiteral("640x480"));
  EXPECT_EQ(cell(0, 1), QStringLiteral("Ширина, пикс"));
  // With no scale in the catalogue the measures stay in pixels. The numbers carry a decimal comma
  // and two places, and the area is 640 x 480 = 307200.
  EXPECT_EQ(cell(1, 1), QStringLiteral("640,00"));
  EXPECT_EQ(cell(0, 2), QStringLiteral("Высота, пикс"));
  EXPECT_EQ(cell(1, 2), QStringLiteral("480,00"));
  EXPECT_EQ(cell(0, 3), QStringLiteral("Площадь, пикс2"));
  EXPECT_EQ(cell(1, 3), QStringLiteral("307200,00"));
  EXPECT_EQ(cell(0, 4), QStringLiteral("Увеличение"));
  EXPECT_EQ(g->columnWidth(0), 100);
  EXPECT_EQ(g->columnWidth(1), 1300);
  EXPECT_EQ(g->rowHeight(0), 20);
}

TEST_F(MainWindowTest, LeftPanelResizeKeepsScaleListNarrower) {
  createWindow();
  MainForm->Splitter1->setSizes({320, 880});
  QApplication::processEvents();
  // QSplitter shares out its real width in proportion to the sizes asked for, so 320 need not be
  // what the panel gets. The list is therefore compared with the panel's actual width.
  EXPECT_EQ(MainForm->MastBox->width(), MainForm->ImageListPanel->width() - 52);
  EXPECT_GE(MainForm->ImageListPanel->width(), 205);
}

}  // namespace

#include "about/versioninfocomponent.h"

namespace {

// The about box reads the program's own file; the built program must carry
// the texts it shows.
TEST(ProgramFile, CarriesTheVersionTheAboutBoxShows) {
  TVersionInfo info(nullptr);
  info.SetEnabled(true);
  // The path comes from a build macro, which has to expand to a string literal for QStringLiteral
  // to accept it. The same holds for IMM_PROJECT_VERSION, which is joined to the product name
  // below.
  info.SetFileName(QStringLiteral(IMMENSUR_EXECUTABLE));
  // The remaining checks read texts and numbers from this information, so without it the test
  // stops here.
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.GetVersionString(), QStringLiteral("Vizorta Mensur " IMM_PROJECT_VERSION));
  EXPECT_EQ(info.FileDescription(), QStringLiteral("Программа для съемки и измерений"));
  // The numeric fields are joined with dots and compared with the whole project version, so that
  // version must have exactly four parts. The text and the numbers are checked separately because
  // the file carries both.
  EXPECT_EQ(QStringLiteral("%1.%2.%3.%4")
                .arg(info.FileVersionMajor())
                .arg(info.FileVersionMinor())
                .arg(info.FileVersionRelease())
                .arg(info.FileVersionBuild()),
            QStringLiteral(IMM_PROJECT_VERSION));
}

}  // namespace
