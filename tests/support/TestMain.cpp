// Test entry: GoogleTest first, so that listing the tests needs no display;
// then the application object, under the Russian locale a user would have.
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <cstdio>
#include <gtest/gtest.h>

#include "base/UiLanguage.h"
#include "base/WindowSystem.h"
#include "support/ScratchRoot.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever the cases leave for scratch goes with this folder when the
  // program ends, however they end.
  const immtest::ScratchRoot scratch(QString::fromLocal8Bit(argv[0]));
  if (!scratch.isValid()) {
    std::fprintf(stderr, "cannot make a scratch folder in the temporary folder\n");
    return 1;
  }
  // Qt's file dialogs remember the last folder in the user's settings; each
  // test program keeps its own, so one test's folder never leads another's
  // dialog astray (or into a folder that blocks on reading). Qt reads the
  // place once, at the first use of its settings.
  const QString settings = scratch.path() + QStringLiteral("/settings");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings));
  // No test may reach a printer of the machine: the print service is an
  // address of this program's own where nothing answers, so Qt sees no
  // printer at all (a test that wants one prints into a file).
  qputenv("CUPS_SERVER", QFile::encodeName(settings + QStringLiteral("/no-print-service")));
  qunsetenv("PRINTER");
  qunsetenv("LPDEST");
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // As the program's own start does.
  base::PrepareWindowSystem();
  QApplication app(argc, argv);
  // Qt's Russian texts as the program loads them, so the windows' tests
  // check the program's own loading.
  base::InstallUiLanguage(app, base::UiLanguage::Russian);
  return RUN_ALL_TESTS();
}
