// Program entry: the splash, the windows in their fixed order, the event loop.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <exception>

#include "Artwork.h"
#include "ImageLib.h"
#include "MainWind.h"
#include "MensurStart.h"
#include "QtTexts.h"
#include "WindowOrder.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  InstallQtRussianTexts(app);
  // The same icon as the desktop entry's, which the desktop finds by this name.
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(AppIconImage(256))));
  QGuiApplication::setDesktopFileName(QStringLiteral("ru.korvane.ImMensur"));
  try {
    MensurStartForm = new TMensurStartForm;
    MensurStartForm->show();
    MensurStartForm->repaint();
    QCoreApplication::processEvents();
    MensurStartForm->setProgress(10);
    QApplication::setApplicationName(QStringLiteral("ImMensur"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vizorta Mensur 1.0"));
    imagelib::InitImageLibrary();

    CreateWindows(PlatformBundle::Real());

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
    DestroyWindows();
    return rc;
  } catch (const std::exception &e) {
    QMessageBox::critical(nullptr, QStringLiteral("Vizorta Mensur"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
