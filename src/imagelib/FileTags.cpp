#include "imagelib/FileTags.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

#include <tiffio.h>

namespace imagelib {

namespace {

constexpr double kMetresPerInch = 0.0254;

double PerMetre(FileTags::Unit unit, double v) {
  switch (unit) {
    case FileTags::Unit::PerMetre: return v;
    case FileTags::Unit::PerCentimetre: return v * 100.0;
    case FileTags::Unit::PerInch: return v / kMetresPerInch;
    case FileTags::Unit::None: break;
  }
  return 0.0;
}

double InUnit(FileTags::Unit unit, double dpm) {
  switch (unit) {
    case FileTags::Unit::PerMetre: return dpm;
    case FileTags::Unit::PerCentimetre: return dpm / 100.0;
    case FileTags::Unit::PerInch: return dpm * kMetresPerInch;
    case FileTags::Unit::None: break;
  }
  return 0.0;
}

// Headers seldom pass a few kilobytes before the picture data, so that much
// is read first; the texts of other programs (EXIF, XMP) may be longer, and
// a note after them is still found when the header is read on up to the
// larger size. Opening a folder reads every file's header on the GUI thread.
constexpr qint64 kFirstBytes = 64 << 10;
constexpr qint64 kHeaderBytes = 1 << 20;

// Each reader returns false when the bytes ended before the picture data.
bool ReadPng(const QByteArray &b, FileTags &t) {
  qsizetype pos = 8;
  while (pos + 12 <= b.size()) {
    const quint32 len = qFromBigEndian<quint32>(b.constData() + pos);
    const QByteArray type = b.mid(pos + 4, 4);
    if (len > quint32(b.size()) || pos + 12 + qsizetype(len) > b.size()) return false;
    const char *data = b.constData() + pos + 8;
    if (type == "IHDR" && len >= 13) {
      t.bitsPerSample = quint8(data[8]);
    } else if (type == "pHYs" && len >= 9 && quint8(data[8]) == 1) {
      t.unit = FileTags::Unit::PerMetre;
      t.x = qFromBigEndian<quint32>(data);
      t.y = qFromBigEndian<quint32>(data + 4);
    } else if (type == "tEXt") {
      const QByteArray chunk(data, len);
      const qsizetype zero = chunk.indexOf('\0');
      if (zero >= 0) t.texts << QString::fromLatin1(chunk.mid(zero + 1));
    } else if (type == "iTXt") {
      // keyword 0 compression-flag method language 0 translated-keyword 0 text
      const QByteArray chunk(data, len);
      qsizetype p = chunk.indexOf('\0');
      if (p >= 0 && p + 2 < chunk.size() && chunk.at(p + 1) == 0) {
        p = chunk.indexOf('\0', p + 3);                // after the language tag
        if (p >= 0) p = chunk.indexOf('\0', p + 1);    // after the translated keyword
        if (p >= 0) t.texts << QString::fromUtf8(chunk.mid(p + 1));
      }
    } else if (type == "IDAT" || type == "IEND") {
      return true;
    }
    pos += 12 + qsizetype(len);
  }
  return false;
}

bool ReadJpeg(const QByteArray &b, FileTags &t) {
  qsizetype pos = 2;
  while (pos + 4 <= b.size()) {
    if (quint8(b.at(pos)) != 0xFF) return true;  // not a marker: nothing more to find
    const quint8 marker = quint8(b.at(pos + 1));
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return true;  // the picture data begins
    const quint16 len = qFromBigEndian<quint16>(b.constData() + pos + 2);
    if (len < 2) return true;
    if (pos + 2 + len > b.size()) return false;
    const char *data = b.constData() + pos + 4;
    const int n = len - 2;
    // Start of frame (not DHT, JPG, DAC): its first byte is the precision.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC && n >= 1)
      t.bitsPerSample = quint8(data[0]);
    if (marker == 0xE0 && n >= 12 && QByteArray(data, 5) == QByteArray("JFIF", 5)) {
      const quint8 unit = quint8(data[7]);
      if (unit == 1 || unit == 2) {
        t.unit = unit == 1 ? FileTags::Unit::PerInch : FileTags::Unit::PerCentimetre;
        t.x = qFromBigEndian<quint16>(data + 8);
        t.y = qFromBigEndian<quint16>(data + 10);
      }
    } else if (marker == 0xFE) {
      t.texts << QString::fromUtf8(data, n);
    }
    pos += 2 + len;
  }
  return false;
}

void ReadBmp(const QByteArray &b, FileTags &t) {
  if (b.size() < 54) return;
  const quint32 infoSize = qFromLittleEndian<quint32>(b.constData() + 14);
  if (infoSize < 40) return;
  const quint16 bitCount = qFromLittleEndian<quint16>(b.constData() + 28);
  t.bitsPerSample = bitCount == 64 ? 16 : 8;
  const qint32 x = qFromLittleEndian<qint32>(b.constData() + 38);
  const qint32 y = qFromLittleEndian<qint32>(b.constData() + 42);
  if (x > 0 && y > 0) {
    t.unit = FileTags::Unit::PerMetre;
    t.x = x;
    t.y = y;
  }
}

void ReadTiff(const QString &path, FileTags &t) {
  // libtiff reports through handlers of its own; a foreign file's oddities
  // are no business of the user's here.
  const TIFFErrorHandler oldError = TIFFSetErrorHandler(nullptr);
  const TIFFErrorHandler oldWarning = TIFFSetWarningHandler(nullptr);
  TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  TIFFSetErrorHandler(oldError);
  TIFFSetWarningHandler(oldWarning);
  if (!tif) return;
  t.wholeNumbers = false;
  uint16_t bits = 1;  // the default of the format
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  t.bitsPerSample = bits;
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;  // the default of the format
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER) {
      t.unit = unit == RESUNIT_INCH ? FileTags::Unit::PerInch : FileTags::Unit::PerCentimetre;
      t.x = x;
      t.y = y;
    }
  }
  char *description = nullptr;
  if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && description)
    t.texts << QString::fromUtf8(description);
  TIFFClose(tif);
}

}  // namespace

double FileTags::DotsPerMetreX() const { return HasResolution() ? PerMetre(unit, x) : 0.0; }
double FileTags::DotsPerMetreY() const { return HasResolution() ? PerMetre(unit, y) : 0.0; }

double FileTags::AsStored(double dotsPerMetre) const {
  if (unit == Unit::None) return 0.0;
  const double field = InUnit(unit, dotsPerMetre);
  const double stored = wholeNumbers ? std::round(field) : double(float(field));
  return PerMetre(unit, stored);
}

FileTags ReadFileTags(const QString &path) {
  FileTags t;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return t;
  QByteArray head = f.read(kFirstBytes);
  // The first bytes, and the rest of the header only where they were not all of it.
  const auto read = [&](auto reader) {
    FileTags first = t;
    if (reader(head, first) || head.size() < kFirstBytes) {
      t = first;
      return;
    }
    head += f.read(kHeaderBytes - head.size());
    reader(head, t);
  };
  if (head.startsWith("\x89PNG\r\n\x1a\n")) {
    t.format = FileFormat::Png;
    read(ReadPng);
  } else if (head.startsWith("\xFF\xD8")) {
    t.format = FileFormat::Jpeg;
    read(ReadJpeg);
  } else if (head.startsWith("BM")) {
    t.format = FileFormat::Bmp;
    ReadBmp(head, t);
  } else if (head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4)) || head.startsWith("II+") ||
             head.startsWith(QByteArray("MM\0+", 4))) {
    t.format = FileFormat::Tiff;
    f.close();
    ReadTiff(path, t);
  }
  return t;
}

}  // namespace imagelib
