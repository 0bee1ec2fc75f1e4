#pragma once
// Turning the frames of a GenICam camera into pictures: plain functions over
// the frame's bytes, with no camera library behind them, so every format is
// tested by its bytes alone. The codes are those of the Pixel Format Naming
// Convention that GigE Vision and USB3 Vision cameras report.

#include <QImage>

#include <cstddef>
#include <cstdint>

enum class GenicamPixelFormat : uint32_t {
  Mono8 = 0x01080001u,
  Mono10 = 0x01100003u,        // 10 bits in the low end of 16, little-endian
  Mono10Packed = 0x010c0004u,  // two pixels in three bytes (GigE Vision layout)
  Mono12 = 0x01100005u,
  Mono12Packed = 0x010c0006u,
  Mono16 = 0x01100007u,
  BayerGR8 = 0x01080008u,
  BayerRG8 = 0x01080009u,
  BayerGB8 = 0x0108000au,
  BayerBG8 = 0x0108000bu,
  RGB8 = 0x02180014u,
  BGR8 = 0x02180015u,
};

// Whether frames of this code can be turned into pictures here.
bool IsGenicamFormatSupported(uint32_t code);
// The significant bits of one sample: 8, 10, 12 or 16; 0 for an unknown code.
int GenicamSampleBits(GenicamPixelFormat format);
// The bytes a whole frame of this size takes (0 for an unknown code).
size_t GenicamFrameBytes(GenicamPixelFormat format, int width, int height);
// The format's name as the camera spells it ("Mono12Packed", "BayerRG8").
const char *GenicamFormatName(GenicamPixelFormat format);

// A grey frame of more than 8 bits at its own depth: a Format_Grayscale16
// picture whose samples keep the camera's values (a 12-bit sample stays
// 0 ... 4095), so a lossless file holds what the sensor gave. A null picture
// for a format of 8 bits or colour, or a frame shorter than its size needs.
QImage GenicamToGray16(const uint8_t *data, size_t size, int width, int height, GenicamPixelFormat format);
// The same into `out`, reused when it already has the size and format and is
// not shared; false, leaving `out` untouched, where the above gives null.
bool GenicamToGray16(const uint8_t *data, size_t size, int width, int height, GenicamPixelFormat format,
                     QImage &out);

// Any supported frame as the 8-bit picture the preview and the working list
// take (Format_RGB32). Samples of more than 8 bits keep their top 8 bits;
// Bayer frames are demosaiced bilinearly. `out` is reused when it already has
// the size and format and is not shared. False, leaving `out` untouched, for
// an unknown format or a frame shorter than its size needs.
bool GenicamToRgb32(const uint8_t *data, size_t size, int width, int height, GenicamPixelFormat format,
                    QImage &out);

// Bilinear demosaic of an 8-bit Bayer mosaic into 0xffRRGGBB pixels. Each
// missing colour is the mean of its nearest samples of that colour (two or
// four); beyond the edges the mosaic is mirrored about the edge pixel, which
// keeps the pattern's phase. Frames narrower or lower than 2 pixels take the
// grey value of their samples.
void DemosaicBilinear(const uint8_t *src, size_t srcStride, int width, int height, GenicamPixelFormat pattern,
                      uint8_t *dst, size_t dstStride);
