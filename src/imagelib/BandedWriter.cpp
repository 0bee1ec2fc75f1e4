/*
 * Encodes a picture as BMP, JPEG, PNG or TIFF in bands from the top down, so that the encoded
 * picture need not be in memory whole. A save function takes the format from the file name, has a
 * renderer make the rows of a band and passes them to the format's writer. WriteBand() checks and
 * converts the band, EncodeRows() encodes it, and Finish() closes the picture once its rows are
 * complete. Output goes through a sink that remembers its first failure, since not all library
 * callbacks can report one. Note and sample depth are read at the start, so they are set before
 * it.
 */
#include "imagelib/BandedWriter.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "imagelib/ImageLib.h"
#include "base/SafeWrite.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(BandedWriter)
};

}  // namespace

namespace imagelib {

// Goes by the part after the last dot, in any letter case: "scan.old.TIF" is a TIFF. A name
// without a suffix, or with an unlisted one, gives None, which the save functions refuse before
// they open a file.
FileFormat FileFormatOfName(const QString &path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"bmp") return FileFormat::Bmp;
  if (ext == u"jpg" || ext == u"jpeg") return FileFormat::Jpeg;
  if (ext == u"png") return FileFormat::Png;
  if (ext == u"tif" || ext == u"tiff") return FileFormat::Tiff;
  return FileFormat::None;
}

namespace {

// The key of the PNG text chunk that holds the note.
constexpr char kNoteKey[] = "Description";

// The device the encoder writes to. Every write is checked; the first
// failure is kept and stops the save at the end of the band.
class FileSink {
public:
  // Holds a reference: the device must outlive the sink, and so the writer that contains it.
  explicit FileSink(QIODevice &device) : device_(device) {}
  // A short write counts as a failure, not just a negative result. After the first failure nothing
  // more reaches the device, so an encoder may go on calling this until its band ends.
  bool write(const void *data, qint64 n) {
    if (failed_) return false;
    if (n > 0 && device_.write(static_cast<const char *>(data), n) != n) return fail(device_.errorString());
    return true;
  }
  bool seek(qint64 pos) {
    if (!flushed()) return false;
    if (!device_.seek(pos)) return fail(device_.errorString());
    return true;
  }
  qint64 pos() const { return device_.pos(); }
  // The flush result is not returned here, but a failure stays in the sink and shows up in
  // failed().
  qint64 size() {
    flushed();
    return device_.size();
  }
  bool failed() const { return failed_; }
  QString error() const { return error_; }

private:
  // A file device flushes its buffer by itself before it seeks or tells its
  // size, and a later successful seek clears the error of that flush: flush
  // first, and keep the failure.
  bool flushed() {
    if (failed_) return false;
    if (auto *file = qobject_cast<QFileDevice *>(&device_); file && !file->flush())
      return fail(file->errorString());
    return true;
  }

public:
  // Keeps the first reason, since later errors tend to be consequences of it, and returns false so
  // that callers can return the call itself.
  bool fail(const QString &why) {
    if (error_.isEmpty()) error_ = why.isEmpty() ? Texts::tr("Ошибка записи") : why;
    failed_ = true;
    return false;
  }

private:
  QIODevice &device_;
  bool failed_ = false;
  QString error_;
};

// ---------------------------------------------------------------------------
// BMP: 24 bits per pixel, rows bottom-up as every reader expects. Each band
// goes to its own place from the end of the file backwards.

class BmpWriter final : public BandedImageWriter {
public:
  BmpWriter(QSize size, QIODevice &device) : BandedImageWriter(size), sink_(device) {}
  // Writes the headers, which need the full height and row size in advance. The pixel rows are
  // placed later by seeking, so the device must be seekable and the file must begin at its
  // position 0.
  bool Start(double dpm) {
    // A BMP row is padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    stride_ = (qint64(size().width()) * 3 + 3) & ~qint64(3);
    const qint64 total = 54 + stride_ * size().height();
    // The file size field has 32 bits. The sum is made in 64 bits, so a larger picture is refused
    // here rather than wrapped into a small size.
    if (total > 0xFFFFFFFFLL) {
      Fail(Texts::tr("Изображение слишком велико для формата BMP (более 4 ГБ)"));
      return false;
    }
    uchar h[54] = {};
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<quint32>(quint32(total), h + 2);
    qToLittleEndian<quint32>(54, h + 10);
    qToLittleEndian<quint32>(40, h + 14);
    qToLittleEndian<qint32>(size().width(), h + 18);
    // A positive height tells readers that the rows run bottom-up, the order in which EncodeRows()
    // lays them down.
    qToLittleEndian<qint32>(size().height(), h + 22);
    qToLittleEndian<quint16>(1, h + 26);
    qToLittleEndian<quint16>(24, h + 28);
    qToLittleEndian<quint32>(quint32(stride_ * size().height()), h + 34);
    // An unset, negative, NaN or oversized density becomes 0, which in BMP means that none is
    // given. The upper bound keeps the rounded value within a signed 32-bit field.
    const qint32 ppm = dpm > 0 && dpm < 2.0e9 ? qint32(std::lround(dpm)) : 0;
    qToLittleEndian<qint32>(ppm, h + 38);
    qToLittleEndian<qint32>(ppm, h + 42);
    return sink_.write(h, sizeof h);
  }

protected:
  bool EncodeRows(const uchar *rows, qsizetype stride, int count) override {
    const int w = size().width();
    // Zero filling also sets the padding bytes at the end of the rows, which the pixel loop does
    // not touch.
    buffer_.assign(size_t(stride_) * count, 0);
    // Rows of the band in file order: the lowest first.
    for (int i = 0; i < count; ++i) {
      const QRgb *src = reinterpret_cast<const QRgb *>(rows + stride * (count - 1 - i));
      uchar *dst = buffer_.data() + size_t(stride_) * i;
      for (int x = 0; x < w; ++x) {
        const QRgb c = src[x];
        dst[3 * x] = uchar(qBlue(c));
        dst[3 * x + 1] = uchar(qGreen(c));
        dst[3 * x + 2] = uchar(qRed(c));
      }
    }
    // rowsWritten() does not count this band yet. With a height of 10 and bands of 4, 4 and 2
    // rows, the bands start at file rows 6, 2 and 0; the last band thus ends up right behind the
    // headers.
    const qint64 at = 54 + stride_ * (size().height() - rowsWritten() - count);
    if (!sink_.seek(at) || !sink_.write(buffer_.data(), qint64(buffer_.size()))) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }
  // Nothing is left to write, as headers and rows are already in their places; this only reports a
  // failure the sink has kept.
  bool Complete() override {
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }

private:
  FileSink sink_;
  qint64 stride_ = 0;
  std::vector<uchar> buffer_;
};

// ---------------------------------------------------------------------------
// JPEG through libjpeg, fed 32-bit pixels as they are (no conversion pass).

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kJpegInput = JCS_EXT_BGRX;
#else
// A QRgb is a 32-bit number, so its bytes lie in memory as unused, red, green, blue here, and in
// the reverse order on a little-endian machine. The input colour space has to match that order.
constexpr J_COLOR_SPACE kJpegInput = JCS_EXT_XRGB;
#endif

// The libjpeg part must stay the first member: the library hands back a pointer to it, which
// JpegErrorExit() casts to the whole struct.
struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Here too the libjpeg part must come first for the casts in the callbacks. The buffer takes 256
// KB, so the struct is put on the heap rather than inside the writer.
struct JpegDestination {
  jpeg_destination_mgr pub;
  FileSink *sink;
  JOCTET buffer[1 << 18];
};

// libjpeg requires that this handler does not return. The message is formatted first, while the
// error's parameters are at hand, and JpegFailed() reads it after the jump.
void JpegErrorExit(j_common_ptr c) {
  auto *e = reinterpret_cast<JpegError *>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}
// Keeps libjpeg's warnings off the standard error stream, where its default handler prints them.
void JpegNoMessage(j_common_ptr) {}

void JpegInitDestination(j_compress_ptr c) {
  auto *d = reinterpret_cast<JpegDestination *>(c->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
}
// By libjpeg's contract the whole buffer is due here, whatever free_in_buffer says at that moment.
// TRUE is returned even after a failed write, because FALSE would ask the encoder to suspend,
// which the callers do not handle.
boolean JpegEmptyBuffer(j_compress_ptr c) {
  auto *d = reinterpret_cast<JpegDestination *>(c->dest);
  // A failed write is remembered by the sink; the next band stops on it.
  d->sink->write(d->buffer, sizeof d->buffer);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
  return TRUE;
}
// Writes just the filled part of the buffer: with 262044 of its 262144 bytes free, 100 bytes go
// out.
void JpegTermDestination(j_compress_ptr c) {
  auto *d = reinterpret_cast<JpegDestination *>(c->dest);
  d->sink->write(d->buffer, qint64(sizeof d->buffer - d->pub.free_in_buffer));
}

// A JPEG holds a 16-bit density per inch, or per centimetre: a density that
// does not fit per inch is kept per centimetre; one that fits in neither is
// not written (it would wrap into a false pixel size). False then.
bool JpegDensity(double dpm, UINT8 *unit, UINT16 *density) {
  *unit = 0;
  *density = 1;
  // The negated comparison also turns away NaN. On false the outputs stay at unit 0 and density 1,
  // which in JFIF gives a pixel aspect ratio and no physical size.
  if (!(dpm > 0) || !std::isfinite(dpm) || dpm >= 2.0e9) return false;
  const long perInch = std::lround(std::lround(dpm) * 0.0254);
  const long perCm = std::lround(dpm / 100.0);
  // A whole number per centimetre is preferred because it is exact: 1000 per metre is 10 per
  // centimetre, but would round from 25.4 to 25 per inch. 11811 per metre is not whole, so it goes
  // on to the next case and becomes 300 per inch.
  if (std::lround(dpm) % 100 == 0 && perCm >= 1 && perCm <= 65535) {
    *unit = 2;
    *density = UINT16(perCm);
  } else if (perInch >= 1 && perInch <= 65535) {
    *unit = 1;
    *density = UINT16(perInch);
  } else if (perCm >= 1 && perCm <= 65535) {
    *unit = 2;
    *density = UINT16(perCm);
  } else {
    // Both ends of the range come here: 10 per metre rounds to 0 in either unit, and 10000000 per
    // metre is 100000 per centimetre, too much for 16 bits.
    return false;
  }
  return true;
}

// The libjpeg struct keeps pointers to the error manager and the destination held here, and the
// destination points to the sink, so the object must stay at one address while it encodes.
class JpegWriter final : public BandedImageWriter {
public:
  // The error manager is in place before the first libjpeg call, since creating the compressor can
  // already report an error.
  JpegWriter(QSize size, QIODevice &device) : BandedImageWriter(size), sink_(device) {
    cinfo_.err = jpeg_std_error(&err_.pub);
    err_.pub.error_exit = JpegErrorExit;
    err_.pub.output_message = JpegNoMessage;
    err_.message[0] = 0;
  }
  // created_ guards against destroying a compressor that was never made, as when Start() refuses
  // the size.
  ~JpegWriter() override {
    if (created_) jpeg_destroy_compress(&cinfo_);
  }
  bool Start(double dpm) {
    if (size().width() > JPEG_MAX_DIMENSION || size().height() > JPEG_MAX_DIMENSION) {
      Fail(Texts::tr("Изображение слишком велико для формата JPEG (больше %1 пикселей по стороне)")
               .arg(JPEG_MAX_DIMENSION));
      return false;
    }
    dest_ = std::make_unique<JpegDestination>();
    dest_->sink = &sink_;
    dest_->pub.init_destination = JpegInitDestination;
    dest_->pub.empty_output_buffer = JpegEmptyBuffer;
    dest_->pub.term_destination = JpegTermDestination;
    UINT8 unit = 0;
    UINT16 density = 1;
    // The result may be ignored: if the density does not fit, unit and density keep the values for
    // "none given" and the save goes on.
    JpegDensity(dpm, &unit, &density);
    return Begin(unit, density);
  }

protected:
  bool Begin(UINT8 unit, UINT16 density) {
    // A jump is valid only while the function that called setjmp() is still running. Begin(),
    // EncodeRows() and Complete() therefore each arm it anew before their first libjpeg call.
    if (setjmp(err_.jump)) return JpegFailed();
    jpeg_create_compress(&cinfo_);
    created_ = true;
    // Must follow jpeg_create_compress(), which clears the struct apart from a few fields such as
    // the error manager.
    cinfo_.dest = &dest_->pub;
    cinfo_.image_width = JDIMENSION(size().width());
    cinfo_.image_height = JDIMENSION(size().height());
    // Four bytes per pixel, the unused one included; libjpeg skips it. The input must be described
    // before jpeg_set_defaults(), which chooses the file's colour space from it, while quality and
    // density come after, or the defaults would replace them.
    cinfo_.input_components = 4;
    cinfo_.in_color_space = kJpegInput;
    jpeg_set_defaults(&cinfo_);
    jpeg_set_quality(&cinfo_, JpegQuality, TRUE);
    cinfo_.density_unit = unit;
    cinfo_.X_density = density;
    cinfo_.Y_density = density;
    jpeg_start_compress(&cinfo_, TRUE);
    const QByteArray note = note_.toUtf8();
    // A marker's 16-bit length counts its own two bytes, which leaves 65535 - 2 = 65533 for the
    // text. A longer note is left out and the picture is saved without it. The marker has to come
    // after the start of compression and before the first row.
    if (!note.isEmpty() && note.size() <= 65533)
      jpeg_write_marker(&cinfo_, JPEG_COM, reinterpret_cast<const JOCTET *>(note.constData()),
                        unsigned(note.size()));
    return true;
  }
  bool EncodeRows(const uchar *rows, qsizetype stride, int count) override {
    if (setjmp(err_.jump)) return JpegFailed();
    for (int i = 0; i < count; ++i) {
      JSAMPROW row = const_cast<JSAMPROW>(rows + stride * i);
      jpeg_write_scanlines(&cinfo_, &row, 1);
    }
    // The buffer callback cannot tell libjpeg of a failed write, so it is looked for here, once
    // per band.
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }
  bool Complete() override {
    if (setjmp(err_.jump)) return JpegFailed();
    // Encodes what libjpeg still holds and calls the destination's last callback, so the sink is
    // checked after it and not before.
    jpeg_finish_compress(&cinfo_);
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }

private:
  bool JpegFailed() {
    Fail(Texts::tr("Ошибка кодирования JPEG: %1").arg(QString::fromLocal8Bit(err_.message)));
    return false;
  }
  jpeg_compress_struct cinfo_{};
  JpegError err_{};
  std::unique_ptr<JpegDestination> dest_;
  FileSink sink_;
  bool created_ = false;
};

// ---------------------------------------------------------------------------
// PNG through libpng: 8-bit RGB, the filler byte dropped by libpng itself.

class PngWriter final : public BandedImageWriter {
public:
  PngWriter(QSize size, QIODevice &device) : BandedImageWriter(size), sink_(device) {}
  // Also cleans up after a Start() that failed halfway: info_ may still be null, which libpng
  // accepts.
  ~PngWriter() override {
    if (png_) png_destroy_write_struct(&png_, &info_);
  }
  bool Start(double dpm) {
    // The writer is passed as the error pointer so that the static OnError() can find it again.
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngWriter::OnError, &PngWriter::OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
      Fail(Texts::tr("Недостаточно памяти для кодирования PNG"));
      return false;
    }
    return Begin(dpm > 0 && dpm < 2.0e9 ? png_uint_32(std::lround(dpm)) : 0);
  }

protected:
  bool Begin(png_uint_32 ppm) {
    // No Fail() is needed on this path: OnError() has recorded the message before it jumps. The
    // same holds for the other jumps in this class.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_write_fn(png_, this, &PngWriter::OnWrite, &PngWriter::OnFlush);
    const bool deep = deepBits_ > 0;
    png_set_IHDR(png_, info_, png_uint_32(size().width()), png_uint_32(size().height()), deep ? 16 : 8,
                 deep ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Samples are widened to 16 bits for storage, so this chunk records how many bits were
    // significant: for 12-bit samples it says 12, and a reader can recover the original range.
    if (deep) {
      png_color_8 significant{};
      significant.gray = png_byte(deepBits_);
      png_set_sBIT(png_, info_, &significant);
    }
    if (ppm > 0) png_set_pHYs(png_, info_, ppm, ppm, PNG_RESOLUTION_METER);
    // The note in UTF-8 (an international text chunk): scale names are Russian.
    const QByteArray note = note_.toUtf8();
    if (!note.isEmpty()) {
      png_text text{};
      text.compression = PNG_ITXT_COMPRESSION_NONE;
      text.key = const_cast<png_charp>(kNoteKey);
      text.text = const_cast<png_charp>(note.constData());
      text.itxt_length = size_t(note.size());
      png_set_text(png_, info_, &text, 1);
    }
    png_set_compression_level(png_, PngCompressionLevel);
    // The Sub filter alone: nearly all that the adaptive choice gains on
    // photographs, without trying five filters on every row.
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // Chunks such as density, note and significant bits must be set before this call to be written
    // ahead of the pixels; the pixel transformations below are set after it, as libpng expects.
    png_write_info(png_, info_);
    if (deep) return true;  // rows are widened into a big-endian row of our own
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Pixels lie in memory as blue, green, red, unused. These two calls have libpng swap the
    // colours and drop the fourth byte, so the band's rows can be passed without a copy.
    png_set_bgr(png_);
    png_set_filler(png_, 0, PNG_FILLER_AFTER);
#else
    png_set_filler(png_, 0, PNG_FILLER_BEFORE);
#endif
    return true;
  }
  bool EncodeRows(const uchar *rows, qsizetype stride, int count) override {
    if (deepBits_ > 0) return EncodeDeepRows(rows, stride, count);
    // The pointers refer straight into the band, which must live until the call ends. The list is
    // a member and not a local, so a jump out of libpng cannot skip its release.
    rowPointers_.resize(size_t(count));
    for (int i = 0; i < count; ++i) rowPointers_[size_t(i)] = const_cast<png_bytep>(rows + stride * i);
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_rows(png_, rowPointers_.data(), png_uint_32(count));
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }
  bool Complete() override {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, info_);
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }

private:
  bool EncodeDeepRows(const uchar *rows, qsizetype stride, int count) {
    const int w = size().width();
    deepRow_.resize(size_t(w) * 2);
    for (int i = 0; i < count; ++i) {
      const auto *src = reinterpret_cast<const quint16 *>(rows + stride * i);
      // PNG stores 16-bit samples with the high byte first, so the widened value is written in
      // that order whatever the machine's own is.
      for (int x = 0; x < w; ++x) qToBigEndian<quint16>(WidenedSample(src[x], deepBits_), &deepRow_[size_t(x) * 2]);
      if (setjmp(png_jmpbuf(png_))) return false;
      png_write_row(png_, deepRow_.data());
    }
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }
  // libpng requires that an error handler does not return, hence the jump after the message is
  // stored.
  static void OnError(png_structp png, png_const_charp message) {
    auto *self = static_cast<PngWriter *>(png_get_error_ptr(png));
    self->Fail(Texts::tr("Ошибка кодирования PNG: %1").arg(QString::fromLocal8Bit(message)));
    png_longjmp(png, 1);
  }
  static void OnWarning(png_structp, png_const_charp) {}
  // libpng is not told of a failed write. The sink keeps it, and the check after the rows or at
  // the end reports it; a failure in the headers thus surfaces with the first band.
  static void OnWrite(png_structp png, png_bytep data, png_size_t n) {
    auto *self = static_cast<PngWriter *>(png_get_io_ptr(png));
    self->sink_.write(data, qint64(n));
  }
  static void OnFlush(png_structp) {}

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::vector<png_bytep> rowPointers_;
  std::vector<png_byte> deepRow_;
  FileSink sink_;
};

// ---------------------------------------------------------------------------
// TIFF through libtiff: 8-bit RGB in strips, LZW with the horizontal
// predictor (lossless), resolution per centimetre.

class TiffWriter final : public BandedImageWriter {
public:
  TiffWriter(QSize size, QIODevice &device) : BandedImageWriter(size), sink_(device) {}
  // TIFFCleanup() can still flush data through the callbacks, so it runs while the sink is alive,
  // and the device must not be closed or destroyed before the writer.
  ~TiffWriter() override {
    if (tif_) TIFFCleanup(tif_);
  }
  bool Start(double dpm) {
    const int w = size().width(), h = size().height();
    // Beyond 4 GB only BigTIFF can address the strips.
    const bool deep = deepBits_ > 0;
    const int rowBytes = deep ? 2 : 3;  // per pixel
    // Judged by the uncompressed size, in double so that the product cannot overflow an int. The
    // limit below 4 GB leaves room for the directory and for data that LZW makes larger. 40000 x
    // 30000 pixels are 3.6e9 bytes in RGB and need BigTIFF, but 2.4e9 in deep grey and do not.
    const bool big = double(w) * h * rowBytes > 3.5e9;
    TIFFOpenOptions *opts = TIFFOpenOptionsAlloc();
    // Handlers given through the options belong to this one file and already work while it is
    // being opened, so an error then reaches this writer too.
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffWriter::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffWriter::OnWarning, this);
    // In the mode, "8" asks for BigTIFF and "m" turns memory mapping off. The name is a mere label
    // here, as all input and output goes through the callbacks.
    tif_ = TIFFClientOpenExt("image", big ? "w8m" : "wm", this, &TiffWriter::OnRead, &TiffWriter::OnWrite,
                             &TiffWriter::OnSeek, &TiffWriter::OnClose, &TiffWriter::OnSize,
                             &TiffWriter::OnMap, &TiffWriter::OnUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) {
      Fail(Texts::tr("Не удалось начать файл TIFF"));
      return false;
    }
    TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, deep ? 16 : 8);
    TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, deep ? 1 : 3);
    TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, deep ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Must follow the compression tag: libtiff knows the predictor only once the LZW codec is
    // chosen.
    TIFFSetField(tif_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Strips of about 256 KB of pixels, as readers like them.
    TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, uint32_t(qMax(1, (1 << 18) / qMax(1, w * rowBytes))));
    // Without a usable density the resolution tags are left out altogether. Otherwise 11811 per
    // metre is stored as 118.11 per centimetre, with no rounding to a whole number.
    if (dpm > 0 && std::isfinite(dpm) && dpm < 2.0e9) {
      TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
      TIFFSetField(tif_, TIFFTAG_XRESOLUTION, float(dpm / 100.0));
      TIFFSetField(tif_, TIFFTAG_YRESOLUTION, float(dpm / 100.0));
    }
    if (!note_.isEmpty()) TIFFSetField(tif_, TIFFTAG_IMAGEDESCRIPTION, note_.toUtf8().constData());
    row_.resize(size_t(w) * rowBytes);
    // The results of the tag calls are not checked one by one; an error among them has gone
    // through OnError() into Fail() and shows here.
    return !failed();
  }

protected:
  bool EncodeRows(const uchar *rows, qsizetype stride, int count) override {
    const int w = size().width();
    for (int i = 0; i < count; ++i) {
      const uchar *src = rows + stride * i;
      uchar *dst = row_.data();
      if (deepBits_ > 0) {  // samples in the machine's order, as libtiff writes them
        const auto *samples = reinterpret_cast<const quint16 *>(src);
        auto *out = reinterpret_cast<quint16 *>(dst);
        for (int x = 0; x < w; ++x) out[x] = WidenedSample(samples[x], deepBits_);
      } else {
        // The 32-bit pixels are packed into three bytes each, in the order red, green, blue,
        // independent of the machine's byte order.
        const auto *pixels = reinterpret_cast<const QRgb *>(src);
        for (int x = 0; x < w; ++x) {
          const QRgb c = pixels[x];
          dst[3 * x] = uchar(qRed(c));
          dst[3 * x + 1] = uchar(qGreen(c));
          dst[3 * x + 2] = uchar(qBlue(c));
        }
      }
      // libtiff wants the row's number in the whole picture. rowsWritten() still stands at the
      // start of this band: after 100 rows, the next band's first row is number 100.
      if (TIFFWriteScanline(tif_, row_.data(), uint32_t(rowsWritten() + i), 0) < 0 || sink_.failed()) {
        Fail(sink_.failed() ? sink_.error() : Texts::tr("Ошибка кодирования TIFF"));
        return false;
      }
    }
    return true;
  }
  bool Complete() override {
    // Writes out the last strip and then the directory, without which a reader could not find the
    // strips. The sink is examined after the cleanup, as that may write too.
    const bool written = TIFFWriteDirectory(tif_) == 1;
    TIFFCleanup(tif_);  // the client's close does nothing: the caller owns the device
    // Keeps the destructor from releasing the handle a second time.
    tif_ = nullptr;
    if (!written || sink_.failed()) {
      Fail(sink_.failed() ? sink_.error() : Texts::tr("Ошибка записи каталога TIFF"));
      return false;
    }
    if (sink_.failed()) {
      Fail(sink_.error());
      return false;
    }
    return true;
  }

private:
  // Overlong messages are cut to fit the buffer. Returning 1 tells libtiff that the error is dealt
  // with, so its global handler is not called as well.
  static int OnError(TIFF *, void *self, const char *module, const char *fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    static_cast<TiffWriter *>(self)->Fail(
        Texts::tr("Ошибка кодирования TIFF: %1").arg(QString::fromLocal8Bit(text)));
    Q_UNUSED(module);
    return 1;
  }
  // Warnings are dropped, and 1 keeps them from the global handler.
  static int OnWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }
  static tmsize_t OnRead(thandle_t, void *, tmsize_t) { return 0; }
  static tmsize_t OnWrite(thandle_t h, void *data, tmsize_t n) {
    auto *self = static_cast<TiffWriter *>(h);
    return self->sink_.write(data, qint64(n)) ? n : tmsize_t(-1);
  }
  // The device seeks by absolute position, so the relative forms are resolved first: an offset of
  // 20 from the current position 100 becomes 120. The result is the new position, or -1 on
  // failure, as libtiff expects.
  static toff_t OnSeek(thandle_t h, toff_t off, int whence) {
    auto *self = static_cast<TiffWriter *>(h);
    qint64 to = qint64(off);
    if (whence == SEEK_CUR) to += self->sink_.pos();
    else if (whence == SEEK_END) to += self->sink_.size();
    return self->sink_.seek(to) ? toff_t(to) : toff_t(-1);
  }
  static int OnClose(thandle_t) { return 0; }
  static toff_t OnSize(thandle_t h) { return toff_t(static_cast<TiffWriter *>(h)->sink_.size()); }
  // Zero refuses the mapping, which leaves libtiff to the read and write callbacks.
  static int OnMap(thandle_t, void **, toff_t *) { return 0; }
  static void OnUnmap(thandle_t, void *, toff_t) {}

  TIFF *tif_ = nullptr;
  std::vector<uchar> row_;
  FileSink sink_;
};

}  // namespace

bool JpegHoldsDensity(double dotsPerMetre) {
  UINT8 unit;
  UINT16 density;
  return JpegDensity(dotsPerMetre, &unit, &density);
}

BandedImageWriter::~BandedImageWriter() = default;

// Returns a writer whose header stage has succeeded, or null with the reason in `error` if that is
// given. The device must be open for writing and must outlive the writer.
std::unique_ptr<BandedImageWriter> BandedImageWriter::Create(FileFormat format, QIODevice &device,
                                                             QSize size, double dotsPerMetre,
                                                             QString *error, const QString &note) {
  auto failWith = [error](const QString &why) -> std::unique_ptr<BandedImageWriter> {
    if (error) *error = why;
    return nullptr;
  };
  if (size.isEmpty()) return failWith(Texts::tr("Нет изображения"));
  auto start = [&](auto writer) -> std::unique_ptr<BandedImageWriter> {
    // The note has to be there before Start(), which puts it into the headers or tags; the BMP
    // writer does not use it.
    writer->note_ = note;
    if (!writer->Start(dotsPerMetre)) return failWith(writer->errorString());
    return writer;
  };
  switch (format) {
    case FileFormat::Bmp: return start(std::make_unique<BmpWriter>(size, device));
    case FileFormat::Jpeg: return start(std::make_unique<JpegWriter>(size, device));
    case FileFormat::Png: return start(std::make_unique<PngWriter>(size, device));
    case FileFormat::Tiff: return start(std::make_unique<TiffWriter>(size, device));
    case FileFormat::None: break;
  }
  return failWith(Texts::tr("Неизвестный формат файла"));
}

std::unique_ptr<BandedImageWriter> BandedImageWriter::CreateDeepGray(FileFormat format, QIODevice &device,
                                                                     QSize size, int bits, double dotsPerMetre,
                                                                     QString *error, const QString &note) {
  auto failWith = [error](const QString &why) -> std::unique_ptr<BandedImageWriter> {
    if (error) *error = why;
    return nullptr;
  };
  if (size.isEmpty()) return failWith(Texts::tr("Нет изображения"));
  // Samples of up to 8 bits are refused here, as this path stores 16-bit grey; they belong to the
  // ordinary writer.
  if (bits < 9 || bits > 16) return failWith(Texts::tr("Неверная глубина отсчётов: %1 бит").arg(bits));
  auto start = [&](auto writer) -> std::unique_ptr<BandedImageWriter> {
    writer->note_ = note;
    // Set before Start(), because the depth decides the sample size and colour type written there.
    writer->deepBits_ = bits;
    if (!writer->Start(dotsPerMetre)) return failWith(writer->errorString());
    return writer;
  };
  switch (format) {
    case FileFormat::Png: return start(std::make_unique<PngWriter>(size, device));
    case FileFormat::Tiff: return start(std::make_unique<TiffWriter>(size, device));
    case FileFormat::Bmp:
    case FileFormat::Jpeg:
    case FileFormat::None: break;
  }
  return failWith(Texts::tr("Формат файла не хранит отсчёты глубже 8 бит"));
}

// Bands must come from the top down without gaps, as a band carries no position of its own: it is
// taken to begin at the row after the last one accepted. Once a band has failed, the writer
// refuses all further ones.
bool BandedImageWriter::WriteBand(const QImage &bandIn) {
  if (failed_ || finished_) return false;
  // A QImage is null when its memory could not be had. The band must have the picture's full width
  // and fit in the rows that remain: after 96 of 100 rows, a band of 8 is refused.
  if (bandIn.isNull() || bandIn.width() != size_.width() || rows_ + bandIn.height() > size_.height()) {
    Fail(Texts::tr("Недостаточно памяти для изображения"));
    return false;
  }
  if (deepBits_ > 0) {
    // Deep samples are never converted: any other picture would lose them.
    if (bandIn.format() != QImage::Format_Grayscale16) {
      Fail(Texts::tr("Полоса не в 16-битном сером формате"));
      return false;
    }
    if (!EncodeRows(bandIn.constBits(), bandIn.bytesPerLine(), bandIn.height())) {
      failed_ = true;
      return false;
    }
    rows_ += bandIn.height();
    return true;
  }
  // Both accepted formats hold a QRgb per pixel, which is what the encoders read; they ignore the
  // alpha byte. Anything else is converted, and a conversion that runs out of memory yields the
  // null image tested next.
  const QImage band = bandIn.format() == QImage::Format_RGB32 || bandIn.format() == QImage::Format_ARGB32
                          ? bandIn
                          : bandIn.convertToFormat(QImage::Format_RGB32);
  if (band.isNull()) {
    Fail(Texts::tr("Недостаточно памяти для изображения"));
    return false;
  }
  if (!EncodeRows(band.constBits(), band.bytesPerLine(), band.height())) {
    failed_ = true;
    return false;
  }
  // Advanced only after success, since the encoders take the count as the first row of the band
  // they are working on.
  rows_ += band.height();
  return true;
}

// Must be called after the last band: until then the encoder may hold back rows, and a TIFF has no
// directory. A picture with rows missing is turned into a failure.
bool BandedImageWriter::Finish() {
  if (failed_ || finished_) return false;
  if (rows_ != size_.height()) {
    Fail(Texts::tr("Изображение записано не полностью"));
    return false;
  }
  // Set before Complete(), so that a second call cannot run the encoder's ending again, whether or
  // not the first one succeeded.
  finished_ = true;
  if (!Complete()) {
    failed_ = true;
    return false;
  }
  return true;
}

// The density a save to `path` should use: the wanted one if positive, else the picture's own.
// Where a JPEG cannot hold it, the own one is used: wanted 10 with own 3780 gives 3780 for "a.jpg"
// but 10 for "a.png".
double StoredResolution(const QString &path, double wanted, double own) {
  const double dpm = wanted > 0 ? wanted : own;
  if (FileFormatOfName(path) == FileFormat::Jpeg && !JpegHoldsDensity(dpm)) return own;
  return dpm;
}

BandRenderer BandsOf(const QImage &image) {
  const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
  // The captured QImage shares its pixels with the caller's and keeps them alive as long as the
  // renderer exists.
  return [image, direct](const QRect &band) {
    // A view into the image without a copy, so a band returned directly must not outlive the
    // renderer. The band's left edge is not considered: bands are expected to start at column 0.
    const QImage rows(image.constScanLine(band.top()), band.width(), band.height(), image.bytesPerLine(),
                      image.format());
    return direct ? rows : rows.convertToFormat(QImage::Format_RGB32);
  };
}

// As many rows as fit in 16 MB at four bytes per pixel: 1024 for a width of 4096. A row that alone
// exceeds this still gives 1, so that the save loop moves on.
int BandRowsFor(int width) { return qMax(1, int((16LL << 20) / (4LL * qMax(1, width)))); }

namespace {

using WriterMaker = std::function<std::unique_ptr<BandedImageWriter>(FileFormat, QIODevice &, QString *)>;

// The common course of both kinds of save; they differ in the writer that `make` creates. Format
// and size are checked first, so a bad request ends before the target file is touched.
bool SaveBandsWith(const QString &path, QSize size, const BandRenderer &render, const WriterMaker &make,
                   QString *error, const BandProgress &progress) {
  const FileFormat format = FileFormatOfName(path);
  if (format == FileFormat::None) {
    if (error) *error = Texts::tr("Неизвестный формат файла: «%1»").arg(QFileInfo(path).suffix());
    return false;
  }
  if (size.isEmpty()) {
    if (error) *error = Texts::tr("Нет изображения");
    return false;
  }
  const base::WriteOutcome written = base::WriteFileSafely(path, [&](QSaveFile &file, QString *reason) {
    // Local to this function, so the writer and its encoder are gone before the file they write to
    // is handed back.
    std::unique_ptr<BandedImageWriter> writer = make(format, file, reason);
    if (!writer) return false;
    const int step = BandRowsFor(size.width());
    for (int y = 0; y < size.height(); y += step) {
      // The last band takes what is left: 2500 rows in steps of 1024 make bands of 1024, 1024 and
      // 452.
      const QRect band(0, y, size.width(), qMin(step, size.height() - y));
      if (!writer->WriteBand(render(band))) {
        *reason = writer->errorString();
        return false;
      }
      // Asked after each band, the last one included, so a save can still be cancelled before
      // Finish(). An empty function means no progress and no cancelling.
      if (progress && !progress(writer->rowsWritten(), size.height())) {
        *reason = Texts::tr("Сохранение отменено");
        return false;
      }
    }
    if (!writer->Finish()) {
      *reason = writer->errorString();
      return false;
    }
    return true;
  });
  // On success `error` is left as it was, so callers should go by the returned value.
  if (!written.ok && error) *error = written.error;
  return written.ok;
}

}  // namespace

bool SaveBanded(const QString &path, QSize size, const BandRenderer &render, double dotsPerMetre,
                QString *error, const BandProgress &progress, const QString &note) {
  return SaveBandsWith(
      path, size, render,
      [&](FileFormat format, QIODevice &device, QString *reason) {
        return BandedImageWriter::Create(format, device, size, dotsPerMetre, reason, note);
      },
      error, progress);
}

bool SaveDeepGray(const QString &path, const QImage &samples, int bits, double dotsPerMetre, QString *error,
                  const QString &note) {
  // This also catches a null image, whose format is invalid.
  if (samples.format() != QImage::Format_Grayscale16) {
    if (error) *error = Texts::tr("Нет изображения");
    return false;
  }
  // Refers to the caller's image instead of copying it, which works because the save is over
  // before this function returns.
  const BandRenderer rows = [&samples](const QRect &band) {
    return QImage(samples.constScanLine(band.top()), band.width(), band.height(), samples.bytesPerLine(),
                  QImage::Format_Grayscale16);
  };
  return SaveBandsWith(
      path, samples.size(), rows,
      [&](FileFormat format, QIODevice &device, QString *reason) {
        return BandedImageWriter::CreateDeepGray(format, device, samples.size(), bits, dotsPerMetre, reason,
                                                 note);
      },
      error, {});
}

}  // namespace imagelib
