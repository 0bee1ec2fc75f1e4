#include "ImageLib.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

#include "SafeWrite.h"

namespace imagelib {

namespace {

const char *const kOpenFilter =
    "Изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff);;"
    "Bitmaps (*.bmp);;JPEG Image (*.jpg *.jpeg);;PNG (*.png);;TIFF (*.tif *.tiff);;"
    "Все файлы (*)";

QByteArray FormatOfName(const QString &path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"bmp") return "bmp";
  if (ext == u"jpg" || ext == u"jpeg") return "jpeg";
  if (ext == u"png") return "png";
  if (ext == u"tif" || ext == u"tiff") return "tiff";
  return {};
}

// 32-bit RGB; transparent parts show on white, as a viewer would show them.
QImage ToWorkingFormat(QImage img) {
  if (img.format() == QImage::Format_RGB32) return img;
  if (!img.hasAlphaChannel()) return std::move(img).convertToFormat(QImage::Format_RGB32);
  QImage flat(img.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  flat.setDotsPerMeterX(img.dotsPerMeterX());
  flat.setDotsPerMeterY(img.dotsPerMeterY());
  QPainter(&flat).drawImage(0, 0, img);
  return flat;
}

}  // namespace

void InitImageLibrary() {
  // In megabytes; a 16-bit 100-megapixel picture still fits, a broken header
  // asking for terabytes does not.
  QImageReader::setAllocationLimit(8192);
}

QStringList OpenImagesDialog(const QString &title, const QString &initialFolder,
                             QWidget *parent) {
  QFileDialog dialog(parent, title, initialFolder, QString::fromUtf8(kOpenFilter));
  dialog.setObjectName(QStringLiteral("OpenImagesDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString SaveImageDialog(const QString &title, const QString &initialFile, QWidget *parent) {
  QFileDialog dialog(parent, title, QFileInfo(initialFile).absolutePath(),
                     QStringLiteral("JPEG Image (*.jpg *.jpeg);;Bitmaps (*.bmp);;PNG (*.png);;"
                                    "TIFF (*.tif *.tiff)"));
  dialog.setObjectName(QStringLiteral("SaveImageDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Start on the filter of the current extension, so the name keeps it.
  const QByteArray fmt = FormatOfName(initialFile);
  const QStringList filters = dialog.nameFilters();
  for (const QString &f : filters)
    if ((fmt == "jpeg" && f.startsWith(u"JPEG")) || (fmt == "bmp" && f.startsWith(u"Bitmaps")) ||
        (fmt == "png" && f.startsWith(u"PNG")) || (fmt == "tiff" && f.startsWith(u"TIFF")))
      dialog.selectNameFilter(f);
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
    if (!reader.read(&loaded)) {
      if (error) *error = reader.errorString();
      image = loaded;
      return false;
    }
  } else {
    loaded = reader.read();
    if (loaded.isNull()) {
      if (error) *error = reader.errorString();
      return false;
    }
  }
  image = ToWorkingFormat(std::move(loaded));
  return true;
}

bool IsWritableImageName(const QString &path) { return !FormatOfName(path).isEmpty(); }

bool SaveImageFile(const QString &path, const QImage &image, QString *error, double dotsPerMetre) {
  const QByteArray fmt = FormatOfName(path);
  if (fmt.isEmpty()) {
    if (error) *error = QStringLiteral("Неизвестный формат файла: «%1»").arg(QFileInfo(path).suffix());
    return false;
  }
  if (image.isNull()) {
    if (error) *error = QStringLiteral("Нет изображения");
    return false;
  }
  QImage out = image;
  if (dotsPerMetre > 0 && std::isfinite(dotsPerMetre) && dotsPerMetre < 2.0e9) {
    int dpm = qMax(1, int(std::lround(dotsPerMetre)));
    bool keep = true;
    if (fmt == "jpeg") {
      // A JPEG holds a 16-bit density, per inch or (when the value is whole
      // dots per centimetre) per centimetre. A density that does not fit
      // would wrap into a false pixel size: use centimetres, and write none
      // at all where even they overflow.
      if (std::lround(dpm * 0.0254) > 65535) {
        dpm = int(std::lround(dotsPerMetre / 100.0)) * 100;
        keep = dpm / 100 <= 65535;
      }
    }
    if (keep) {
      out.setDotsPerMeterX(dpm);
      out.setDotsPerMeterY(dpm);
    }
  }
  const base::WriteOutcome written =
      base::WriteFileSafely(path, [&](QSaveFile &file, QString *reason) {
        QImageWriter writer(&file, fmt);
        if (fmt == "jpeg") writer.setQuality(JpegQuality);
        if (fmt == "tiff") writer.setCompression(1);  // lossless LZW
        if (writer.write(out)) return true;
        *reason = writer.errorString();
        return false;
      });
  if (!written.ok && error) *error = written.error;
  return written.ok;
}

QImage LoadImageThumbnail(const QString &path, int boxW, int boxH) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize raw = reader.size();
  if (!raw.isValid() || raw.isEmpty()) {
    QImage full = reader.read();
    if (full.isNull()) return {};
    return ToWorkingFormat(full.scaled(boxW, boxH, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  // The scaled size is in the file's own orientation; a picture turned by 90
  // degrees fits the box turned the same way.
  const bool swapped = reader.transformation() & QImageIOHandler::TransformationRotate90;
  const QSize box = swapped ? QSize(boxH, boxW) : QSize(boxW, boxH);
  QSize target = raw.scaled(box, Qt::KeepAspectRatio);
  if (target.width() < 1) target.setWidth(1);
  if (target.height() < 1) target.setHeight(1);
  reader.setScaledSize(target);
  QImage thumb = reader.read();
  if (thumb.isNull()) return {};
  return ToWorkingFormat(std::move(thumb));
}

}  // namespace imagelib
