// Program entry: the splash, the windows in their fixed order, the event loop.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "workspace/Artwork.h"
#include "shell/CommandLine.h"
#include "acquire/video/FrameConvert.h"
#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "shell/MensurStart.h"
#include "base/ProgramFolder.h"
#include "base/UiLanguage.h"
#include "base/WindowSystem.h"
#include "shell/WindowOrder.h"

int main(int argc, char **argv) {
  // Before any thread exists: the video layer's settings of libv4lconvert.
  DisableLibV4lProcessing();
  {
    // --help and --version answer on the terminal, before anything needs a
    // display.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    const bool russian = TerminalSpeaksRussian(raw);
    const CommandLine early = ParseCommandLine(raw, russian);
    if (early.Help || early.Version) {
      QCoreApplication cli(argc, argv);
      const QString text = early.Help ? CommandLineHelp(russian)
                                      : CommandLineVersion(QCoreApplication::applicationFilePath()) + '\n';
      std::fputs(text.toLocal8Bit().constData(), stdout);
      return 0;
    }
  }
  base::PrepareWindowSystem();
  QApplication app(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out of the list.
  const CommandLine commandLine = ParseCommandLine(QCoreApplication::arguments(), SystemSpeaksRussian());
  if (!commandLine.Error.isEmpty()) std::fprintf(stderr, "%s\n", commandLine.Error.toLocal8Bit().constData());
  // The program folder depends on the application's name (the per-user
  // folder of an installed copy); the kept language is read from there. No
  // display name: the window system would append it to every window title,
  // the message boxes' "Vizorta Mensur" among them.
  QApplication::setApplicationName(QStringLiteral("ImMensur"));
  base::InstallUiLanguage(app, commandLine.Language.value_or(base::KeptUiLanguage(ResolveProgramFolder())));
  base::InstallWaylandWindowGuard(app);
  // The same icon as the desktop entry's, which the desktop finds by this name.
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(AppIconImage(256))));
  QGuiApplication::setDesktopFileName(QStringLiteral("ru.korvane.ImMensur"));
  try {
    MensurStartForm = new TMensurStartForm;
    MensurStartForm->show();
    MensurStartForm->repaint();
    QCoreApplication::processEvents();
    MensurStartForm->setProgress(10);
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
    // «Открыть с помощью»: the files as if chosen in the open dialog, once
    // the window is up.
    if (!commandLine.Files.isEmpty())
      QTimer::singleShot(0, MainForm, [files = commandLine.Files] { MainForm->OpenCommandLineFiles(files); });
    const int rc = app.exec();
    DestroyWindows();
    return rc;
  } catch (const std::exception &e) {
    QMessageBox::critical(nullptr, QStringLiteral("Vizorta Mensur"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
