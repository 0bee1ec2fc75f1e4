#include "acquire/genicam/GenicamPixels.h"

#include <algorithm>
#include <vector>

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
        for (int x = 0; x < width; ++x) d[x] = 0xff000000u | s[x] * 0x010101u;
        break;
      case GenicamPixelFormat::Mono16:  // the high byte of each little-endian sample
        for (int x = 0; x < width; ++x) d[x] = 0xff000000u | s[2 * x + 1] * 0x010101u;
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

// One pixel of the mosaic from its neighbours at columns xl and xr (the
// mirror already applied at the edges).
template <bool RedRow, bool RedColumn>
inline uint32_t Demosaic(const uint8_t *up, const uint8_t *row, const uint8_t *down, int x, int xl, int xr) {
  const unsigned c = row[x];
  if constexpr (RedRow && RedColumn) {
    return Rgb(c, (row[xl] + row[xr] + up[x] + down[x] + 2u) / 4u, (up[xl] + up[xr] + down[xl] + down[xr] + 2u) / 4u);
  } else if constexpr (!RedRow && !RedColumn) {
    return Rgb((up[xl] + up[xr] + down[xl] + down[xr] + 2u) / 4u, (row[xl] + row[xr] + up[x] + down[x] + 2u) / 4u, c);
  } else if constexpr (RedRow) {  // green between reds in its row, blues above and below
    return Rgb((row[xl] + row[xr] + 1u) / 2u, c, (up[x] + down[x] + 1u) / 2u);
  } else {  // green between blues in its row, reds above and below
    return Rgb((up[x] + down[x] + 1u) / 2u, c, (row[xl] + row[xr] + 1u) / 2u);
  }
}

inline void DemosaicPixel(const uint8_t *up, const uint8_t *row, const uint8_t *down, uint32_t *out, int x, int xl,
                          int xr, bool redRow, bool redColumn) {
  if (redRow)
    out[x] = redColumn ? Demosaic<true, true>(up, row, down, x, xl, xr) : Demosaic<true, false>(up, row, down, x, xl, xr);
  else
    out[x] = redColumn ? Demosaic<false, true>(up, row, down, x, xl, xr)
                       : Demosaic<false, false>(up, row, down, x, xl, xr);
}

// Columns 1 ... up to the last but one, in pairs (odd, even); returns the
// first column left over.
template <bool RedRow, bool OddIsRed>
int DemosaicInterior(const uint8_t *up, const uint8_t *row, const uint8_t *down, uint32_t *out, int width) {
  int x = 1;
  for (; x + 2 < width; x += 2) {
    out[x] = Demosaic<RedRow, OddIsRed>(up, row, down, x, x - 1, x + 1);
    out[x + 1] = Demosaic<RedRow, !OddIsRed>(up, row, down, x + 1, x, x + 2);
  }
  return x;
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
    const bool redRow = (y & 1) == ry;
    const bool oddIsRed = rx == 1;
    // Edge columns through the mirror; the rest without a test per pixel.
    DemosaicPixel(up, row, down, out, 0, 1, 1, redRow, !oddIsRed);
    int x = 1;
    if (redRow) {
      if (oddIsRed)
        x = DemosaicInterior<true, true>(up, row, down, out, width);
      else
        x = DemosaicInterior<true, false>(up, row, down, out, width);
    } else {
      if (oddIsRed)
        x = DemosaicInterior<false, true>(up, row, down, out, width);
      else
        x = DemosaicInterior<false, false>(up, row, down, out, width);
    }
    for (; x < width; ++x) {
      const int xr = x == width - 1 ? width - 2 : x + 1;
      DemosaicPixel(up, row, down, out, x, x - 1, xr, redRow, ((x & 1) == 1) == oddIsRed);
    }
  }
}
