// Build tool: writes the program's icon for the desktop, from the same
// drawing as the window icon, as PNG files of the usual sizes and as SVG.
//   immensur_icons <folder>  ->  <folder>/<n>x<n>/ImMensur.png, <folder>/scalable/ImMensur.svg
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "workspace/Artwork.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("usage: immensur_icons <folder>\n", stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QString dir = QStringLiteral("%1/%2x%2").arg(out).arg(size);
    if (!QDir().mkpath(dir) || !AppIconImage(size).save(dir + QStringLiteral("/ImMensur.png"))) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  const QString dir = out + QStringLiteral("/scalable");
  QDir().mkpath(dir);
  QSvgGenerator svg;
  svg.setFileName(dir + QStringLiteral("/ImMensur.svg"));
  svg.setSize(QSize(64, 64));
  svg.setViewBox(QRect(0, 0, 64, 64));
  svg.setTitle(QStringLiteral("Vizorta Mensur"));
  QPainter p;
  if (!p.begin(&svg)) {
    std::fputs("cannot write the SVG icon\n", stderr);
    return 1;
  }
  DrawAppIcon(p, 64);
  return p.end() ? 0 : 1;
}
