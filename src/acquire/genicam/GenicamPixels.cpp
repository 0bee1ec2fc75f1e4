#include "acquire/genicam/GenicamPixels.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors with AVX2 take 32 columns of the demosaic at a time; the choice
// is made when the program runs, so the build stays for any x86-64.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define IMM_DEMOSAIC_AVX2 1
#define IMM_AVX2 __attribute__((target("avx2")))
#endif

namespace {

bool IsBayer(GenicamPixelFormat f) {
  return f == GenicamPixelFormat::BayerGR8 || f == GenicamPixelFormat::BayerRG8 ||
         f == GenicamPixelFormat::BayerGB8 || f == GenicamPixelFormat::BayerBG8;
}

bool IsDeepMono(GenicamPixelFormat f) {
  return f == GenicamPixelFormat::Mono10 || f == GenicamPixelFormat::Mono10Packed ||
         f == GenicamPixelFormat::Mono12 || f == GenicamPixelFormat::Mono12Packed ||
         f == GenicamPixelFormat::Mono16;
}

// Unpacks one row of deep grey samples into 16-bit values of the camera's
// depth. Samples above the depth (stray high bits of an unpacked format) are
// brought down to its maximum.
void UnpackMonoRow(const uint8_t *src, int width, GenicamPixelFormat f, uint16_t *dst) {
  switch (f) {
    case GenicamPixelFormat::Mono10:
    case GenicamPixelFormat::Mono12:
    case GenicamPixelFormat::Mono16: {
      const uint16_t top = uint16_t((1u << GenicamSampleBits(f)) - 1u);
      for (int x = 0; x < width; ++x)
        dst[x] = std::min<uint16_t>(uint16_t(src[2 * x] | (src[2 * x + 1] << 8)), top);
      break;
    }
    case GenicamPixelFormat::Mono10Packed:
      // Byte 0 and 2: the high 8 bits of each pixel; byte 1: the low 2 bits
      // of the first pixel in bits 0-1, of the second in bits 4-5.
      for (int x = 0; x < width; x += 2) {
        const uint8_t *p = src + (x / 2) * 3;
        dst[x] = uint16_t((p[0] << 2) | (p[1] & 0x3));
        if (x + 1 < width) dst[x + 1] = uint16_t((p[2] << 2) | ((p[1] >> 4) & 0x3));
      }
      break;
    case GenicamPixelFormat::Mono12Packed:
      // As above with the low nibbles in byte 1.
      for (int x = 0; x < width; x += 2) {
        const uint8_t *p = src + (x / 2) * 3;
        dst[x] = uint16_t((p[0] << 4) | (p[1] & 0xf));
        if (x + 1 < width) dst[x + 1] = uint16_t((p[2] << 4) | (p[1] >> 4));
      }
      break;
    default:
      break;
  }
}

size_t RowBytes(GenicamPixelFormat f, int width) {
  switch (f) {
    case GenicamPixelFormat::Mono8:
    case GenicamPixelFormat::BayerGR8:
    case GenicamPixelFormat::BayerRG8:
    case GenicamPixelFormat::BayerGB8:
    case GenicamPixelFormat::BayerBG8:
      return size_t(width);
    case GenicamPixelFormat::Mono10:
    case GenicamPixelFormat::Mono12:
    case GenicamPixelFormat::Mono16:
      return size_t(width) * 2;
    case GenicamPixelFormat::Mono10Packed:
    case GenicamPixelFormat::Mono12Packed:
      return (size_t(width) + 1) / 2 * 3;
    case GenicamPixelFormat::RGB8:
    case GenicamPixelFormat::BGR8:
      return size_t(width) * 3;
  }
  return 0;
}

bool Fits(GenicamPixelFormat f, int width, int height, size_t size) {
  if (width <= 0 || height <= 0 || !IsGenicamFormatSupported(uint32_t(f))) return false;
  return size >= GenicamFrameBytes(f, width, height);
}

inline uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return 0xff000000u | (r << 16) | (g << 8) | b; }

#if defined(__SSE2__)
inline __m128i Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }

// Sixteen pixels from their red, green and blue bytes, as 0xffRRGGBB
// (blue first in memory).
inline void StorePixels(uint32_t *out, __m128i red, __m128i green, __m128i blue) {
  const __m128i opaque = _mm_set1_epi8(char(0xff));
  const __m128i bgLo = _mm_unpacklo_epi8(blue, green), bgHi = _mm_unpackhi_epi8(blue, green);
  const __m128i raLo = _mm_unpacklo_epi8(red, opaque), raHi = _mm_unpackhi_epi8(red, opaque);
  __m128i *o = reinterpret_cast<__m128i *>(out);
  _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLo, raLo));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLo, raLo));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHi, raHi));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHi, raHi));
}
#endif

// One row of 8-bit grey (Bytes 1) or of 16-bit little-endian grey shown by
// its high byte (Bytes 2), sixteen pixels at a time where the processor has
// the vector unit every x86-64 has.
template <int Bytes>
void GreyRow(const uint8_t *s, int width, uint32_t *d) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 16 <= width; x += 16) {
    __m128i v;
    if constexpr (Bytes == 1)
      v = Load(s + x);
    else
      v = _mm_packus_epi16(_mm_srli_epi16(Load(s + 2 * x), 8), _mm_srli_epi16(Load(s + 2 * x + 16), 8));
    StorePixels(d + x, v, v, v);
  }
#endif
  for (; x < width; ++x) {
    const unsigned v = s[Bytes * x + Bytes - 1];
    d[x] = Rgb(v, v, v);
  }
}

}  // namespace

bool IsGenicamFormatSupported(uint32_t code) {
  switch (GenicamPixelFormat(code)) {
    case GenicamPixelFormat::Mono8:
    case GenicamPixelFormat::Mono10:
    case GenicamPixelFormat::Mono10Packed:
    case GenicamPixelFormat::Mono12:
    case GenicamPixelFormat::Mono12Packed:
    case GenicamPixelFormat::Mono16:
    case GenicamPixelFormat::BayerGR8:
    case GenicamPixelFormat::BayerRG8:
    case GenicamPixelFormat::BayerGB8:
    case GenicamPixelFormat::BayerBG8:
    case GenicamPixelFormat::RGB8:
    case GenicamPixelFormat::BGR8:
      return true;
  }
  return false;
}

int GenicamSampleBits(GenicamPixelFormat f) {
  switch (f) {
    case GenicamPixelFormat::Mono10:
    case GenicamPixelFormat::Mono10Packed:
      return 10;
    case GenicamPixelFormat::Mono12:
    case GenicamPixelFormat::Mono12Packed:
      return 12;
    case GenicamPixelFormat::Mono16:
      return 16;
    default:
      return IsGenicamFormatSupported(uint32_t(f)) ? 8 : 0;
  }
}

size_t GenicamFrameBytes(GenicamPixelFormat f, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return RowBytes(f, width) * size_t(height);
}

const char *GenicamFormatName(GenicamPixelFormat f) {
  switch (f) {
    case GenicamPixelFormat::Mono8: return "Mono8";
    case GenicamPixelFormat::Mono10: return "Mono10";
    case GenicamPixelFormat::Mono10Packed: return "Mono10Packed";
    case GenicamPixelFormat::Mono12: return "Mono12";
    case GenicamPixelFormat::Mono12Packed: return "Mono12Packed";
    case GenicamPixelFormat::Mono16: return "Mono16";
    case GenicamPixelFormat::BayerGR8: return "BayerGR8";
    case GenicamPixelFormat::BayerRG8: return "BayerRG8";
    case GenicamPixelFormat::BayerGB8: return "BayerGB8";
    case GenicamPixelFormat::BayerBG8: return "BayerBG8";
    case GenicamPixelFormat::RGB8: return "RGB8";
    case GenicamPixelFormat::BGR8: return "BGR8";
  }
  return "";
}

QImage GenicamToGray16(const uint8_t *data, size_t size, int width, int height, GenicamPixelFormat f) {
  QImage out;
  GenicamToGray16(data, size, width, height, f, out);
  return out;
}

bool GenicamToGray16(const uint8_t *data, size_t size, int width, int height, GenicamPixelFormat f,
                     QImage &out) {
  if (!IsDeepMono(f) || !Fits(f, width, height, size)) return false;
  const bool reuse = out.size() == QSize(width, height) && out.format() == QImage::Format_Grayscale16 && out.isDetached();
  QImage fresh;
  if (!reuse) {
    fresh = QImage(width, height, QImage::Format_Grayscale16);
    if (fresh.isNull()) return false;
  }
  QImage &dst = reuse ? out : fresh;
  const size_t stride = RowBytes(f, width);
  for (int y = 0; y < height; ++y)
    UnpackMonoRow(data + stride * size_t(y), width, f, reinterpret_cast<uint16_t *>(dst.scanLine(y)));
  if (!reuse) out = std::move(fresh);
  return true;
}

bool GenicamToRgb32(const uint8_t *data, size_t size, int width, int height, GenicamPixelFormat f,
                    QImage &out) {
  if (!Fits(f, width, height, size)) return false;
  if (out.size() != QSize(width, height) || out.format() != QImage::Format_RGB32 || !out.isDetached())
    out = QImage(width, height, QImage::Format_RGB32);
  if (out.isNull()) return false;
  const size_t stride = RowBytes(f, width);
  if (IsBayer(f)) {
    DemosaicBilinear(data, stride, width, height, f, out.bits(), size_t(out.bytesPerLine()));
    return true;
  }
  std::vector<uint16_t> deep(IsDeepMono(f) ? size_t(width) : 0);
  const int shift = GenicamSampleBits(f) - 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t *s = data + stride * size_t(y);
    uint32_t *d = reinterpret_cast<uint32_t *>(out.scanLine(y));
    switch (f) {
      case GenicamPixelFormat::Mono8:
        GreyRow<1>(s, width, d);
        break;
      case GenicamPixelFormat::Mono16:  // the high byte of each little-endian sample
        GreyRow<2>(s, width, d);
        break;
      case GenicamPixelFormat::RGB8:
        for (int x = 0; x < width; ++x) d[x] = Rgb(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
        break;
      case GenicamPixelFormat::BGR8:
        for (int x = 0; x < width; ++x) d[x] = Rgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
        break;
      default:
        UnpackMonoRow(s, width, f, deep.data());
        for (int x = 0; x < width; ++x) {
          const unsigned v = unsigned(deep[size_t(x)]) >> shift;
          d[x] = Rgb(v, v, v);
        }
        break;
    }
  }
  return true;
}

namespace {

// The rounded means of two samples, (a + b + 1) / 2, and of four,
// (a + b + c + d + 2) / 4, in 8 bits: the second is the mean of the pairs'
// means, less one where the pairs' means differ in parity and one of them
// was rounded up (then the nested rounding overshoots by one).
inline uint8_t Mean2(unsigned a, unsigned b) { return uint8_t((a + b + 1u) >> 1); }
inline uint8_t Mean4(unsigned a, unsigned b, unsigned c, unsigned d) {
  const unsigned s = Mean2(a, b), t = Mean2(c, d);
  return uint8_t(Mean2(s, t) - ((s ^ t) & ((a ^ b) | (c ^ d)) & 1u));
}

#if defined(__SSE2__)
inline __m128i Mean4(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i s = _mm_avg_epu8(a, b), t = _mm_avg_epu8(c, d);
  const __m128i over = _mm_and_si128(_mm_xor_si128(s, t), _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d)));
  return _mm_sub_epi8(_mm_avg_epu8(s, t), _mm_and_si128(over, _mm_set1_epi8(1)));
}
inline __m128i Pick(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
#endif

// One pixel of the mosaic at column x, with the rows above and below and
// its left and right columns xl and xr given by the caller (mirrored at the
// edges). A row holds green and one colour of its own, red (RedRow) or blue,
// in the columns of parity `own`. On an own column: that colour as it
// stands, green the mean of the four neighbours across, the third colour the
// mean of the four diagonal ones. On a green column: its own row's colour
// from left and right, the third colour from above and below.
template <bool RedRow>
inline uint32_t MosaicPixel(const uint8_t *up, const uint8_t *row, const uint8_t *down, int x, int xl, int xr,
                            int own) {
  const unsigned c = row[x];
  unsigned mine, green, other;
  if ((x & 1) == own) {
    mine = c;
    green = Mean4(row[xl], row[xr], up[x], down[x]);
    other = Mean4(up[xl], up[xr], down[xl], down[xr]);
  } else {
    mine = Mean2(row[xl], row[xr]);
    green = c;
    other = Mean2(up[x], down[x]);
  }
  return RedRow ? Rgb(mine, green, other) : Rgb(other, green, mine);
}

#if defined(IMM_DEMOSAIC_AVX2)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

IMM_AVX2 inline __m256i Load32(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
IMM_AVX2 inline __m256i Mean4(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i s = _mm256_avg_epu8(a, b), t = _mm256_avg_epu8(c, d);
  const __m256i over =
      _mm256_and_si256(_mm256_xor_si256(s, t), _mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)));
  return _mm256_sub_epi8(_mm256_avg_epu8(s, t), _mm256_and_si256(over, _mm256_set1_epi8(1)));
}
IMM_AVX2 inline __m256i Pick(__m256i mask, __m256i yes, __m256i no) { return _mm256_blendv_epi8(no, yes, mask); }
IMM_AVX2 inline void StorePixels(uint32_t *out, __m256i red, __m256i green, __m256i blue) {
  const __m256i opaque = _mm256_set1_epi8(char(0xff));
  const __m256i bgLo = _mm256_unpacklo_epi8(blue, green), bgHi = _mm256_unpackhi_epi8(blue, green);
  const __m256i raLo = _mm256_unpacklo_epi8(red, opaque), raHi = _mm256_unpackhi_epi8(red, opaque);
  // The unpacks stay within each 128-bit half: the low ones hold pixels
  // 0-7 and 16-23, the high ones 8-15 and 24-31.
  const __m256i p0 = _mm256_unpacklo_epi16(bgLo, raLo), p1 = _mm256_unpackhi_epi16(bgLo, raLo);
  const __m256i p2 = _mm256_unpacklo_epi16(bgHi, raHi), p3 = _mm256_unpackhi_epi16(bgHi, raHi);
  __m256i *o = reinterpret_cast<__m256i *>(out);
  _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// The blocks of MosaicRow below, 32 columns wide; returns the first column
// left over.
template <bool RedRow>
IMM_AVX2 int MosaicBlocksAvx2(const uint8_t *up, const uint8_t *row, const uint8_t *down, int width, int own,
                              uint32_t *out) {
  const __m256i ownBytes = own == 1 ? _mm256_set1_epi16(0x00ff) : _mm256_set1_epi16(short(0xff00));
  int x = 1;
  for (; x + 33 <= width; x += 32) {
    const __m256i c = Load32(row + x), l = Load32(row + x - 1), r = Load32(row + x + 1);
    const __m256i u = Load32(up + x), d = Load32(down + x);
    const __m256i mine = Pick(ownBytes, c, _mm256_avg_epu8(l, r));
    const __m256i green = Pick(ownBytes, Mean4(l, r, u, d), c);
    const __m256i other = Pick(
        ownBytes, Mean4(Load32(up + x - 1), Load32(up + x + 1), Load32(down + x - 1), Load32(down + x + 1)),
        _mm256_avg_epu8(u, d));
    if constexpr (RedRow)
      StorePixels(out + x, mine, green, other);
    else
      StorePixels(out + x, other, green, mine);
  }
  return x;
}
#endif

// A row whose columns 0 and width - 1 mirror about the edge; width >= 2.
template <bool RedRow>
void MosaicRow(const uint8_t *up, const uint8_t *row, const uint8_t *down, int width, int own, uint32_t *out) {
  out[0] = MosaicPixel<RedRow>(up, row, down, 0, 1, 1, own);
  int x = 1;
#if defined(IMM_DEMOSAIC_AVX2)
  if (HasAvx2()) x = MosaicBlocksAvx2<RedRow>(up, row, down, width, own, out);
#endif
#if defined(__SSE2__)
  // Sixteen columns at a time; x stays odd, so the own columns are the same
  // bytes of every block.
  const __m128i ownBytes = own == 1 ? _mm_set1_epi16(0x00ff) : _mm_set1_epi16(short(0xff00));
  for (; x + 17 <= width; x += 16) {
    const __m128i c = Load(row + x), l = Load(row + x - 1), r = Load(row + x + 1);
    const __m128i u = Load(up + x), d = Load(down + x);
    const __m128i mine = Pick(ownBytes, c, _mm_avg_epu8(l, r));
    const __m128i green = Pick(ownBytes, Mean4(l, r, u, d), c);
    const __m128i other = Pick(
        ownBytes, Mean4(Load(up + x - 1), Load(up + x + 1), Load(down + x - 1), Load(down + x + 1)),
        _mm_avg_epu8(u, d));
    if constexpr (RedRow)
      StorePixels(out + x, mine, green, other);
    else
      StorePixels(out + x, other, green, mine);
  }
#endif
  for (; x < width - 1; ++x) out[x] = MosaicPixel<RedRow>(up, row, down, x, x - 1, x + 1, own);
  out[width - 1] = MosaicPixel<RedRow>(up, row, down, width - 1, width - 2, width - 2, own);
}

}  // namespace

void DemosaicBilinear(const uint8_t *src, size_t srcStride, int width, int height, GenicamPixelFormat pattern,
                      uint8_t *dst, size_t dstStride) {
  if (width < 2 || height < 2) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t v = src[srcStride * size_t(y) + size_t(x)];
        reinterpret_cast<uint32_t *>(dst + dstStride * size_t(y))[x] = Rgb(v, v, v);
      }
    return;
  }
  // Where red sits in the 2 x 2 cell; blue is on the other diagonal.
  int rx = 0, ry = 0;
  switch (pattern) {
    case GenicamPixelFormat::BayerRG8: rx = 0; ry = 0; break;
    case GenicamPixelFormat::BayerGR8: rx = 1; ry = 0; break;
    case GenicamPixelFormat::BayerGB8: rx = 0; ry = 1; break;
    case GenicamPixelFormat::BayerBG8: rx = 1; ry = 1; break;
    default: break;
  }
  for (int y = 0; y < height; ++y) {
    const int yu = y == 0 ? 1 : y - 1;
    const int yd = y == height - 1 ? height - 2 : y + 1;
    const uint8_t *up = src + srcStride * size_t(yu);
    const uint8_t *row = src + srcStride * size_t(y);
    const uint8_t *down = src + srcStride * size_t(yd);
    uint32_t *out = reinterpret_cast<uint32_t *>(dst + dstStride * size_t(y));
    if ((y & 1) == ry)
      MosaicRow<true>(up, row, down, width, rx, out);
    else
      MosaicRow<false>(up, row, down, width, 1 - rx, out);
  }
}
