/*
 * Keeps one device name in a fixed record of ScanConfigSize bytes padded with zeros, which is
 * written whole and read back only if the size is exact and a zero byte ends the name.
 */
#include "acquire/scan/ScanConfig.h"

#include <QCoreApplication>
#include <QFile>

#include "base/RegularFile.h"
#include "base/SafeWrite.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanConfig)
};

}  // namespace

QByteArray ReadScanConfig(const QString &path, QString *error) {
  QFile f(path);
  // Nothing at this path is not a failure, so `error` stays untouched here.
  if (!f.exists() && base::NotRegularFileText(path).isEmpty()) return {};
  if (!base::OpenRegularFile(f, QIODevice::ReadOnly, error)) return {};
  if (f.size() != ScanConfigSize) return {};
  const QByteArray record = f.read(ScanConfigSize);
  if (record.size() != ScanConfigSize) return {};
  const qsizetype end = record.indexOf('\0');
  return end < 0 ? QByteArray() : record.left(end);
}

bool WriteScanConfig(const QString &path, const QByteArray &deviceName, QString *error) {
  // A name of 255 bytes fits and one of 256 does not: without a zero after it ReadScanConfig would
  // return nothing.
  if (deviceName.size() >= ScanConfigSize || deviceName.contains('\0')) {
    if (error) *error = Texts::tr("имя устройства длиннее %1 байт").arg(ScanConfigSize - 1);
    return false;
  }
  QByteArray record(ScanConfigSize, '\0');
  std::copy(deviceName.begin(), deviceName.end(), record.begin());
  const base::WriteOutcome out = base::WriteFileSafely(path, record);
  if (!out.ok && error) *error = out.error;
  return out.ok;
}
