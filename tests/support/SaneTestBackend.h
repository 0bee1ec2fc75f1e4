#pragma once
// SANE's own `test` backend as the scanner of a test program: a private
// configuration folder that names only that backend, and scanimage run on
// the same settings as the peer our pictures are compared with.

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

#include "acquire/scan/ScanHelper.h"

namespace sanetest {

// The folder SANE reads in this test program, made once and set in
// SANE_CONFIG_DIR before the first sane_init (without a trailing ':', so the
// system's dll.d with its network backends is never read). Also points
// IMMENSUR_SCAN_HELPER at the build tree's helper, unless it is set already.
QString ConfigDir();

// The build tree's helper program.
QString HelperProgram();

// A helper on libsane.so.1 (null and `why` when it does not start).
std::unique_ptr<ScanHelper> StartHelper(QString *why = nullptr);

// Names no backend in dll.conf, so SANE finds no scanner at all (until the
// next WriteTestConf). The test backend itself cannot be asked for zero
// devices: it crashes in sane_get_devices.
void NoBackends();

// Names only the backend `name` in dll.conf (one the tests build, found by
// SANE's dll backend through LD_LIBRARY_PATH).
void OnlyBackend(const QByteArray &name);

// Writes dll.conf naming the test backend and test.conf: two devices, 50 dpi, the colour pattern on a 20 x 20 mm
// area, then `extra` lines (later lines win).
void WriteTestConf(const QStringList &extra = {});

// A PNM file (P4, P5, P6; 8 or 16 bits) as an RGB888 picture, 16-bit samples
// reduced to their high byte; null when it is not one.
QImage DecodePnm(const QByteArray &data);

// scanimage on device test:0 with `args`, its PNM output decoded; null and
// `error` when it fails.
QImage ScanimagePicture(const QStringList &args, QString *error = nullptr);

}  // namespace sanetest
