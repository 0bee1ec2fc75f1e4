// Program entry: the splash, the windows in their fixed order, the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <exception>

#include "AboutMensurDialog.h"
#include "CalRezData.h"
#include "ImageLib.h"
#include "KalWin.h"
#include "KalkDlg.h"
#include "MSTDLG.h"
#include "MastabDialog.h"
#include "LoadImWin.h"
#include "MainWind.h"
#include "MensurRezWind.h"
#include "MensurStart.h"
#include "PRERPINTDLG.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QTranslator qtbase;
  // The interface is Russian whatever the system's language: Qt's own
  // buttons ("Да", "Нет", "Отмена") and dialogs too.
  if (qtbase.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtbase);
  try {
    MensurStartForm = new TMensurStartForm;
    MensurStartForm->show();
    MensurStartForm->repaint();
    QCoreApplication::processEvents();
    MensurStartForm->setProgress(10);
    QApplication::setApplicationName(QStringLiteral("ImMensur"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vizorta Mensur 1.0"));
    imagelib::InitImageLibrary();

    MainForm = new TMainForm;
    MensurRezForm = new TMensurRezForm(MainForm);
    MastForm = new TMastForm(MainForm);
    MstDialog = new TMstDialog(MainForm);
    KalibWin = new TKalibWin(MainForm);
    KalkMastDialog = new TKalkMastDialog(MainForm);
    AboutMensur = new TAboutMensur(MainForm);
    PrePrint = new TPrePrint(MainForm);
    LoadImageForm = new TLoadImageForm(MainForm);
    // (the capture and camera settings windows take their places here)
    CalibrStatForm = new TCalibrStatForm(MainForm);

    MensurStartForm->setProgress(100);
    MensurStartForm->hide();
    MensurStartForm->close();
    delete MensurStartForm;
    MensurStartForm = nullptr;
    // Without a window manager a maximised window keeps its size; give it
    // the screen in any case.
    if (QScreen *screen = QGuiApplication::primaryScreen())
      MainForm->setGeometry(screen->availableGeometry());
    MainForm->showMaximized();
    const int rc = app.exec();
    delete MainForm;
    return rc;
  } catch (const std::exception &e) {
    QMessageBox::critical(nullptr, QStringLiteral("Vizorta Mensur"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
