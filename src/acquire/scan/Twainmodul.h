#pragma once
// The scanner commands of the main window, over SANE: one acquisition into
// a file, and the choice of the scanner. Each call starts its own scanner
// helper, which loads the library, and ends it before it returns; no handle
// of it survives between calls, and a driver that crashes or hangs is told.

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>

class QWidget;
class ScanLauncher;

// The name the scanner library is loaded by (libsane's soname).
QString DefaultScannerLibrary();

// Loads the library at `libraryPath`, opens the scanner remembered in
// `configPath` (or the first one), shows the scanner's dialog unless `hideUI`
// is non-zero, scans and saves the picture under `name`. True when a picture
// was saved (then `image`, if given, holds it). A library that cannot be
// loaded gives false silently; no scanner, a status that needs the user, or a
// failed save is told.
// The resolution of a scan, for its scale and its file.
struct ScanResolution {
  double dpi = 0.0;  // of the picture as delivered; 0: the scan gets no scale
  QString notice;    // for the user: why there is none, or that the delivered size differs
};
// From the backend's options (0 where it has none: `resolution`, and
// `xResolution`, `yResolution` where it keeps them apart), the area asked for
// in millimetres (empty when not in millimetres) and the picture delivered.
ScanResolution ResolveScanResolution(double resolution, double xResolution, double yResolution, QSizeF areaMm,
                                     QSize delivered);

// What a scan hands back beside its picture.
struct ScanResult {
  ScanResolution resolution;
};

// `noteOfDpi` gives the note of the scale of a scan at that resolution,
// written into the file beside the resolution; `result` (if given) gets the
// resolution of a saved scan.
bool TwainAcquireToFile(qint32 hideUI, const QString &libraryPath, const QString &name, const QString &configPath,
                        QWidget *parent = nullptr, QImage *image = nullptr, const ScanLauncher *launcher = nullptr,
                        const std::function<QString(double dpi)> &noteOfDpi = {}, ScanResult *result = nullptr);

// «Настройка TWAIN»: the list of scanners; the one chosen is written to
// `configPath`. Nothing happens when the library cannot be loaded.
void TwainSelectSource(const QString &libraryPath, const QString &configPath, QWidget *parent = nullptr,
                       const ScanLauncher *launcher = nullptr);
