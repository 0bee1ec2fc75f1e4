/*
 * Checks a captured frame and turns it into a QImage by one of three paths, chosen in the
 * FrameConverter constructor from the pixel format. YUYV goes through fixed-point matrix code, in
 * SSE2 where the build has it, with the scalar version finishing what the blocks of eight leave
 * over. JPEG uses a TurboJPEG handle that is replaced after a failed decode, and the other listed
 * formats go to libv4lconvert. Convert tests a frame as far as its path allows before decoding,
 * and reuses the caller's picture when nobody else shares it.
 */
#include "acquire/video/FrameConvert.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <turbojpeg.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The encoding is settled first because the default quantization is derived from it and from the
// colour space. For example, V4L2_COLORSPACE_JPEG with both fields at default gives BT.601 and
// full range. An encoding other than 709 is reported as not bt709 and so gets the BT.601 matrix.
YuvDescription DescribeYuv(const v4l2_pix_format &fmt) {
  uint32_t enc = fmt.ycbcr_enc;
  if (enc == V4L2_YCBCR_ENC_DEFAULT)
    enc = V4L2_MAP_YCBCR_ENC_DEFAULT(fmt.colorspace);
  uint32_t quant = fmt.quantization;
  if (quant == V4L2_QUANTIZATION_DEFAULT)
    quant = V4L2_MAP_QUANTIZATION_DEFAULT(false, fmt.colorspace, enc);
  return {enc == V4L2_YCBCR_ENC_709, quant == V4L2_QUANTIZATION_FULL_RANGE};
}

namespace {

// Fixed-point tables of the YCbCr to RGB matrix, 16 fraction bits.
struct YuvTables {
  // Indexed by the raw sample byte. Only y carries the rounding half, since each channel adds y
  // exactly once; in the chroma tables it would be counted again.
  std::array<int32_t, 256> y, rCr, gCb, gCr, bCb;
};

// The matrix follows from kr and kb alone. In limited range luma 16 to 235 is stretched to 0 to
// 255: for i = 235 the entry is 219 * 255 / 219 = 255 in fixed point plus the half, which Clamp8
// brings back to 255.
YuvTables MakeTables(YuvDescription d) {
  const double kr = d.bt709 ? 0.2126 : 0.299, kb = d.bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double ys = d.fullRange ? 1.0 : 255.0 / 219.0, yo = d.fullRange ? 0 : 16;
  const double cs = d.fullRange ? 1.0 : 255.0 / 224.0;
  YuvTables t;
  const double one = 65536.0;
  for (int i = 0; i < 256; ++i) {
    const double c = (i - 128) * cs;
    t.y[i] = int32_t(std::lround(((i - yo) * ys) * one)) + (1 << 15);  // + 0.5 for rounding
    t.rCr[i] = int32_t(std::lround(2 * (1 - kr) * c * one));
    t.bCb[i] = int32_t(std::lround(2 * (1 - kb) * c * one));
    t.gCb[i] = int32_t(std::lround(-2 * (1 - kb) * kb / kg * c * one));
    t.gCr[i] = int32_t(std::lround(-2 * (1 - kr) * kr / kg * c * one));
  }
  return t;
}

const YuvTables &Tables(YuvDescription d) {
  // Built once on first use; C++ guards the initialisation of a local static against concurrent
  // callers. The order must match the index below: BT.709 counts 2 and full range 1, so BT.601
  // full range is entry 1.
  static const std::array<YuvTables, 4> all{MakeTables({false, false}), MakeTables({false, true}),
                                            MakeTables({true, false}), MakeTables({true, true})};
  return all[(d.bt709 ? 2 : 0) + (d.fullRange ? 1 : 0)];
}

// Takes a sum with 16 fraction bits, not a plain level. The matrix can leave the range at both
// ends, so a negative sum becomes 0 and one above 255 becomes 255.
inline uint32_t Clamp8(int32_t v) {
  v >>= 16;
  return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

namespace {

// firstPair lets the SSE2 code hand over the right edge: it counts pairs of pixels, each four
// source bytes. With firstPair 4 each row starts at pixel 8 and source byte 16.
void ConvertYuyvRowsScalar(const uint8_t *src, size_t srcStride, int width, int height, YuvDescription yuv,
                           uint8_t *dst, size_t dstStride, int firstPair) {
  const YuvTables &t = Tables(yuv);
  for (int row = 0; row < height; ++row) {
    const uint8_t *s = src + size_t(row) * srcStride;
    uint32_t *d = reinterpret_cast<uint32_t *>(dst + size_t(row) * dstStride);
    s += 4 * size_t(firstPair);
    for (int x = 2 * firstPair; x + 1 < width; x += 2, s += 4) {
      const int32_t r = t.rCr[s[3]], g = t.gCb[s[1]] + t.gCr[s[3]], b = t.bCb[s[1]];
      const int32_t y0 = t.y[s[0]], y1 = t.y[s[2]];
      d[x] = 0xff000000u | Clamp8(y0 + r) << 16 | Clamp8(y0 + g) << 8 | Clamp8(y0 + b);
      d[x + 1] = 0xff000000u | Clamp8(y1 + r) << 16 | Clamp8(y1 + g) << 8 | Clamp8(y1 + b);
    }
    if (width & 1) {  // an odd width keeps the last pixel's own luma
      const int32_t y0 = t.y[s[0]];
      d[width - 1] = 0xff000000u | Clamp8(y0 + t.rCr[s[3]]) << 16 |
                     Clamp8(y0 + t.gCb[s[1]] + t.gCr[s[3]]) << 8 | Clamp8(y0 + t.bCb[s[1]]);
    }
  }
}

#if defined(__SSE2__)
// Eight pixels at a time in 16-bit lanes: each term in eighths of a level
// (mulhi of the value times 64 by the coefficient times 8192).
void ConvertYuyvRowsSse2(const uint8_t *src, size_t srcStride, int width, int height, YuvDescription d,
                         uint8_t *dst, size_t dstStride) {
  const double kr = d.bt709 ? 0.2126 : 0.299, kb = d.bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double ys = d.fullRange ? 1.0 : 255.0 / 219.0, cs = d.fullRange ? 1.0 : 255.0 / 224.0;
  // 8192 is the largest power of two that keeps every coefficient inside a signed 16-bit lane. The
  // biggest, blue from U in limited-range BT.709, is about 2.112 and becomes 17305; twice the
  // scale would overflow.
  auto coef = [](double c) { return _mm_set1_epi16(int16_t(std::lround(c * 8192.0))); };
  const __m128i cy = coef(ys), crv = coef(2 * (1 - kr) * cs), cbu = coef(2 * (1 - kb) * cs);
  const __m128i cgu = coef(2 * (1 - kb) * kb / kg * cs), cgv = coef(2 * (1 - kr) * kr / kg * cs);
  const __m128i yoff = _mm_set1_epi16(d.fullRange ? 0 : 16), c128 = _mm_set1_epi16(128);
  const __m128i lowBytes = _mm_set1_epi16(0x00ff), round = _mm_set1_epi16(4), opaque = _mm_set1_epi8(char(0xff));
  const int blocks = width / 8;
  for (int row = 0; row < height; ++row) {
    const uint8_t *s = src + size_t(row) * srcStride;
    uint8_t *o = dst + size_t(row) * dstStride;
    for (int i = 0; i < blocks; ++i, s += 16, o += 32) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
      const __m128i y = _mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(in, lowBytes), yoff), 6);
      const __m128i uv = _mm_slli_epi16(_mm_sub_epi16(_mm_srli_epi16(in, 8), c128), 6);
      // Repeats each U over the two lanes of its pair, so U0 V0 U1 V1 becomes U0 U0 U1 U1; the
      // next line does the same with V.
      const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
      const __m128i v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
      // The 4 is half of the eight steps per level, added once here because yy enters all three
      // channels. Limited-range luma 235 gives 14016 * 9539 >> 16 = 2040, and (2040 + 4) >> 3 =
      // 255.
      const __m128i yy = _mm_add_epi16(_mm_mulhi_epi16(y, cy), round);
      const __m128i r = _mm_srai_epi16(_mm_add_epi16(yy, _mm_mulhi_epi16(v, crv)), 3);
      const __m128i g = _mm_srai_epi16(
          _mm_sub_epi16(_mm_sub_epi16(yy, _mm_mulhi_epi16(u, cgu)), _mm_mulhi_epi16(v, cgv)), 3);
      const __m128i b = _mm_srai_epi16(_mm_add_epi16(yy, _mm_mulhi_epi16(u, cbu)), 3);
      const __m128i b8 = _mm_packus_epi16(b, b), g8 = _mm_packus_epi16(g, g), r8 = _mm_packus_epi16(r, r);
      // Interleaving first bytes and then byte pairs yields B, G, R, 0xff in memory, which is
      // 0xffRRGGBB as a little-endian word.
      const __m128i bg = _mm_unpacklo_epi8(b8, g8), ra = _mm_unpacklo_epi8(r8, opaque);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi16(bg, ra));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16), _mm_unpackhi_epi16(bg, ra));
    }
  }
  if (blocks * 8 < width)
    ConvertYuyvRowsScalar(src, srcStride, width, height, d, dst, dstStride, blocks * 4);
}
#endif

}  // namespace

void ConvertYuyvToRgb32(const uint8_t *src, size_t srcStride, int width, int height, YuvDescription yuv,
                        uint8_t *dst, size_t dstStride) {
#if defined(__SSE2__)
  ConvertYuyvRowsSse2(src, srcStride, width, height, yuv, dst, dstStride);
#else
  ConvertYuyvRowsScalar(src, srcStride, width, height, yuv, dst, dstStride, 0);
#endif
}

bool JpegIsWhole(const uint8_t *data, size_t size) {
  if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
    return false;
  // Stopping at two bytes keeps the reads below inside the data. FF D8 00 00 is cut to FF D8,
  // which is no end marker, and is refused.
  while (size > 2 && data[size - 1] == 0)
    --size;
  return data[size - 2] == 0xff && data[size - 1] == 0xd9;
}

bool IsOwnFormat(uint32_t f) {
  return f == V4L2_PIX_FMT_YUYV || f == V4L2_PIX_FMT_MJPEG || f == V4L2_PIX_FMT_JPEG;
}

bool IsLibV4lFormat(uint32_t f) {
  static const uint32_t known[] = {
      V4L2_PIX_FMT_RGB24,   V4L2_PIX_FMT_BGR24,   V4L2_PIX_FMT_YUV420,  V4L2_PIX_FMT_YVU420,
      V4L2_PIX_FMT_RGB565,  V4L2_PIX_FMT_BGR32,   V4L2_PIX_FMT_RGB32,   V4L2_PIX_FMT_XBGR32,
      V4L2_PIX_FMT_XRGB32,  V4L2_PIX_FMT_ABGR32,  V4L2_PIX_FMT_ARGB32,  V4L2_PIX_FMT_YVYU,
      V4L2_PIX_FMT_UYVY,    V4L2_PIX_FMT_NV16,    V4L2_PIX_FMT_NV61,    V4L2_PIX_FMT_NV12,
      V4L2_PIX_FMT_M420,    V4L2_PIX_FMT_SPCA501, V4L2_PIX_FMT_SPCA505, V4L2_PIX_FMT_SPCA508,
      V4L2_PIX_FMT_CPIA1,   V4L2_PIX_FMT_PJPG,    V4L2_PIX_FMT_JPGL,    V4L2_PIX_FMT_SBGGR8,
      V4L2_PIX_FMT_SGBRG8,  V4L2_PIX_FMT_SGRBG8,  V4L2_PIX_FMT_SRGGB8,  V4L2_PIX_FMT_STV0680,
      V4L2_PIX_FMT_SBGGR10, V4L2_PIX_FMT_SGBRG10, V4L2_PIX_FMT_SGRBG10, V4L2_PIX_FMT_SRGGB10,
      V4L2_PIX_FMT_SBGGR16, V4L2_PIX_FMT_SGBRG16, V4L2_PIX_FMT_SGRBG16, V4L2_PIX_FMT_SRGGB16,
      V4L2_PIX_FMT_SPCA561, V4L2_PIX_FMT_SN9C10X, V4L2_PIX_FMT_SN9C2028, V4L2_PIX_FMT_PAC207,
      V4L2_PIX_FMT_MR97310A, V4L2_PIX_FMT_SQ905C, V4L2_PIX_FMT_SE401,  V4L2_PIX_FMT_GREY,
      V4L2_PIX_FMT_Y16,     V4L2_PIX_FMT_HSV24,   V4L2_PIX_FMT_HSV32,
  };
  return std::find(std::begin(known), std::end(known), f) != std::end(known);
}

// For YUYV the line length is at least width * 2, so a driver reporting 0 bytes per line still
// gets a real minimum: 640 x 480 needs 1280 * 480 = 614400 bytes. Other formats rely on the
// driver's sizeimage.
size_t MinimumFrameBytes(const v4l2_pix_format &fmt) {
  if (fmt.pixelformat == V4L2_PIX_FMT_YUYV)
    return size_t(std::max<uint32_t>(fmt.bytesperline, fmt.width * 2)) * fmt.height;
  return fmt.sizeimage;
}

void DisableLibV4lProcessing() {
  // libv4lconvert reads these when it is created: no software controls, and
  // no flags from its device list. Set only when not yet so, since changing
  // the environment races with readers on other threads.
  for (const char *name : {"LIBV4LCONTROL_CONTROLS", "LIBV4LCONTROL_FLAGS"}) {
    const char *now = std::getenv(name);
    if (!now || std::strcmp(now, "0") != 0)
      ::setenv(name, "0", 1);
  }
}

// ----------------------------------------------------------------- libv4lconvert

namespace {

// priv is the address given to v4lconvert_create_with_dev_ops, so it must point to a V4l2Calls
// that outlives the converter data.
int ForwardIoctl(void *priv, int fd, unsigned long request, void *arg) {
  return V4l2Ioctl(*static_cast<const V4l2Calls *>(priv), fd, request, arg);
}
ssize_t NoRead(void *, int, void *, size_t) {
  errno = EINVAL;
  return -1;
}
ssize_t NoWrite(void *, int, const void *, size_t) {
  errno = EINVAL;
  return -1;
}
void NoClose(void *) {}

const libv4l_dev_ops kForwardOps = {nullptr, NoClose, ForwardIoctl, NoRead, NoWrite, nullptr, nullptr,
                                    nullptr, nullptr, nullptr,      nullptr, nullptr};

}  // namespace

// Keeps the call table beside the converter data, because the library holds a pointer to it;
// living on the heap, that address stays the same. The destructor body runs before the members go,
// so calls is still there during v4lconvert_destroy.
struct FrameConverter::LibV4l {
  V4l2Calls calls;
  v4lconvert_data *data = nullptr;
  std::vector<uint8_t> packed;
  ~LibV4l() {
    if (data)
      v4lconvert_destroy(data);
  }
};

// valid_ stays false for a zero size, an unknown format or a handle that could not be made. Later
// code tells the paths apart by which of tj_ and v4l_ is set.
FrameConverter::FrameConverter(const V4l2Calls &calls, int fd, const v4l2_pix_format &fmt, bool compressed)
    : fmt_(fmt), compressed_(compressed), yuv_(DescribeYuv(fmt)) {
  if (fmt.width == 0 || fmt.height == 0)
    return;
  if (fmt.pixelformat == V4L2_PIX_FMT_YUYV) {
    valid_ = true;
  } else if (fmt.pixelformat == V4L2_PIX_FMT_MJPEG || fmt.pixelformat == V4L2_PIX_FMT_JPEG) {
    tj_ = tjInitDecompress();
    valid_ = tj_ != nullptr;
  } else if (IsLibV4lFormat(fmt.pixelformat)) {
    v4l_ = std::make_unique<LibV4l>();
    v4l_->calls = calls;
    v4l_->data = v4lconvert_create_with_dev_ops(fd, &v4l_->calls, &kForwardOps);
    valid_ = v4l_->data != nullptr;
  }
}

FrameConverter::~FrameConverter() {
  if (tj_)
    tjDestroy(tj_);
}

QImage::Format FrameConverter::pictureFormat() const {
  return v4l_ ? QImage::Format_RGB888 : QImage::Format_RGB32;
}

namespace {

bool Fail(QString *why, const QString &text) {
  if (why)
    *why = text;
  return false;
}

// `out` as a picture of the size and format we write into, without a copy
// when it is ours alone.
void Prepare(QImage &out, int w, int h, QImage::Format f) {
  // A shared image is replaced rather than written, because bits() would first copy the old pixels
  // only for them to be overwritten.
  if (out.width() != w || out.height() != h || out.format() != f || !out.isDetached())
    out = QImage(w, h, f);
}

}  // namespace

bool FrameConverter::Convert(const uint8_t *data, size_t bytesused, QImage &out, QString *why) {
  if (!valid_)
    return Fail(why, QStringLiteral("no converter for the format"));
  const int w = int(fmt_.width), h = int(fmt_.height);
  if (bytesused == 0)
    return Fail(why, QStringLiteral("empty frame"));
  if (fmt_.pixelformat == V4L2_PIX_FMT_YUYV) {
    const size_t stride = std::max<size_t>(fmt_.bytesperline, size_t(w) * 2);
    if (bytesused < stride * size_t(h))
      return Fail(why, QStringLiteral("short frame"));
    Prepare(out, w, h, QImage::Format_RGB32);
    ConvertYuyvToRgb32(data, stride, w, h, yuv_, out.bits(), size_t(out.bytesPerLine()));
    return true;
  }
  if (tj_) {
    if (!JpegIsWhole(data, bytesused))
      return Fail(why, QStringLiteral("JPEG without its end"));
    // After a frame it could not take, a TurboJPEG handle refuses every
    // later one: each failure costs its frame and the handle, never more.
    const auto failJpeg = [&](const QString &text) {
      // The message is already a QString of our own here, so the handle it came from may be
      // destroyed.
      tjDestroy(tj_);
      tj_ = tjInitDecompress();
      valid_ = tj_ != nullptr;
      return Fail(why, text);
    };
    int jw = 0, jh = 0, sub = 0, cs = 0;
    if (tjDecompressHeader3(tj_, data, static_cast<unsigned long>(bytesused), &jw, &jh, &sub, &cs) != 0)
      return failJpeg(QString::fromUtf8(tjGetErrorStr2(tj_)));
    if (jw != w || jh != h)
      return Fail(why, QStringLiteral("JPEG of another size"));
    Prepare(out, w, h, QImage::Format_RGB32);
    if (tjDecompress2(tj_, data, static_cast<unsigned long>(bytesused), out.bits(), w, int(out.bytesPerLine()),
                      h, TJPF_BGRX, TJFLAG_FASTUPSAMPLE | TJFLAG_FASTDCT) != 0) {
      // Extraneous bytes between markers are common with webcams and harm
      // nothing; any other warning means damaged picture data.
      const QString text = QString::fromUtf8(tjGetErrorStr2(tj_));
      if (tjGetErrorCode(tj_) == TJERR_FATAL || !text.contains(QLatin1String("extraneous bytes")))
        return failJpeg(text);
    }
    return true;
  }
  // libv4lconvert.
  if (!compressed_ && fmt_.sizeimage > 0 && bytesused < MinimumFrameBytes(fmt_))
    return Fail(why, QStringLiteral("short frame"));
  v4l2_format src{};
  src.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  src.fmt.pix = fmt_;
  v4l2_format dst = src;
  dst.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  dst.fmt.pix.bytesperline = uint32_t(w) * 3;
  dst.fmt.pix.sizeimage = uint32_t(w) * 3 * uint32_t(h);
  Prepare(out, w, h, QImage::Format_RGB888);
  const size_t packedLine = size_t(w) * 3;
  // QImage pads lines to four bytes. At width 640 a line is 1920 bytes and the library writes
  // straight into the picture; at 642 it is 1926 against 1928, so the frame goes through the
  // packed buffer line by line.
  const bool direct = size_t(out.bytesPerLine()) == packedLine;
  uint8_t *target = out.bits();
  if (!direct) {
    v4l_->packed.resize(packedLine * size_t(h));
    target = v4l_->packed.data();
  }
  const int r = v4lconvert_convert(v4l_->data, &src, &dst, const_cast<uint8_t *>(data), int(bytesused), target,
                                   int(packedLine * size_t(h)));
  if (r < 0)
    return Fail(why, QString::fromUtf8(v4lconvert_get_error_message(v4l_->data)));
  if (!direct)
    for (int y = 0; y < h; ++y)
      std::memcpy(out.scanLine(y), target + size_t(y) * packedLine, packedLine);
  return true;
}
