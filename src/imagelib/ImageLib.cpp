#include "ImageLib.h"

#include "BandedWriter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

namespace imagelib {

namespace {

const char *const kOpenFilter =
    "Изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff);;"
    "Точечные рисунки BMP (*.bmp);;Изображения JPEG (*.jpg *.jpeg);;Изображения PNG (*.png);;"
    "Изображения TIFF (*.tif *.tiff);;"
    "Все файлы (*)";

// Why the reader gave up, for the status bar: Qt's own words (translated),
// or a plain reason when it has none.
QString ReaderError(const QImageReader &reader) {
  if (QFileInfo(reader.fileName()).size() == 0) return QStringLiteral("файл пуст");
  const QString text = reader.errorString();
  return text.isEmpty() ? QStringLiteral("неизвестный или повреждённый формат") : text;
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
  // One filter per format, in the order of FileFormat after None.
  static const char *const kSaveFilters[] = {
      "Точечные рисунки BMP (*.bmp)", "Изображения JPEG (*.jpg *.jpeg)", "Изображения PNG (*.png)",
      "Изображения TIFF (*.tif *.tiff)"};
  QStringList filters;
  for (const char *f : kSaveFilters) filters << QString::fromUtf8(f);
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
  if (fmt != FileFormat::None) dialog.selectNameFilter(QString::fromUtf8(kSaveFilters[int(fmt) - 1]));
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
  if (!QFileInfo(path).isFile()) return fail(QStringLiteral("файл не найден"));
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
    loaded = reader.read();
    if (loaded.isNull()) return fail(ReaderError(reader));
  }
  image = ToWorkingFormat(std::move(loaded));
  return true;
}

bool IsWritableImageName(const QString &path) { return FileFormatOfName(path) != FileFormat::None; }

bool SaveImageFile(const QString &path, const QImage &image, QString *error, double dotsPerMetre) {
  if (image.isNull()) {
    if (error) *error = QStringLiteral("Нет изображения");
    return false;
  }
  const QImage::Format f = image.format();
  const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32;
  // Without a resolution of the scale (or one a JPEG cannot state) the
  // picture keeps its own.
  double dpm = dotsPerMetre > 0 ? dotsPerMetre : double(image.dotsPerMeterX());
  if (FileFormatOfName(path) == FileFormat::Jpeg && !JpegHoldsDensity(dpm)) dpm = image.dotsPerMeterX();
  // The bands are views of the picture's own rows: no copy of the whole.
  return SaveBanded(
      path, image.size(),
      [&image, direct](const QRect &band) {
        const QImage rows(image.constScanLine(band.top()), band.width(), band.height(),
                          image.bytesPerLine(), image.format());
        return direct ? rows : rows.convertToFormat(QImage::Format_RGB32);
      },
      dpm, error);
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
