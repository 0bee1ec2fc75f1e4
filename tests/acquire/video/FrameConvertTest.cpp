// The frame converters: colours against known values, whole pictures
// against the fake's picture, and frames that are not whole.
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/FakeV4l2Device.h"
#include "acquire/video/FrameConvert.h"
#include "support/TestSupport.h"

using fakev4l2::Device;

namespace {

// Checks how camera frames in memory become RGB pictures. Pix describes the frame format, the
// frame bytes are built by hand or encoded by the fake device from its colour bars, FrameConverter
// turns them into a QImage, and the result is held against the known colours or, through
// MaxDifference, against the source picture. YUYV and MJPEG are converted with an empty call table
// and descriptor -1, so without a device; UYVY gets the fake's table and an open descriptor.
// Truncated, damaged or wrongly sized frames must make Convert return false.
v4l2_pix_format Pix(uint32_t fourcc, int w, int h, uint32_t colorspace = V4L2_COLORSPACE_SRGB,
                    uint32_t quant = V4L2_QUANTIZATION_DEFAULT) {
  v4l2_pix_format p{};
  p.pixelformat = fourcc;
  p.width = uint32_t(w);
  p.height = uint32_t(h);
  // Packed 4:2:2 takes two bytes a pixel, so 640 pixels make a line of 1280 bytes. Compressed
  // MJPEG has no fixed line length, hence 0.
  p.bytesperline = fourcc == V4L2_PIX_FMT_MJPEG ? 0 : uint32_t(w) * 2;
  p.sizeimage = uint32_t(w) * uint32_t(h) * 2;
  p.colorspace = colorspace;
  p.quantization = quant;
  return p;
}

// Gives the largest difference in one colour channel over all pixels; alpha is left out. Pictures
// of different sizes give 1000, which lies above the 255 two channels can differ by and so fails
// each limit used here. Example: (250, 10, 0) against (255, 8, 0) gives 5.
int MaxDifference(const QImage &a, const QImage &b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size())
    return 1000;
  int worst = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// Standard YCbCr values of full-intensity colours in each colour
// description, and the RGB they stand for.
TEST(YuyvConverter, KnownColoursInEachRangeAndMatrix) {
  // A quant of 0 is V4L2_QUANTIZATION_DEFAULT, where the range follows from the colour space: full
  // for JPEG, limited for the others here. Limited luma runs from 16 to 235, so the mid grey is
  // (126 - 16) * 255 / 219, about 128.
  struct Case {
    const char *what;
    uint32_t colorspace, quant;
    uint8_t y, cb, cr;
    QRgb rgb;
  } cases[] = {
      {"601 limited white", V4L2_COLORSPACE_SMPTE170M, 0, 235, 128, 128, qRgb(255, 255, 255)},
      {"601 limited black", V4L2_COLORSPACE_SMPTE170M, 0, 16, 128, 128, qRgb(0, 0, 0)},
      {"601 limited red", V4L2_COLORSPACE_SMPTE170M, 0, 81, 90, 240, qRgb(255, 0, 0)},
      {"601 limited green", V4L2_COLORSPACE_SMPTE170M, 0, 145, 54, 34, qRgb(0, 255, 0)},
      {"601 limited blue", V4L2_COLORSPACE_SMPTE170M, 0, 41, 240, 110, qRgb(0, 0, 255)},
      {"sRGB is 601 limited", V4L2_COLORSPACE_SRGB, 0, 81, 90, 240, qRgb(255, 0, 0)},
      {"709 limited red", V4L2_COLORSPACE_REC709, 0, 63, 102, 240, qRgb(255, 0, 0)},
      {"709 limited green", V4L2_COLORSPACE_REC709, 0, 173, 42, 26, qRgb(0, 255, 0)},
      {"601 full white", V4L2_COLORSPACE_SMPTE170M, V4L2_QUANTIZATION_FULL_RANGE, 255, 128, 128,
       qRgb(255, 255, 255)},
      {"601 full red", V4L2_COLORSPACE_SMPTE170M, V4L2_QUANTIZATION_FULL_RANGE, 76, 85, 255, qRgb(255, 0, 0)},
      {"JPEG colorspace is full range", V4L2_COLORSPACE_JPEG, 0, 76, 85, 255, qRgb(255, 0, 0)},
      {"709 full red", V4L2_COLORSPACE_REC709, V4L2_QUANTIZATION_FULL_RANGE, 54, 99, 255, qRgb(255, 0, 0)},
      {"601 limited mid grey", V4L2_COLORSPACE_SMPTE170M, 0, 126, 128, 128, qRgb(128, 128, 128)},
  };
  // 18 pixels: 16 through the wide path, the last pair through the plain one.
  constexpr int kWidth = 18;
  for (const Case &c : cases) {
    const v4l2_pix_format fmt = Pix(V4L2_PIX_FMT_YUYV, kWidth, 1, c.colorspace, c.quant);
    std::vector<uint8_t> frame;
    // Each pass adds two pixels that share one Cb and Cr, four bytes in all; nine passes give the
    // 36 bytes of an 18 pixel line.
    for (int i = 0; i < kWidth / 2; ++i)
      frame.insert(frame.end(), {c.y, c.cb, c.y, c.cr});
    FrameConverter conv(V4l2Calls{}, -1, fmt, false);
    QImage out;
    ASSERT_TRUE(conv.Convert(frame.data(), frame.size(), out)) << c.what;
    for (int x = 0; x < kWidth; ++x) {
      const QRgb got = out.pixel(x, 0);
      // The slack of 2 is for the rounding of YCbCr to whole numbers: limited red 81, 90, 240
      // works out at about 254.4 in the red channel, not 255.
      EXPECT_LE(std::abs(qRed(got) - qRed(c.rgb)), 2) << c.what << " x " << x;
      EXPECT_LE(std::abs(qGreen(got) - qGreen(c.rgb)), 2) << c.what << " x " << x;
      EXPECT_LE(std::abs(qBlue(got) - qBlue(c.rgb)), 2) << c.what << " x " << x;
      EXPECT_EQ(qAlpha(got), 255);
    }
  }
}

TEST(FrameConverter, WholePicturesMatchTheSourceWithinTwoLevels) {
  // Source of the encoded frames and reference for the result. The range and matrix chosen for the
  // encoder must agree with the colour description given to Pix, or the colours would shift.
  const QImage bars = Device::ColourBars(640, 480);
  struct Case {
    const char *what;
    v4l2_pix_format fmt;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"YUYV limited 601", Pix(V4L2_PIX_FMT_YUYV, 640, 480), Device::EncodeYuyv(bars, false, false)},
      {"YUYV full 709", Pix(V4L2_PIX_FMT_YUYV, 640, 480, V4L2_COLORSPACE_REC709, V4L2_QUANTIZATION_FULL_RANGE),
       Device::EncodeYuyv(bars, true, true)},
      {"MJPEG", Pix(V4L2_PIX_FMT_MJPEG, 640, 480), Device::EncodeJpeg(bars, 95)},
  };
  for (Case &c : cases) {
    FrameConverter conv(V4l2Calls{}, -1, c.fmt, c.fmt.pixelformat == V4L2_PIX_FMT_MJPEG);
    QImage out;
    ASSERT_TRUE(conv.Convert(c.bytes.data(), c.bytes.size(), out)) << c.what;
    EXPECT_EQ(out.size(), QSize(640, 480));
    // The samples start at columns 8, 88 and so on to 568 and are 64 wide, so each keeps 8 pixels
    // away from both ends of its 80 pixel step.
    if (c.fmt.pixelformat == V4L2_PIX_FMT_MJPEG) {
      // JPEG smooths the chroma across patch edges: the patches' inner parts.
      for (int py : {8, 340, 362, 470})
        for (int px = 8; px < 640; px += 80)
          EXPECT_LE(MaxDifference(out.copy(px, py, 64, 2), bars.copy(px, py, 64, 2)), 2)
              << c.what << " at " << px << "," << py;
    } else {
      EXPECT_LE(MaxDifference(out, bars), 2) << c.what;
    }
  }
}

// A format we leave to libv4lconvert, which reaches the fake device only
// through our call table.
TEST(FrameConverter, OtherFormatsThroughLibv4lconvertOverTheCallTable) {
  Device dev;
  fakev4l2::Node n;
  n.card = "UYVY camera";
  n.formats = {{V4L2_PIX_FMT_UYVY, "UYVY 4:2:2", 0, {{320, 240}}}};
  dev.AddNode(n);
  const int fd = dev.Calls().open(dev.Calls().ctx, "/dev/video0", 0);
  ASSERT_GE(fd, 0);
  // The log is emptied after the open, so what it holds later comes from building the converter.
  dev.clearLog();
  v4l2_pix_format fmt = Pix(V4L2_PIX_FMT_UYVY, 320, 240);
  {
    // The inner block destroys the converter before the descriptor it was given is closed.
    FrameConverter conv(dev.Calls(), fd, fmt, false);
    ASSERT_TRUE(conv.valid());
    EXPECT_FALSE(dev.ioctlLog().empty()) << "libv4lconvert asks the device through the table";
    const QImage bars = Device::ColourBars(320, 240);
    // libv4lconvert reads 4:2:2 as full range.
    const std::vector<uint8_t> bytes = Device::EncodeUyvy(bars, false, true);
    QImage out;
    ASSERT_TRUE(conv.Convert(bytes.data(), bytes.size(), out));
    EXPECT_LE(MaxDifference(out, bars), 3);
    EXPECT_FALSE(conv.Convert(bytes.data(), bytes.size() - 2, out)) << "short frame";
  }
  dev.Calls().close(dev.Calls().ctx, fd);
}

TEST(FrameConverter, FramesThatAreNotWholeAreRefused) {
  const QImage bars = Device::ColourBars(320, 240);
  const std::vector<uint8_t> yuyv = Device::EncodeYuyv(bars, false, false);
  const std::vector<uint8_t> jpeg = Device::EncodeJpeg(bars, 90);
  std::vector<uint8_t> corrupt = jpeg;
  // Damage the middle of the picture data, keeping the end marker.
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 200; ++i)
    corrupt[i] = uint8_t(i * 37);
  std::vector<uint8_t> padded = jpeg;
  padded.resize(jpeg.size() + 100, 0);  // zero padding after the end is whole
  // A whole JPEG, but 160 x 120 where the format says 320 x 240.
  const std::vector<uint8_t> other = Device::EncodeJpeg(Device::ColourBars(160, 120), 90);
  struct Case {
    const char *what;
    uint32_t fourcc;
    const std::vector<uint8_t> *bytes;
    // Length handed to Convert, which may be less than the buffer holds: the short cases reuse a
    // whole frame instead of copying it.
    size_t used;
    bool whole;
  } cases[] = {
      {"YUYV whole", V4L2_PIX_FMT_YUYV, &yuyv, yuyv.size(), true},
      {"YUYV one byte short", V4L2_PIX_FMT_YUYV, &yuyv, yuyv.size() - 1, false},
      {"YUYV empty", V4L2_PIX_FMT_YUYV, &yuyv, 0, false},
      {"JPEG whole", V4L2_PIX_FMT_MJPEG, &jpeg, jpeg.size(), true},
      {"JPEG zero padded", V4L2_PIX_FMT_MJPEG, &padded, padded.size(), true},
      {"JPEG truncated", V4L2_PIX_FMT_MJPEG, &jpeg, jpeg.size() * 2 / 3, false},
      {"JPEG without its last byte", V4L2_PIX_FMT_MJPEG, &jpeg, jpeg.size() - 1, false},
      {"JPEG corrupt inside", V4L2_PIX_FMT_MJPEG, &corrupt, corrupt.size(), false},
      {"JPEG of another size", V4L2_PIX_FMT_MJPEG, &other, other.size(), false},
  };
  for (const Case &c : cases) {
    FrameConverter conv(V4l2Calls{}, -1, Pix(c.fourcc, 320, 240), c.fourcc == V4L2_PIX_FMT_MJPEG);
    QImage out;
    QString why;
    EXPECT_EQ(conv.Convert(c.bytes->data(), c.used, out, &why), c.whole) << c.what << ": " << why.toStdString();
  }
}

}  // namespace
