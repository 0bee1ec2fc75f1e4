#pragma once
// Image files written band by band: the picture is handed over as strips of
// rows, top to bottom, and each strip goes straight into the encoder, so a
// picture far larger than memory (a zoomed copy with its overlay) can be
// saved from a renderer that paints one strip at a time. BMP, JPEG, PNG and
// TIFF go through their reference libraries directly; the file is written
// under a temporary name and put in place only when every byte has reached
// the disk, so a failed or cancelled save leaves an existing file as it was.
// The encoders themselves write to any seekable device.

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace imagelib {

// The formats written, by the extension of the file name (case ignored):
// ".bmp", ".jpg"/".jpeg", ".png", ".tif"/".tiff".
enum class FileFormat { None, Bmp, Jpeg, Png, Tiff };
FileFormat FileFormatOfName(const QString &path);

class BandedImageWriter {
public:
  virtual ~BandedImageWriter();

  // Starts a picture of `size` in `format` on `device`, which is open for
  // writing and can seek (BMP and TIFF place parts of the file out of
  // order). `dotsPerMetre` > 0 is stored as the file's resolution. A `note`
  // (the picture's scale) goes beside it: a PNG text chunk "Description", a
  // JPEG comment, the TIFF image description; a BMP has no place for it.
  // Null with `error` set when the format cannot hold the size.
  static std::unique_ptr<BandedImageWriter> Create(FileFormat format, QIODevice &device, QSize size,
                                                   double dotsPerMetre, QString *error,
                                                   const QString &note = {});

  // Starts a grey picture of 16-bit samples of which `bits` (9 to 16) are
  // significant, in a format that holds them (PNG or TIFF; null with `error`
  // set for another). Its bands are Format_Grayscale16 pictures holding the
  // samples as the camera gave them (0 to 2^bits - 1). The file holds each
  // sample widened to the full 16 bits, its top bits repeated below (what
  // viewers expect, and the sample is its top `bits` again); a PNG also states
  // `bits` in its sBIT chunk.
  static std::unique_ptr<BandedImageWriter> CreateDeepGray(FileFormat format, QIODevice &device, QSize size,
                                                           int bits, double dotsPerMetre, QString *error,
                                                           const QString &note = {});

  // The next rows of the picture: as wide as the picture, any format (32-bit
  // RGB is taken as it is, others are converted; a deep grey picture takes
  // Format_Grayscale16 only). False once anything failed.
  bool WriteBand(const QImage &band);
  // After the last row: writes what the format keeps to the end.
  bool Finish();

  QString errorString() const { return error_; }
  int rowsWritten() const { return rows_; }
  QSize size() const { return size_; }

protected:
  BandedImageWriter(QSize size) : size_(size) {}
  // `rows` rows of 32-bit RGB (0xffRRGGBB), or of 16-bit grey samples in a
  // deep grey picture, `stride` bytes apart.
  virtual bool EncodeRows(const uchar *rows, qsizetype stride, int count) = 0;
  virtual bool Complete() = 0;
  QString note_;
  // The significant bits of a deep grey picture; 0 for 8-bit RGB.
  int deepBits_ = 0;
  void Fail(const QString &why) {
    if (error_.isEmpty()) error_ = why;
    failed_ = true;
  }
  bool failed() const { return failed_; }

private:
  QSize size_;
  int rows_ = 0;
  bool failed_ = false;
  bool finished_ = false;
  QString error_;
};

// Renders the rows `band` of the picture; the result is band.size() (a null
// image stops the save as out of memory).
using BandRenderer = std::function<QImage(const QRect &band)>;
// Told after each band with the rows written so far; returning false cancels
// the save (the target is left as it was).
using BandProgress = std::function<bool(int rowsDone, int rowsTotal)>;

// The bands of a picture in memory: views of its own rows (no copy of the
// whole), converted to 32-bit RGB where it has another format.
BandRenderer BandsOf(const QImage &image);

// The number of rows per band for a picture `width` wide: about 16 MB of
// 32-bit pixels, at least one row.
int BandRowsFor(int width);

// Writes the picture of `size` that `render` paints, band by band, to the
// file `path` (format from the extension) through the shared safe writing:
// the file appears only when every byte reached the disk. False with `error`
// set on failure or cancellation; an existing file is then left as it was.
// `note` as BandedImageWriter::Create takes it.
bool SaveBanded(const QString &path, QSize size, const BandRenderer &render,
                double dotsPerMetre, QString *error, const BandProgress &progress = {},
                const QString &note = {});

// Writes a grey picture of 16-bit samples (Format_Grayscale16, `bits`
// significant as CreateDeepGray takes them) to the PNG or TIFF file `path`
// through the same safe writing as SaveBanded.
bool SaveDeepGray(const QString &path, const QImage &samples, int bits, double dotsPerMetre, QString *error,
                  const QString &note = {});

// A sample of `bits` significant bits widened to 16, its top bits repeated
// below: 4095 of 12 bits is 65535, 2048 is 32776.
inline quint16 WidenedSample(quint16 v, int bits) {
  return bits >= 16 ? v : quint16((v << (16 - bits)) | (v >> (2 * bits - 16)));
}

// Whether a JPEG file can state this resolution (per inch or per
// centimetre, in 16 bits).
bool JpegHoldsDensity(double dotsPerMetre);

// The resolution to store in the file `path`: `wanted` when it is given
// (> 0) and the format can state it, else `own` (the picture's own).
double StoredResolution(const QString &path, double wanted, double own);

// The zlib level of written PNG files: the fastest one. PNG stays lossless
// at every level; the higher ones shrink a photograph by a few per cent at
// several times the time.
constexpr int PngCompressionLevel = 1;

}  // namespace imagelib
