// The program's windows measuring in a process of their own, for a test that
// kills that process: it measures `count` segments with the length tool, then
// clicks the first point of the next one, says READY and waits to be killed.
//   journal_kill_child <count> <image>
#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "support/FakePlatform.h"
#include "workspace/ImageControl.h"
#include "shell/MainWind.h"
#include "measure/MensurRezWind.h"
#include "shell/WindowOrder.h"

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QApplication app(argc, argv);
  const int count = QString::fromLocal8Bit(argv[1]).toInt();
  const FakePlatform platform;  // no device, no scanner, no printer of the machine
  CreateWindows(platform.Bundle());
  MainForm->resize(1000, 700);
  MainForm->show();
  QApplication::processEvents();
  MainForm->AddImageFile(QString::fromLocal8Bit(argv[2]));
  MainForm->LineButton->click();
  // Each result window is closed as a user would, once it is up.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (MensurRezForm && MensurRezForm->isVisible()) MensurRezForm->CloseButton->click();
  });
  closer.start(10);
  for (int i = 0; i < count; ++i) {
    QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, QPoint(10, 10 + 10 * i));
    QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, QPoint(110, 10 + 10 * i));
  }
  QTest::mouseClick(MainForm->WorkImage, Qt::LeftButton, {}, QPoint(20, 200));
  std::fputs("READY\n", stdout);
  std::fflush(stdout);
  return app.exec();
}
