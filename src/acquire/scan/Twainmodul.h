#pragma once
// The scanner commands of the main window, over SANE: one acquisition into
// a file, and the choice of the scanner. The library is loaded for each call
// and unloaded before it returns; no handle of it survives between calls.

#include <QImage>
#include <QString>

class QWidget;
class SaneLoader;

// The name the scanner library is loaded by (libsane's soname).
QString DefaultScannerLibrary();

// Loads the library at `libraryPath`, opens the scanner remembered in
// `configPath` (or the first one), shows the scanner's dialog unless `hideUI`
// is non-zero, scans and saves the picture under `name`. True when a picture
// was saved (then `image`, if given, holds it). A library that cannot be
// loaded gives false silently; no scanner, a status that needs the user, or a
// failed save is told.
bool TwainAcquireToFile(qint32 hideUI, const QString &libraryPath, const QString &name, const QString &configPath,
                        QWidget *parent = nullptr, QImage *image = nullptr, const SaneLoader *loader = nullptr);

// «Настройка TWAIN»: the list of scanners; the one chosen is written to
// `configPath`. Nothing happens when the library cannot be loaded.
void TwainSelectSource(const QString &libraryPath, const QString &configPath, QWidget *parent = nullptr,
                       const SaneLoader *loader = nullptr);
