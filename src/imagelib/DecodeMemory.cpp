/*
 * Finds how much memory is free, from an installed reader or else /proc/meminfo, and judges a
 * decode against such a figure or turns it into Qt's allocation limit. A negative figure means
 * unknown: it then counts as fitting and leaves Qt's limit alone. The reader is shared state,
 * guarded by readerLock.
 */
#include "imagelib/DecodeMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QMutex>

#include <algorithm>
#include <limits>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(DecodeMemory)
};

}  // namespace

namespace imagelib {

namespace {

QMutex readerLock;
std::function<qint64()> &Reader() {
  static std::function<qint64()> reader;
  return reader;
}

qint64 SystemAvailableMemory() {
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (!meminfo.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : meminfo.readAll().split('\n')) {
    if (!line.startsWith("MemAvailable:")) continue;
    // "MemAvailable:   12345678 kB"
    bool ok = false;
    const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? kb * 1024 : -1;
  }
  return -1;
}

}  // namespace

qint64 AvailableMemoryBytes() {
  std::function<qint64()> reader;
  {
    // The reader is copied under the lock and called after its release, so one that itself calls
    // SetAvailableMemoryReader cannot deadlock on this non-recursive mutex.
    QMutexLocker lock(&readerLock);
    reader = Reader();
  }
  return reader ? reader() : SystemAvailableMemory();
}

void SetAvailableMemoryReader(std::function<qint64()> reader) {
  QMutexLocker lock(&readerLock);
  Reader() = std::move(reader);
}

DecodeFit WeighDecode(qint64 bytes, qint64 available) {
  if (available < 0) return DecodeFit::Fits;
  if (bytes > available) return DecodeFit::Refuse;
  // With 8 GB free, 4 GB fits, 5 GB asks and 9 GB is refused; exactly 8 GB still asks.
  if (bytes > available / 2) return DecodeFit::Ask;
  return DecodeFit::Fits;
}

void FitAllocationLimit(qint64 available) {
  if (available < 0) return;
  // The shift turns bytes into megabytes, Qt's unit here. The floor also keeps 0 from reaching Qt,
  // where it would switch the limit off.
  const qint64 mb = std::clamp<qint64>(available >> 20, 256, std::numeric_limits<int>::max());
  QImageReader::setAllocationLimit(int(mb));
}

QString MemorySizeText(qint64 bytes) {
  const QLocale locale;
  const auto text = [&](double value, const QString &unit) {
    return locale.toString(value, 'f', value < 10 ? 1 : 0) + QChar(0x00A0) + unit;
  };
  if (bytes >= (qint64(1) << 30)) return text(double(bytes) / (qint64(1) << 30), Texts::tr("ГБ"));
  if (bytes >= (qint64(1) << 20)) return text(double(bytes) / (qint64(1) << 20), Texts::tr("МБ"));
  return text(std::max(1.0, double(bytes) / 1024), Texts::tr("КБ"));
}

}  // namespace imagelib
