#pragma once
// Writes a large RGB PNG row by row through zlib, so that neither a test nor
// a benchmark has to hold the picture: `row(y, line)` fills the filtered row
// y (PNG filter byte first, then 3 or 6 bytes per pixel, big-endian for 16
// bits). Header-only: the benchmarks use it too.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <zlib.h>

namespace immtest {

template <class RowFn>
bool WritePngByRows(const QString &path, int w, int h, int bitsPerChannel, RowFn row) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  auto be32 = [](quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
  };
  auto chunk = [&](const char *type, const QByteArray &data) {
    const QByteArray body = QByteArray(type, 4) + data;
    f.write(be32(quint32(data.size())));
    f.write(body);
    f.write(be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())))));
  };
  f.write("\x89PNG\r\n\x1a\n", 8);
  QByteArray header = be32(quint32(w)) + be32(quint32(h));
  header.append(char(bitsPerChannel)).append(char(2)).append(QByteArray(3, '\0'));  // RGB
  chunk("IHDR", header);
  z_stream z{};
  if (deflateInit(&z, 1) != Z_OK) return false;
  QByteArray line(1 + 3 * (bitsPerChannel / 8) * w, '\0'), out(1 << 16, '\0');
  for (int y = 0; y <= h; ++y) {
    if (y < h) row(y, line);
    z.next_in = reinterpret_cast<Bytef *>(line.data());
    z.avail_in = y < h ? uInt(line.size()) : 0;
    do {
      z.next_out = reinterpret_cast<Bytef *>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
      const int produced = int(out.size()) - int(z.avail_out);
      if (produced > 0) chunk("IDAT", out.left(produced));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IEND", {});
  return f.error() == QFile::NoError;
}

}  // namespace immtest
