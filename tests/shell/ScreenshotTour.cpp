// Not a test: renders the main window in typical states to PNG files, so a
// developer can look at the layout, the texts and the marks.
//   screenshot_tour <folder>     (run under xvfb-run or with the offscreen platform)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "about/AboutMensurDialog.h"
#include "workspace/ImageControl.h"
#include "workspace/LoadImWin.h"
#include "shell/MainWind.h"
#include "scales/MSTDLG.h"
#include "scales/KalkDlg.h"
#include "scales/KalWin.h"
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include "scales/MastabDialog.h"
#include "shell/MensurStart.h"
#include "measure/MensurLogWind.h"
#include "measure/MensurRezWind.h"
#include "shell/PRERPINTDLG.h"
#include <QPrinter>
#include <QPushButton>
#include <QFileDialog>
#include <QLineEdit>
#include "support/TestSupport.h"
#include "imagelib/ImageLib.h"
#include "scales/ScaleOfPicture.h"
#include "base/UiLanguage.h"
#include <QListWidget>

int main(int argc, char **argv) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QApplication app(argc, argv);
  // IMM_TOUR_LANG=en: the windows in English, as `--lang en` gives them.
  base::InstallUiLanguage(app, base::UiLanguageFromCode(qEnvironmentVariable("IMM_TOUR_LANG"))
                                   .value_or(base::UiLanguage::Russian));
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  const QString home = QDir::tempPath() + QStringLiteral("/immensur-tour");
  QDir(home).removeRecursively();
  QDir().mkpath(home + "/Image");
  qputenv("IMMENSUR_HOME", home.toUtf8());
  {
    MastBase base;
    base.Load(home + "/Mast.dat");
    ScaleEntry e;
    e.SetName(QStringLiteral("Микроскоп, объектив 10"));
    e.UnitsPerPixel = 0.5f;
    e.UnitCode = -6;
    e.BarLength = 100;
    base.AddEntry(e);
    e.SetName(QStringLiteral("Лупа"));
    e.UnitsPerPixel = 0.025f;
    e.UnitCode = -3;
    base.AddEntry(e);
    e.SetName(QStringLiteral("Без калибровки"));
    e.UnitsPerPixel = 1.0f;
    e.UnitCode = 10;
    base.AddEntry(e);
    base.Current = 0;
    base.Save(home + "/Mast.dat");
  }
  const QString photo = home + "/Image/Образец.jpg";
  immtest::makePhotoLike(1600, 1200, 5).save(photo, "jpeg", 95);
  immtest::makePhotoLike(800, 600, 6).save(home + "/Image/Второй.jpg", "jpeg", 95);

  {
    TMensurStartForm splash;
    splash.show();
    splash.setProgress(40);
    QApplication::processEvents();
    splash.grab().save(out + "/00-splash.png");
  }
  MainForm = new TMainForm;
  MensurRezForm = new TMensurRezForm(MainForm);
  LoadImageForm = new TLoadImageForm(MainForm);
  MensurLogForm = new TMensurLogForm(MainForm);
  MensurLogForm->SetProgramFolder(home);
  MainForm->resize(1500, 900);
  MainForm->show();
  QApplication::processEvents();
  MainForm->AddImageFile(home + "/Image/Второй.jpg");
  MainForm->AddImageFile(photo);
  QApplication::processEvents();
  auto shot = [&](const QString &name) {
    QApplication::processEvents();
    MainForm->grab().save(out + "/" + name + ".png");
  };
  shot("01-main");
  MainForm->DiopMinusActionExecute();
  MainForm->DiopMinusActionExecute();
  MainForm->DiopMinusActionExecute();
  MainForm->DiopMinusActionExecute();
  for (auto [action, name] : {std::pair{MainForm->pm1, "02-overlay-segment"}, {MainForm->pm2, "03-overlay-crosshair"},
                              {MainForm->pm3, "04-overlay-grid"}}) {
    action->trigger();
    if (MainForm->MastBase.OverlayVisible == 0) MainForm->ScaleButtonClick();
    shot(QString::fromLatin1(name));
  }
  MainForm->ScaleButtonClick();
  MainForm->DiopNormalActionExecute();
  // A measurement shown with its result window.
  for (float zoom : {1.0f, 2.5f}) {
    while (MainForm->Zoom < zoom) MainForm->DiopPlusActionExecute();
    MainForm->ImageBox->horizontalScrollBar()->setValue(0);
    MainForm->ImageBox->verticalScrollBar()->setValue(0);
    struct Tool { void (TMainForm::*choose)(); QList<QPoint> pts; const char *name; };
    const Tool tools[] = {
        {&TMainForm::LineButtonClick, {{100, 100}, {400, 250}}, "line"},
        {&TMainForm::UgolButtonClick, {{400, 100}, {150, 300}, {450, 350}}, "angle"},
        {&TMainForm::VectorButtonClick, {{100, 100}, {400, 120}, {120, 300}, {420, 200}}, "guide"},
        {&TMainForm::CircButtonClick, {{300, 200}, {200, 100}, {100, 200}}, "circle"},
        {&TMainForm::PolyButtonClick, {{100, 100}, {400, 300}, {400, 100}, {100, 300}}, "quad"},
        {&TMainForm::ToolButtonDoubleRClick, {{200, 150}, {150, 100}, {100, 150}, {450, 300}, {400, 250}, {350, 300}}, "twocircles"},
    };
    for (const Tool &t : tools) {
      (MainForm->*t.choose)();
      const QString name = QStringLiteral("05-%1-zoom%2").arg(QString::fromLatin1(t.name)).arg(zoom);
      QTimer::singleShot(300, [&, name] {
        QApplication::processEvents();
        QImage window = MainForm->grab().toImage();
        QPainter p(&window);
        p.drawImage(MainForm->mapFromGlobal(MensurRezForm->mapToGlobal(QPoint(0, 0))), MensurRezForm->grab().toImage());
        p.end();
        window.save(out + "/" + name + ".png");
        MensurRezForm->accept();
      });
      for (int i = 0; i < t.pts.size(); ++i) {
        if (i > 0) immtest::MoveMouse(MainForm->WorkImage, t.pts[i]);
        QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, t.pts[i]);
      }
    }
  }
  // The log after every tool, at both zooms: each tab.
  MensurLogForm->ShowLog();
  for (int i = 0; i < MensurLogForm->LogTabs->count(); ++i) {
    MensurLogForm->LogTabs->setCurrentIndex(i);
    QApplication::processEvents();
    MensurLogForm->grab().save(out + QStringLiteral("/10-log-%1.png").arg(i + 1));
  }
  MensurLogForm->hide();
  // The annotations of those measurements, shown, at two zooms; the report
  // of them as PDF.
  MainForm->ConnectLogWindow();
  MainForm->AnnotButton->setChecked(true);
  MainForm->WorkImage->update();
  MainForm->ImageBox->horizontalScrollBar()->setValue(0);
  MainForm->ImageBox->verticalScrollBar()->setValue(0);
  shot("17-annotations-zoom2.5");
  MainForm->DiopNormalActionExecute();
  shot("17-annotations-zoom1");
  MensurLogForm->WriteReport(out + "/18-report.pdf");
  MainForm->AnnotButton->setChecked(false);
  MainForm->WorkImage->update();
  // A rubber band in progress.
  MainForm->UgolButtonClick();
  QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, QPoint(200, 200));
  immtest::MoveMouse(MainForm->WorkImage, QPoint(500, 260));
  shot("06-rubber-band");
  MainForm->PageControl1->setCurrentIndex(1);
  shot("07-album");
  MastForm = new TMastForm(MainForm);
  MstDialog = new TMstDialog(MainForm);
  QTimer::singleShot(300, [&] {
    MastForm->grab().save(out + "/09-scale-list.png");
    MastForm->CloseButton->click();
  });
  MainForm->SpeedButton1->click();
  AboutMensur = new TAboutMensur(MainForm);
  QTimer::singleShot(300, [&] {
    AboutMensur->grab().save(out + "/08-about.png");
    AboutMensur->accept();
  });
  MainForm->ToolButton8->click();
  // The print options at zoom 2.5 (too large for the page without «На всю
  // ширину»), then its preview; printing goes to a PDF file if at all.
  PrePrint = new TPrePrint(MainForm);
  PrePrint->Printer()->setOutputFormat(QPrinter::PdfFormat);
  PrePrint->Printer()->setOutputFileName(home + "/tour.pdf");
  QTimer::singleShot(300, [&] {
    PrePrint->grab().save(out + "/10-print-options.png");
    QTimer::singleShot(800, [&] {
      if (QWidget *preview = QApplication::activeModalWidget()) {
        preview->grab().save(out + "/11-print-preview.png");
        preview->close();
      }
    });
    PrePrint->PreviewButton->click();
    PrePrint->Button2->click();
  });
  MainForm->PrintButton->click();
  // Save As of the displayed copy with its overlay, a 4000 x 3000 PNG: the
  // progress window over the main window.
  if (MainForm->MastBase.OverlayVisible == 0) MainForm->ScaleButtonClick();
  QTimer::singleShot(300, [&] {
    if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
      d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(home + "/Image/tour-save.png");
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    }
    QTimer::singleShot(150, [&] {
      QImage window = MainForm->grab().toImage();
      if (QWidget *progress = QApplication::activeModalWidget()) {
        QPainter p(&window);
        p.drawImage(MainForm->mapFromGlobal(progress->mapToGlobal(QPoint(0, 0))), progress->grab().toImage());
      }
      window.save(out + "/12-save-progress.png");
    });
  });
  MainForm->SaveAsButton->click();
  // A file that cannot be read, selected: no picture, commands off, its tile
  // and the status bar say so; then the album with it.
  {
    QFile broken(home + "/Image/Испорченный.jpg");
    broken.open(QIODevice::WriteOnly);
    broken.write("not a picture");
    broken.close();
    MainForm->PageControl1->setCurrentIndex(0);
    MainForm->AddImageFile(home + "/Image/Испорченный.jpg");
    shot("14-unreadable");
    MainForm->PageControl1->setCurrentIndex(1);
    shot("15-album-unreadable");
  }
  // The scale editor asked to apply a name with «×»: the question naming it.
  MstDialog->ShowEntry(MainForm->MastBase.GetEntry(0));
  MstDialog->EditName->setText(QStringLiteral("Объектив 40×"));
  MstDialog->show();
  QTimer::singleShot(300, [&] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      box->grab().save(out + "/16-scale-name-question.png");
      box->button(QMessageBox::No)->click();
    }
  });
  MstDialog->Button1->click();
  MstDialog->hide();
  // The angle tool after its first click: the second status panel tells the
  // next click and the zoom.
  MainForm->SelectEntry(0);
  MainForm->LoadSelectedImage();
  MainForm->PageControl1->setCurrentWidget(MainForm->TabSheetImage);
  MainForm->DiopNormalActionExecute();
  MainForm->DiopMinusActionExecute();
  MainForm->DiopMinusActionExecute();
  MainForm->UgolButtonClick();
  MainForm->WorkImageMouseDown(Qt::LeftButton, QPoint(300, 200));
  MainForm->WorkImageMouseUp(Qt::LeftButton, QPoint(300, 200));
  shot("19-tool-hint");
  MainForm->NoToolButtonClick();
  {
    // A 4000 x 3000 reference zoomed out to a quarter, a segment under way.
    TKalibWin kalib(MainForm);
    kalib.setWindowState(Qt::WindowNoState);
    kalib.resize(1400, 900);
    kalib.SetReferencePicture(immtest::makePhotoLike(4000, 3000, 7));
    kalib.show();
    QApplication::processEvents();
    kalib.SetZoom(0.25f, QPoint(0, 0));
    kalib.ImageMouseDown(Qt::LeftButton, {}, QPoint(120, 300));
    kalib.ImageMouseMove({}, QPoint(880, 330));
    QApplication::processEvents();
    kalib.grab().save(out + "/20-calibration-zoomed.png");
    kalib.hide();
  }
  {
    TKalkMastDialog kalk(MainForm);
    kalk.ComboRaz->setCurrentIndex(0);  // "пикс"
    kalk.show();
    QApplication::processEvents();
    kalk.grab().save(out + "/13-computation.png");
    kalk.hide();
  }
  // A picture taken with the loupe while the microscope's scale is active:
  // the second panel says so, with the button that switches.
  {
    const base::PictureScale loupe = PictureScaleOf(MainForm->MastBase.GetEntry(1));
    const QString taken = home + "/Image/Лупа.png";
    imagelib::SaveImageFile(taken, immtest::makePhotoLike(900, 600, 7), nullptr, DotsPerMetreOf(loupe),
                            ScaleNoteText(loupe));
    MainForm->PageControl1->setCurrentIndex(0);
    MainForm->MastBox->setCurrentIndex(0);
    MainForm->MastBoxChange();
    MainForm->AddImageFile(taken);
    MainForm->WorkImageList->setCurrentRow(MainForm->WorkImageList->count() - 1);
    shot("19-picture-scale-notice");
  }
  delete MainForm;
  {
    // A first start: an empty program folder, no scale yet.
    QTemporaryDir fresh;
    qputenv("IMMENSUR_HOME", QFile::encodeName(fresh.path()));
    MainForm = new TMainForm;
    MainForm->resize(1500, 900);
    MainForm->show();
    QApplication::processEvents();
    QTest::qWait(100);
    shot("18-first-start");
    delete MainForm;
  }
  return 0;
}
