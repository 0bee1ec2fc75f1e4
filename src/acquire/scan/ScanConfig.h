#pragma once
// "Config/Scan.cfg": the scanner chosen in «Настройка TWAIN», kept between
// runs as one fixed record of 256 bytes, the device name zero-terminated.

#include <QByteArray>
#include <QString>

constexpr int ScanConfigSize = 256;

// The remembered device name; empty when the file is missing or is not one
// record. A file that cannot be opened (or is no regular file: a fifo there
// would block) gives an empty name and the reason in `error`.
QByteArray ReadScanConfig(const QString &path, QString *error = nullptr);

// Replaces the record; false and the reason (in Russian) when the name does
// not fit or the file cannot be written (the old record is then kept).
bool WriteScanConfig(const QString &path, const QByteArray &deviceName, QString *error);
