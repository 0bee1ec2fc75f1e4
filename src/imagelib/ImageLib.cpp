#include "imagelib/ImageLib.h"

#include "imagelib/BandedWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ImageLib)
};

}  // namespace

namespace imagelib {

namespace {

const char *const kOpenFilter = QT_TRANSLATE_NOOP("ImageLib",
    "Изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff);;"
    "Точечные рисунки BMP (*.bmp);;Изображения JPEG (*.jpg *.jpeg);;Изображения PNG (*.png);;"
    "Изображения TIFF (*.tif *.tiff);;"
    "Все файлы (*)");

// Why the reader gave up, for the status bar: Qt's own words (translated),
// or a plain reason when it has none.
QString ReaderError(const QImageReader &reader) {
  if (QFileInfo(reader.fileName()).size() == 0) return Texts::tr("файл пуст");
  const QString text = reader.errorString();
  return text.isEmpty() ? Texts::tr("неизвестный или повреждённый формат") : text;
}

// Qt's conversions and smooth scaling split a large picture over Qt's global
// thread pool and wait for it, and the raster engine paints the windows with
// that pool too. Pictures are decoded on threads of our own, so what follows
// works in pieces small enough for Qt to do them in the calling thread: the
// decoding never queues behind the windows' painting, nor the painting
// behind the decoding.

// Rows of a band Qt converts without its pool (fewer than 2^17 pixels).
int RowsPerBand(int width) { return std::max(1, 65535 / std::max(1, width)); }

// A 32-bit RGB copy of `img` made band by band; transparent parts show on
// white, as a viewer would show them. `img` may be a view of another
// picture's rows: it is only read.
QImage WorkingCopy(const QImage &img) {
  if (img.isNull()) return img;
  const bool alpha = img.hasAlphaChannel();
  QImage out(img.size(), QImage::Format_RGB32);
  if (out.isNull()) return {};
  out.setDotsPerMeterX(img.dotsPerMeterX());
  out.setDotsPerMeterY(img.dotsPerMeterY());
  const int w = img.width(), step = RowsPerBand(w);
  for (int y = 0; y < img.height(); y += step) {
    const int h = std::min(step, img.height() - y);
    QImage band(img.constScanLine(y), w, h, img.bytesPerLine(), img.format());
    band.setColorTable(img.colorTable());
    const QImage rgb = band.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int r = 0; r < h; ++r) {
      const auto *src = reinterpret_cast<const QRgb *>(rgb.constScanLine(r));
      auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y + r));
      if (!alpha) {
        std::copy(src, src + w, dst);
        continue;
      }
      // Premultiplied over white: each channel plus what the alpha leaves.
      for (int x = 0; x < w; ++x) {
        const int rest = 255 - qAlpha(src[x]);
        dst[x] = qRgb(qRed(src[x]) + rest, qGreen(src[x]) + rest, qBlue(src[x]) + rest);
      }
    }
  }
  return out;
}

// 32-bit RGB, as the program works on pictures.
QImage ToWorkingFormat(QImage img) {
  if (img.format() == QImage::Format_RGB32 || img.isNull()) return img;
  // An opaque picture of 32 bits or more per pixel Qt converts in its own
  // buffer: a 16-bit panorama then never needs a second copy of itself.
  // (For a large one Qt splits the work over its pool, briefly.)
  if (!img.hasAlphaChannel() && img.depth() >= 32) return std::move(img).convertToFormat(QImage::Format_RGB32);
  return WorkingCopy(img);
}

// `img` (any format) reduced to `target` in 32-bit RGB by averaging, for
// each target pixel, an even grid of at most 8 x 8 of the pixels it covers
// (a tile needs no more, and a 12-megapixel picture is reduced in about a
// millisecond); transparent parts on white. Only the sampled rows are turned
// into 32-bit RGB, never the whole picture. A target larger in either
// direction is scaled by Qt (it is small then).
QImage Reduced(const QImage &img, QSize target) {
  const int sw = img.width(), sh = img.height(), tw = target.width(), th = target.height();
  if (img.isNull() || tw < 1 || th < 1) return {};
  if (target == img.size()) return ToWorkingFormat(img);
  if (tw > sw || th > sh)
    return ToWorkingFormat(img).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage out(target, QImage::Format_RGB32);
  // The sampled columns and the target column each one adds to.
  std::vector<int> xs, column;
  for (int tx = 0; tx < tw; ++tx) {
    const int x0 = int(qint64(tx) * sw / tw), x1 = int(qint64(tx + 1) * sw / tw);
    const int stepX = std::max(1, (x1 - x0) / 8);
    for (int x = x0 + stepX / 2; x < x1; x += stepX) {
      xs.push_back(x);
      column.push_back(tx);
    }
  }
  std::vector<quint64> sum(static_cast<size_t>(tw) * 3);
  std::vector<quint64> count(static_cast<size_t>(tw));
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sum.begin(), sum.end(), 0);
    std::fill(count.begin(), count.end(), 0);
    const int y0 = int(qint64(ty) * sh / th), y1 = int(qint64(ty + 1) * sh / th);
    const int stepY = std::max(1, (y1 - y0) / 8);
    for (int y = y0 + stepY / 2; y < y1; y += stepY) {
      QImage view(img.constScanLine(y), sw, 1, img.bytesPerLine(), img.format());
      view.setColorTable(img.colorTable());
      const QImage rgb = view.format() == QImage::Format_RGB32 ? view : WorkingCopy(view);
      const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(0));
      for (size_t k = 0; k < xs.size(); ++k) {
        const QRgb px = line[xs[k]];
        const size_t c = size_t(column[k]);
        sum[3 * c] += quint64(qRed(px));
        sum[3 * c + 1] += quint64(qGreen(px));
        sum[3 * c + 2] += quint64(qBlue(px));
        ++count[c];
      }
    }
    auto *dst = reinterpret_cast<QRgb *>(out.scanLine(ty));
    for (int tx = 0; tx < tw; ++tx) {
      const quint64 n = std::max<quint64>(1, count[size_t(tx)]);
      dst[tx] = qRgb(int((sum[3 * size_t(tx)] + n / 2) / n), int((sum[3 * size_t(tx) + 1] + n / 2) / n),
                     int((sum[3 * size_t(tx) + 2] + n / 2) / n));
    }
  }
  return out;
}

// The size Qt's JPEG reader decodes at (libjpeg's scaling by n/8) for a
// picture of `raw` pixels to be shown at `fit`: asked for exactly this size,
// it adds no smooth scaling of its own.
QSize JpegReadSize(QSize raw, QSize fit) {
  const double f = std::min(double(raw.width()) / fit.width(), double(raw.height()) / fit.height());
  const int num = std::clamp(int(std::ceil(8.0 / f)), 1, 8);
  return QSize(int((qint64(raw.width()) * num + 7) / 8), int((qint64(raw.height()) * num + 7) / 8));
}

// What the reader of a thumbnail is asked for: the decoder's reduced size
// for a JPEG, the full picture (an invalid size) otherwise.
QSize ThumbnailReadSize(const QImageReader &reader, QSize raw, int boxW, int boxH) {
  if (reader.format() != "jpeg" || !raw.isValid() || raw.isEmpty()) return {};
  // The scaled size is in the file's own orientation; a picture turned by
  // 90 degrees fits the box turned the same way.
  const bool swapped = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize fit = raw.scaled(swapped ? QSize(boxH, boxW) : QSize(boxW, boxH), Qt::KeepAspectRatio)
                        .expandedTo(QSize(1, 1));
  return JpegReadSize(raw, fit);
}

}  // namespace

void InitImageLibrary() {
  // In megabytes; a 16-bit 100-megapixel picture still fits, a broken header
  // asking for terabytes does not.
  QImageReader::setAllocationLimit(8192);
}

QStringList OpenImagesDialog(const QString &title, const QString &initialFolder,
                             QWidget *parent) {
  QFileDialog dialog(parent, title, initialFolder, Texts::tr(kOpenFilter));
  dialog.setObjectName(QStringLiteral("OpenImagesDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString SaveImageDialog(const QString &title, const QString &initialFile, QWidget *parent) {
  // One filter per format, in the order of FileFormat after None.
  static const char *const kSaveFilters[] = {
      QT_TRANSLATE_NOOP("ImageLib", "Точечные рисунки BMP (*.bmp)"),
      QT_TRANSLATE_NOOP("ImageLib", "Изображения JPEG (*.jpg *.jpeg)"),
      QT_TRANSLATE_NOOP("ImageLib", "Изображения PNG (*.png)"),
      QT_TRANSLATE_NOOP("ImageLib", "Изображения TIFF (*.tif *.tiff)")};
  QStringList filters;
  for (const char *f : kSaveFilters) filters << Texts::tr(f);
  // JPEG first: the program's own format for new pictures.
  filters.move(1, 0);
  QFileDialog dialog(parent, title, QFileInfo(initialFile).absolutePath());
  dialog.setNameFilters(filters);
  dialog.setObjectName(QStringLiteral("SaveImageDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Start on the filter of the current extension, so the name keeps it.
  const FileFormat fmt = FileFormatOfName(initialFile);
  if (fmt != FileFormat::None) dialog.selectNameFilter(Texts::tr(kSaveFilters[int(fmt) - 1]));
  dialog.selectFile(QFileInfo(initialFile).fileName());
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  QString name = files.first();
  // A name typed without an extension takes the one of the chosen filter.
  if (QFileInfo(name).suffix().isEmpty()) {
    const QString f = dialog.selectedNameFilter();
    const int star = f.indexOf(u"*.");
    if (star >= 0) name += f.mid(star + 1, f.indexOf(QRegularExpression(QStringLiteral("[ )]")), star) - star - 1);
  }
  return name;
}

bool LoadImageFile(const QString &path, QImage &image, QString *error) {
  // Whatever fails, the bitmap ends up empty: a picture half overwritten by
  // a broken file of the same size would be a mixture of two pictures.
  auto fail = [&](const QString &why) {
    image = QImage();
    if (error) *error = why;
    return false;
  };
  if (!QFileInfo(path).isFile()) return fail(Texts::tr("файл не найден"));
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage loaded;
  // Decoding into the buffer we already have spares the page faults of a
  // fresh allocation for every picture of the same size.
  const bool reuse = !image.isNull() && image.size() == reader.size() &&
                     reader.transformation() == QImageIOHandler::TransformationNone &&
                     image.format() == reader.imageFormat();
  if (reuse) {
    loaded = image;
    image = QImage();  // let the reader write into the one buffer
    if (!reader.read(&loaded)) return fail(ReaderError(reader));
  } else {
    // The old picture goes before the new one is decoded, so that the two
    // never take memory together (a second panorama would need both).
    image = QImage();
    loaded = reader.read();
    if (loaded.isNull()) return fail(ReaderError(reader));
  }
  image = ToWorkingFormat(std::move(loaded));
  return true;
}

qint64 DecodeBytes(const QString &path, QSize box) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize raw = reader.size();
  if (!raw.isValid() || raw.isEmpty()) return 0;
  const QImage::Format fmt = reader.imageFormat();
  if (box.isValid()) {
    const QSize read = ThumbnailReadSize(reader, raw, box.width(), box.height());
    if (read.isValid()) return qint64(read.width()) * read.height() * 4;
  }
  const qint64 pixels = qint64(raw.width()) * raw.height();
  const int bits = fmt == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(fmt).bitsPerPixel();
  qint64 bytes = pixels * qMax(1, bits) / 8;
  // A full picture in another format is turned into a 32-bit copy while the
  // decoded one still lives.
  if (!box.isValid() && fmt != QImage::Format_RGB32) bytes += pixels * 4;
  return bytes;
}

bool FileEndsEarly(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 n = file.size();
  const uchar *b = n >= 4 ? file.map(0, n) : nullptr;
  if (!b || b[0] != 0xFF || b[1] != 0xD8) return false;
  qint64 i = 2;
  while (true) {
    // The next marker: 0xFF, any fill bytes 0xFF, then its code.
    while (i < n && b[i] != 0xFF) ++i;
    while (i < n && b[i] == 0xFF) ++i;
    if (i >= n) return true;
    const uchar m = b[i++];
    if (m == 0xD9) return false;                             // the end marker
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
    if (i + 2 > n) return true;
    const qint64 length = (qint64(b[i]) << 8) | b[i + 1];
    if (length < 2 || i + length > n) return true;
    i += length;
    if (m != 0xDA) continue;
    // Entropy-coded data after a scan header runs to the next marker that
    // is neither a stuffed 0xFF 0x00 nor a restart marker.
    while (true) {
      while (i < n && b[i] != 0xFF) ++i;
      if (i + 1 >= n) return true;
      const uchar next = b[i + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
        i += next == 0xFF ? 1 : 2;
        continue;
      }
      break;
    }
  }
}

bool IsWritableImageName(const QString &path) { return FileFormatOfName(path) != FileFormat::None; }

bool SaveImageFile(const QString &path, const QImage &image, QString *error, double dotsPerMetre,
                   const QString &note) {
  if (image.isNull()) {
    if (error) *error = Texts::tr("Нет изображения");
    return false;
  }
  // Without a resolution of the scale (or one a JPEG cannot state) the
  // picture keeps its own.
  return SaveBanded(path, image.size(), BandsOf(image),
                    StoredResolution(path, dotsPerMetre, image.dotsPerMeterX()), error, {}, note);
}

QImage LoadImageThumbnail(const QString &path, int boxW, int boxH) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize raw = reader.size();
  const QSize read = ThumbnailReadSize(reader, raw, boxW, boxH);
  if (read.isValid()) reader.setScaledSize(read);
  // Upright (EXIF orientation applied), then into the box in 32-bit RGB, in
  // the proportions of the whole picture (a reduced read rounds its sides).
  const QImage thumb = reader.read();
  if (thumb.isNull()) return {};
  QSize upright = raw.isValid() && !raw.isEmpty() ? raw : thumb.size();
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) upright.transpose();
  return Reduced(thumb, upright.scaled(boxW, boxH, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
}

QImage ReducedToFit(const QImage &picture, int boxW, int boxH) {
  if (picture.isNull()) return {};
  return Reduced(picture, picture.size().scaled(boxW, boxH, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
}

}  // namespace imagelib
