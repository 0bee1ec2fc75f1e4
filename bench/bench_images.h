#pragma once
// A cached set of photo-like camera JPEGs for the benchmarks.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>

#include "support/PngByRows.h"

inline QImage BenchPhoto(int w, int h, unsigned seed) {
  // Smooth shading, edges and sensor-like noise: what a microscope camera
  // gives, and what makes a JPEG of realistic size.
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = int(rng.generate() & 15);
      line[x] = qRgb((x * 200 / w + 30 + n) & 255, (y * 180 / h + 40 + n) & 255, ((x + y) * 100 / (w + h) + 90 + n) & 255);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 40; ++i) {
    p.setPen(QPen(QColor::fromHsv(int(rng.bounded(360)), 120, 90), 1 + rng.bounded(8)));
    p.setBrush(QColor::fromHsv(int(rng.bounded(360)), 90, 210, 160));
    const int r = 20 + int(rng.bounded(qMax(21, w / 6)));
    p.drawEllipse(QPoint(int(rng.bounded(w)), int(rng.bounded(h))), r, r);
  }
  return img;
}

// `count` JPEGs of w x h, quality 90 (4:2:0, Qt's default subsampling),
// made once and kept in the cache folder.
inline QStringList BenchJpegSet(int count, int w, int h) {
  const QString dir = QDir::tempPath() + QStringLiteral("/immensur-bench-%1x%2").arg(w).arg(h);
  QDir().mkpath(dir);
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = dir + QStringLiteral("/photo%1.jpg").arg(i, i < 100 ? 2 : 3, 10, QLatin1Char('0'));
    if (!QFileInfo::exists(path)) {
      QImageWriter writer(path, "jpeg");
      writer.setQuality(90);
      writer.write(BenchPhoto(w, h, unsigned(i + 1)));
    }
    paths << path;
  }
  return paths;
}

// A 16-bit RGB PNG panorama of w x h, never held: a colour ramp across, the
// same in every row.
inline QString BenchPanorama(int w, int h, int index) {
  const QString path = QDir::tempPath() + QStringLiteral("/immensur-bench-pano-%1x%2-%3.png").arg(w).arg(h).arg(index);
  if (QFileInfo::exists(path)) return path;
  const QString part = path + QStringLiteral(".part");
  const bool written = immtest::WritePngByRows(part, w, h, 16, [w, index](int y, QByteArray &line) {
    if (y > 0) {  // filter "up": the row above again
      line.fill('\0');
      line[0] = 2;
      return;
    }
    for (int x = 0; x < w; ++x) {
      const quint16 v[3] = {quint16(x * 65535 / w), quint16(65535 - x * 65535 / w),
                            quint16((x * 7 + index * 9000) & 0xffff)};
      for (int c = 0; c < 3; ++c) {
        line[1 + 6 * x + 2 * c] = char(v[c] >> 8);
        line[2 + 6 * x + 2 * c] = char(v[c] & 0xff);
      }
    }
  });
  return written && QFile::rename(part, path) ? path : QString();
}
