#include "acquire/scan/ScanImage.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanImage)
};

}  // namespace

namespace {

constexpr size_t kHugeAlign = size_t(2) << 20;

inline uint8_t High8(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);  // the host's byte order, as SANE sends it
  return uint8_t(v >> 8);
}

inline bool Bit(const uint8_t *p, qint64 i) { return (p[i >> 3] >> (7 - (i & 7))) & 1; }

bool IsChannel(int kind) {
  return kind == ScanFrameFormat::Red || kind == ScanFrameFormat::Green || kind == ScanFrameFormat::Blue;
}

bool Fail(QString *error, const QString &text) {
  if (error) *error = text;
  return false;
}

}  // namespace

ScanImageBuilder::~ScanImageBuilder() { Release(); }

void ScanImageBuilder::JoinPopulate() {
  for (std::thread &t : populate_) t.join();
  populate_.clear();
}

void ScanImageBuilder::Release() {
  JoinPopulate();
  std::free(pixels_);
  pixels_ = nullptr;
}

qint64 ScanImageBuilder::FrameBytesExpected() const {
  if (format_.lines < 0) return -1;
  return qint64(format_.bytesPerLine) * format_.lines;
}

bool ScanImageBuilder::Grow(qint64 rows, QString *error) {
  if (qint64(width_) * rows > MaxPixels)
    return Fail(error, Texts::tr("Изображение %1 x %2 точек слишком велико.").arg(width_).arg(rows));
  const size_t bytes = size_t(stride_ * rows);
  if (!pixels_ && height_ > 0 && bytes >= kHugeAlign * 4) {
    // A page of known size in huge pages where the system gives them on
    // request: a fraction of the page faults of first touching it.
    void *p = std::aligned_alloc(kHugeAlign, (bytes + kHugeAlign - 1) / kHugeAlign * kHugeAlign);
    if (p) {
#ifdef MADV_HUGEPAGE
      madvise(p, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
      // The kernel clears the fresh pages on threads of their own meanwhile,
      // mostly before the lines reach them, instead of on the scan thread at
      // each first touch. It never changes a page already written. Clearing
      // a large page takes longer than a scanner's lines take to fill it, so
      // a few threads share it in whole huge pages, each from its own start.
      constexpr size_t threads = 4;
      const size_t hugePages = (bytes + kHugeAlign - 1) / kHugeAlign;
      const size_t parts = std::max<size_t>(1, std::min<size_t>(threads, hugePages / 4));
      const size_t per = (hugePages + parts - 1) / parts * kHugeAlign;
      for (size_t at = 0; at < bytes; at += per) {
        uint8_t *from = static_cast<uint8_t *>(p) + at;
        const size_t n = std::min(per, bytes - at);
        populate_.emplace_back([from, n] { madvise(from, n, MADV_POPULATE_WRITE); });
      }
#endif
      pixels_ = static_cast<uint8_t *>(p);
      rowsKnownCapacity_ = rows;
      return true;
    }
  }
  void *p = std::realloc(pixels_, bytes);
  if (!p)
    return Fail(error, Texts::tr("Не хватает памяти для изображения %1 x %2 точек.").arg(width_).arg(rows));
  pixels_ = static_cast<uint8_t *>(p);
  rowsKnownCapacity_ = rows;
  return true;
}

bool ScanImageBuilder::BeginFrame(const ScanFrameFormat &f, QString *error) {
  if (complete_ || inFrame_) return Fail(error, Texts::tr("Сканер передал лишний кадр."));
  if (f.lines == 0 || f.bytesPerLine <= 0 || f.pixelsPerLine <= 0 || f.lines < -1)
    return Fail(error, Texts::tr("Сканер сообщил о пустом изображении: строк %1, точек в строке %2, "
                                      "байт в строке %3.")
                           .arg(f.lines).arg(f.pixelsPerLine).arg(f.bytesPerLine));
  if (f.depth != 1 && f.depth != 8 && f.depth != 16)
    return Fail(error, Texts::tr("Сканер передаёт %1 бит на отсчёт; поддерживаются 1, 8 и 16.").arg(f.depth));
  if (f.kind < ScanFrameFormat::Gray || f.kind > ScanFrameFormat::Blue)
    return Fail(error, Texts::tr("Сканер передаёт кадр неизвестного вида (%1).").arg(f.kind));
  const qint64 samples = qint64(f.pixelsPerLine) * (f.kind == ScanFrameFormat::Rgb ? 3 : 1);
  const qint64 lineBytes = (samples * f.depth + 7) / 8;
  if (lineBytes > f.bytesPerLine)
    return Fail(error, Texts::tr("Сканер сообщил %1 байт в строке, а %2 точек по %3 бит требуют %4.")
                           .arg(f.bytesPerLine).arg(f.pixelsPerLine).arg(f.depth).arg(lineBytes));
  if (qint64(f.pixelsPerLine) * qMax(f.lines, 1) > MaxPixels)
    return Fail(error, Texts::tr("Изображение %1 x %2 точек слишком велико.").arg(f.pixelsPerLine).arg(f.lines));

  if (framesDone_ == 0) {
    width_ = f.pixelsPerLine;
    stride_ = (qint64(width_) * 3 + 3) & ~qint64(3);
    framesExpected_ = IsChannel(f.kind) ? 3 : 1;
    height_ = f.lines;
    if (!Grow(f.lines > 0 ? f.lines : 256, error)) return false;
  } else {
    // Only the separate colour frames of a three-pass scanner follow a first.
    if (!IsChannel(f.kind) || (channelsDone_ & (1 << (f.kind - ScanFrameFormat::Red))))
      return Fail(error, Texts::tr("Сканер передал кадры, из которых не складывается цветное изображение."));
    if (f.pixelsPerLine != width_ || (f.lines != -1 && f.lines != height_))
      return Fail(error, Texts::tr("Цветовые кадры сканера разного размера: %1 x %2 и %3 x %4.")
                             .arg(width_).arg(height_).arg(f.pixelsPerLine).arg(f.lines));
  }
  format_ = f;
  lineBytes_ = lineBytes;
  received_ = 0;
  row_ = 0;
  partial_.clear();
  inFrame_ = true;
  return true;
}

void ScanImageBuilder::ConvertLine(const uint8_t *s, int row) {
  uint8_t *d = pixels_ + row * stride_;
  const int w = width_;
  switch (format_.kind) {
  case ScanFrameFormat::Gray:
    if (format_.depth == 8) {
      for (int x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    } else if (format_.depth == 16) {
      for (int x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = High8(s + 2 * x);
    } else {
      // Line art: a set bit is black.
      for (int x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = Bit(s, x) ? 0 : 255;
    }
    break;
  case ScanFrameFormat::Rgb:
    if (format_.depth == 8) {
      std::memcpy(d, s, size_t(3) * w);
    } else if (format_.depth == 16) {
      for (qint64 i = 0; i < 3 * qint64(w); ++i) d[i] = High8(s + 2 * i);
    } else {
      // Colour samples of one bit: a set bit is the full colour.
      for (qint64 i = 0; i < 3 * qint64(w); ++i) d[i] = Bit(s, i) ? 255 : 0;
    }
    break;
  default: {
    uint8_t *c = d + (format_.kind - ScanFrameFormat::Red);
    if (format_.depth == 8) {
      for (int x = 0; x < w; ++x) c[3 * x] = s[x];
    } else if (format_.depth == 16) {
      for (int x = 0; x < w; ++x) c[3 * x] = High8(s + 2 * x);
    } else {
      for (int x = 0; x < w; ++x) c[3 * x] = Bit(s, x) ? 255 : 0;
    }
  }
  }
}

bool ScanImageBuilder::Feed(const uint8_t *data, qsizetype size, QString *error) {
  if (!inFrame_) return Fail(error, Texts::tr("Сканер передал данные вне кадра."));
  if (size <= 0) return true;
  const qint64 bpl = format_.bytesPerLine;
  const qint64 announced = FrameBytesExpected();
  if (announced >= 0 && size > announced - received_)
    return Fail(error, Texts::tr("Сканер передал больше данных, чем объявил (%1 байт).").arg(announced));
  // Rows the current frame may still fill: any number while the height of the
  // picture is unknown, up to the first frame's height otherwise.
  auto roomFor = [&](QString *err) {
    if (row_ < rowsKnownCapacity_) return true;
    if (height_ < 0 && framesDone_ == 0) return Grow(rowsKnownCapacity_ * 2, err);
    return Fail(err, Texts::tr("Сканер передал больше строк, чем в первом цветовом кадре."));
  };
  received_ += size;
  if (!partial_.isEmpty()) {
    const qsizetype take = qMin<qsizetype>(bpl - partial_.size(), size);
    partial_.append(reinterpret_cast<const char *>(data), take);
    data += take;
    size -= take;
    if (partial_.size() == bpl) {
      if (!roomFor(error)) return false;
      ConvertLine(reinterpret_cast<const uint8_t *>(partial_.constData()), row_++);
      partial_.clear();
    }
  }
  while (size >= bpl) {
    if (!roomFor(error)) return false;
    ConvertLine(data, row_++);
    data += bpl;
    size -= bpl;
  }
  if (size > 0) partial_.append(reinterpret_cast<const char *>(data), size);
  return true;
}

bool ScanImageBuilder::EndFrame(QString *error) {
  if (!inFrame_) return Fail(error, Texts::tr("Кадр сканера не начат."));
  inFrame_ = false;
  const qint64 announced = FrameBytesExpected();
  if (announced >= 0 && received_ < announced)
    return Fail(error, Texts::tr("Сканирование прервано: получено %1 байт из %2.").arg(received_).arg(announced));
  partial_.clear();  // an incomplete last line of a hand scan is dropped
  if (row_ == 0) return Fail(error, Texts::tr("Сканер не передал ни одной строки."));
  if (height_ < 0) {
    height_ = row_;
    Grow(height_, nullptr);  // gives back what the doubling left over; never fails when shrinking
  } else if (row_ != height_) {
    return Fail(error, Texts::tr("Цветовые кадры сканера разной высоты: %1 и %2 строк.").arg(height_).arg(row_));
  }
  ++framesDone_;
  if (IsChannel(format_.kind)) {
    channelsDone_ |= 1 << (format_.kind - ScanFrameFormat::Red);
    complete_ = channelsDone_ == 7;
  } else {
    complete_ = true;
  }
  return true;
}

QImage ScanImageBuilder::TakeImage() {
  if (!complete_ || !pixels_) return {};
  JoinPopulate();
  uint8_t *p = pixels_;
  pixels_ = nullptr;
  complete_ = false;
  framesDone_ = 0;
  channelsDone_ = 0;
  rowsKnownCapacity_ = 0;
  // The image takes over the buffer the lines were converted into.
  return QImage(p, width_, height_, stride_, QImage::Format_RGB888, [](void *q) { std::free(q); }, p);
}
