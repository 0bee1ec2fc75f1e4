#pragma once
// The scanner commands of the main window, over SANE: one acquisition into
// a file, and the choice of the scanner. Each call starts its own scanner
// helper, which loads the library, and ends it before it returns; no handle
// of it survives between calls, and a driver that crashes or hangs is told.

#include <QImage>
#include <QString>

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
bool TwainAcquireToFile(qint32 hideUI, const QString &libraryPath, const QString &name, const QString &configPath,
                        QWidget *parent = nullptr, QImage *image = nullptr, const ScanLauncher *launcher = nullptr);

// «Настройка TWAIN»: the list of scanners; the one chosen is written to
// `configPath`. Nothing happens when the library cannot be loaded.
void TwainSelectSource(const QString &libraryPath, const QString &configPath, QWidget *parent = nullptr,
                       const ScanLauncher *launcher = nullptr);
