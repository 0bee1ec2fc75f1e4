// Frames of each GenICam pixel format, byte by byte, into pictures.
#include <gtest/gtest.h>

#include <QImage>

#include <random>
#include <vector>

#include "acquire/genicam/GenicamPixels.h"

namespace {

using F = GenicamPixelFormat;

std::vector<uint32_t> Pixels(const QImage &image) {
  std::vector<uint32_t> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
  return out;
}

std::vector<uint32_t> Opaque(std::vector<uint32_t> rgb) {
  for (auto &v : rgb) v |= 0xff000000u;
  return rgb;
}

// One mosaic under the four patterns. Worked by hand for the first pixel of
// BayerRG8: red 12 as it stands; green the mean of its four neighbours with
// the mosaic mirrored about the edge, (200 + 200 + 77 + 77 + 2) / 4 = 139;
// blue the mean of its four diagonal neighbours, all the 5 at (1, 1).
const uint8_t kMosaic[16] = {12, 200, 34, 90, 77, 5, 160, 41, 250, 63, 8, 129, 19, 144, 99, 222};

struct BayerCase {
  F pattern;
  std::vector<uint32_t> rgb;
};

TEST(GenicamPixels, BilinearDemosaicOfEachPatternMatchesTheWorkedMosaic) {
  const BayerCase cases[] = {
      {F::BayerRG8, {0x0c8b05, 0x17c805, 0x229917, 0x225a29, 0x834d05, 0x4c7d05, 0x15a017, 0x158729,
                     0xfa384b, 0x813f4b, 0x087167, 0x088184, 0xfa1390, 0x813d90, 0x0863b7, 0x0872de}},
      {F::BayerGR8, {0xc80c4d, 0xc80e77, 0x9122a0, 0x5a26a0, 0x84444d, 0x840577, 0x7916a0, 0x6e29a0,
                     0x3ffa30, 0x3f6659, 0x600882, 0x814682, 0x3fc513, 0x3f903b, 0x606063, 0x81de63}},
      {F::BayerGB8, {0x4d0cc8, 0x770ec8, 0xa02291, 0xa0265a, 0x4d4484, 0x770584, 0xa01679, 0xa0296e,
                     0x30fa3f, 0x59663f, 0x820860, 0x824681, 0x13c53f, 0x3b903f, 0x636060, 0x63de81}},
      {F::BayerBG8, {0x058b0c, 0x05c817, 0x179922, 0x295a22, 0x054d83, 0x057d4c, 0x17a015, 0x298715,
                     0x4b38fa, 0x4b3f81, 0x677108, 0x848108, 0x9013fa, 0x903d81, 0xb76308, 0xde7208}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(GenicamFormatName(c.pattern));
    QImage out;
    ASSERT_TRUE(GenicamToRgb32(kMosaic, sizeof kMosaic, 4, 4, c.pattern, out));
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(Pixels(out), Opaque(c.rgb));
  }
}

// A flat colour seen through each pattern comes back flat on every pixel,
// edges and odd sizes included (a wrong phase at an edge shows at once).
TEST(GenicamPixels, FlatColourThroughEachPatternComesBackFlat) {
  const int w = 7, h = 5;
  const uint8_t r = 200, g = 90, b = 31;
  const struct {
    F pattern;
    int rx, ry;  // where red sits in the 2 x 2 cell
  } cases[] = {{F::BayerRG8, 0, 0}, {F::BayerGR8, 1, 0}, {F::BayerGB8, 0, 1}, {F::BayerBG8, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(GenicamFormatName(c.pattern));
    std::vector<uint8_t> mosaic(size_t(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool redRow = (y & 1) == c.ry, redCol = (x & 1) == c.rx;
        mosaic[size_t(y * w + x)] = redRow && redCol ? r : (!redRow && !redCol ? b : g);
      }
    QImage out;
    ASSERT_TRUE(GenicamToRgb32(mosaic.data(), mosaic.size(), w, h, c.pattern, out));
    EXPECT_EQ(Pixels(out), std::vector<uint32_t>(size_t(w * h), 0xff000000u | (r << 16) | (g << 8) | b));
  }
}

struct MonoCase {
  F format;
  std::vector<uint8_t> bytes;      // two rows of three pixels
  std::vector<uint16_t> samples;   // the camera's values
  std::vector<uint8_t> preview;    // the 8-bit grey shown
};

TEST(GenicamPixels, GreyFormatsKeepTheirDepthAndShowTheirTopBits) {
  const MonoCase cases[] = {
      {F::Mono10,
       {0xff, 0x03, 0x00, 0x02, 0x03, 0x00, 0x01, 0x00, 0x7f, 0x01, 0xff, 0xff},
       {1023, 512, 3, 1, 383, 1023},  // stray high bits are held at the depth's maximum
       {255, 128, 0, 0, 95, 255}},
      {F::Mono12,
       {0xbc, 0x0a, 0x23, 0x01, 0xff, 0x0f, 0x00, 0x00, 0x10, 0x00, 0x23, 0xf1},
       {0xabc, 0x123, 0xfff, 0, 16, 0xfff},
       {0xab, 0x12, 0xff, 0, 1, 0xff}},
      {F::Mono16,
       {0xff, 0xff, 0x00, 0x01, 0xff, 0x00, 0x34, 0x12, 0x00, 0x80, 0x01, 0x00},
       {0xffff, 0x0100, 0x00ff, 0x1234, 0x8000, 1},
       {0xff, 0x01, 0x00, 0x12, 0x80, 0x00}},
      // Three bytes per two pixels; a row of three ends in half a group.
      {F::Mono10Packed,
       {0xff, 0x13, 0x00, 0xaa, 0x02, 0x00, 0x80, 0x21, 0x40, 0x01, 0x03, 0x00},
       {1023, 1, 682, 513, 258, 7},
       {255, 0, 170, 128, 64, 1}},
      {F::Mono12Packed,
       {0xab, 0x3c, 0x12, 0xff, 0x0f, 0x00, 0x80, 0xf1, 0x7f, 0x00, 0x05, 0x00},
       {0xabc, 0x123, 0xfff, 0x801, 0x7ff, 0x005},
       {0xab, 0x12, 0xff, 0x80, 0x7f, 0x00}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(GenicamFormatName(c.format));
    ASSERT_EQ(GenicamFrameBytes(c.format, 3, 2), c.bytes.size());
    const QImage deep = GenicamToGray16(c.bytes.data(), c.bytes.size(), 3, 2, c.format);
    ASSERT_EQ(deep.format(), QImage::Format_Grayscale16);
    std::vector<uint16_t> samples;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) samples.push_back(reinterpret_cast<const uint16_t *>(deep.constScanLine(y))[x]);
    EXPECT_EQ(samples, c.samples);

    QImage shown;
    ASSERT_TRUE(GenicamToRgb32(c.bytes.data(), c.bytes.size(), 3, 2, c.format, shown));
    std::vector<uint32_t> expected;
    for (uint8_t v : c.preview) expected.push_back(0xff000000u | (v << 16) | (v << 8) | v);
    EXPECT_EQ(Pixels(shown), expected);
  }
}

TEST(GenicamPixels, EightBitFormatsComeAsTheyStand) {
  const uint8_t rgb[6] = {1, 2, 3, 250, 128, 0};
  const struct {
    F format;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {F::RGB8, {0xff010203, 0xfffa8000}},
      {F::BGR8, {0xff030201, 0xff0080fa}},
      {F::Mono8, {0xff010101, 0xff020202, 0xff030303, 0xfffafafa, 0xff808080, 0xff000000}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(GenicamFormatName(c.format));
    const int w = c.format == F::Mono8 ? 6 : 2;
    QImage out;
    ASSERT_TRUE(GenicamToRgb32(rgb, sizeof rgb, w, 1, c.format, out));
    EXPECT_EQ(Pixels(out), c.pixels);
    // An 8-bit frame has no deeper picture to keep.
    EXPECT_TRUE(GenicamToGray16(rgb, sizeof rgb, w, 1, c.format).isNull());
  }
}

TEST(GenicamPixels, ShortFramesAndUnknownFormatsAreRefusedAndLeaveThePictureAlone) {
  const std::vector<uint8_t> bytes(64, 7);
  QImage kept(2, 2, QImage::Format_RGB32);
  kept.fill(0xff123456u);
  const struct {
    uint32_t code;
    int w, h;
    size_t size;
  } cases[] = {
      {uint32_t(F::Mono8), 8, 8, 63},         // one byte short
      {uint32_t(F::Mono12Packed), 5, 2, 17},  // 9 bytes a row, 18 needed
      {uint32_t(F::RGB8), 0, 4, 64},
      {0x01080002u, 8, 8, 64},                // Mono8s: not taken
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(IsGenicamFormatSupported(c.code), c.code != 0x01080002u);
    EXPECT_FALSE(GenicamToRgb32(bytes.data(), c.size, c.w, c.h, F(c.code), kept));
    EXPECT_EQ(kept.size(), QSize(2, 2));
    EXPECT_EQ(kept.pixel(1, 1), 0xff123456u);
    EXPECT_TRUE(GenicamToGray16(bytes.data(), c.size, c.w, c.h, F(c.code)).isNull());
  }
}

TEST(GenicamPixels, APictureOfTheRightSizeIsReusedAndAShareIsNot) {
  const std::vector<uint8_t> bytes(16, 9);
  QImage out(4, 4, QImage::Format_RGB32);
  const uchar *before = out.constBits();
  ASSERT_TRUE(GenicamToRgb32(bytes.data(), bytes.size(), 4, 4, F::Mono8, out));
  EXPECT_EQ(out.constBits(), before);
  const QImage shared = out;  // the preview still shows this one
  ASSERT_TRUE(GenicamToRgb32(bytes.data(), bytes.size(), 4, 4, F::BayerRG8, out));
  EXPECT_NE(out.constBits(), shared.constBits());
  EXPECT_EQ(shared.pixel(0, 0), 0xff090909u);
}

// Every pixel against the plain definition, on random mosaics whose widths
// cover the edges, the blocks of 16 and 32 columns and what is left after
// them: the colour at the pixel as it stands, each missing one the rounded
// mean of the neighbours of that colour among the eight around it, with
// the mosaic mirrored about its edges.
TEST(GenicamPixels, BilinearDemosaicMatchesThePlainDefinitionOnEverySize) {
  const struct {
    F pattern;
    int rx, ry;
  } patterns[] = {{F::BayerRG8, 0, 0}, {F::BayerGR8, 1, 0}, {F::BayerGB8, 0, 1}, {F::BayerBG8, 1, 1}};
  std::mt19937 rng(29);
  for (const auto &p : patterns)
    for (int w : {2, 3, 4, 16, 17, 18, 19, 33, 34, 35, 49, 50, 51, 66, 67, 70})
      for (int h : {2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << GenicamFormatName(p.pattern) << " " << w << "x" << h);
        std::vector<uint8_t> mosaic(size_t(w * h));
        for (auto &v : mosaic) v = uint8_t(rng());
        // 0 red, 1 green, 2 blue
        const auto colour = [&](int x, int y) {
          const bool redRow = (y & 1) == p.ry, redCol = (x & 1) == p.rx;
          return redRow && redCol ? 0 : !redRow && !redCol ? 2 : 1;
        };
        const auto mirror = [](int v, int n) { return v < 0 ? -v : v >= n ? 2 * n - 2 - v : v; };
        std::vector<uint32_t> expected;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            unsigned rgb[3];
            for (int k = 0; k < 3; ++k) {
              if (colour(x, y) == k) {
                rgb[k] = mosaic[size_t(y * w + x)];
                continue;
              }
              unsigned sum = 0, n = 0;
              for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                  if (colour(x + dx, y + dy) == k) {
                    sum += mosaic[size_t(mirror(y + dy, h) * w + mirror(x + dx, w))];
                    ++n;
                  }
              rgb[k] = (sum + n / 2) / n;
            }
            expected.push_back(0xff000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
          }
        QImage out;
        ASSERT_TRUE(GenicamToRgb32(mosaic.data(), mosaic.size(), w, h, p.pattern, out));
        ASSERT_EQ(Pixels(out), expected);
      }
}

// Grey frames of every width around the blocks: each pixel its sample (of
// Mono16, the high byte).
TEST(GenicamPixels, GreyRowsOfEveryWidthShowEachSample) {
  std::mt19937 rng(16);
  for (F format : {F::Mono8, F::Mono16})
    for (int w : {1, 15, 16, 17, 31, 32, 33, 70}) {
      SCOPED_TRACE(testing::Message() << GenicamFormatName(format) << " width " << w);
      const int bytes = format == F::Mono8 ? 1 : 2, h = 3;
      std::vector<uint8_t> frame(size_t(w * h * bytes));
      for (auto &v : frame) v = uint8_t(rng());
      std::vector<uint32_t> expected;
      for (int i = 0; i < w * h; ++i) expected.push_back(0xff000000u | frame[size_t(i * bytes + bytes - 1)] * 0x010101u);
      QImage out;
      ASSERT_TRUE(GenicamToRgb32(frame.data(), frame.size(), w, h, format, out));
      ASSERT_EQ(Pixels(out), expected);
    }
}

}  // namespace
