#pragma once
// Turning a device's frame into a picture. YUYV by our own converter, which
// follows the format's colour description; MJPEG decoded by libjpeg-turbo
// straight into the picture; every other format libv4lconvert knows through
// libv4lconvert, which reaches the device only through our call table.
// A frame is converted only when it is whole.

#include <QImage>
#include <QString>

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "acquire/video/V4l2Calls.h"

// The colour description of a YCbCr format with the kernel's defaults
// filled in (limited range unless the format says otherwise; BT.709 for
// Rec. 709 material, BT.601 otherwise).
struct YuvDescription {
  bool bt709 = false;
  bool fullRange = false;
};
YuvDescription DescribeYuv(const v4l2_pix_format &fmt);

// Packed YUYV 4:2:2 to 0xffRRGGBB pixels (QImage::Format_RGB32).
void ConvertYuyvToRgb32(const uint8_t *src, size_t srcStride, int width, int height, YuvDescription yuv,
                        uint8_t *dst, size_t dstStride);

// True when the JPEG data ends with its end-of-image marker (trailing zero
// padding allowed).
bool JpegIsWhole(const uint8_t *data, size_t size);

// Whether we can turn frames of this pixel format into pictures.
bool IsOwnFormat(uint32_t fourcc);      // YUYV, MJPEG, JPEG
bool IsLibV4lFormat(uint32_t fourcc);   // what goes through libv4lconvert
inline bool CanConvert(uint32_t fourcc) { return IsOwnFormat(fourcc) || IsLibV4lFormat(fourcc); }

class FrameConverter {
 public:
  // For the format the device streams; `fd` and `calls` are what
  // libv4lconvert may query. `compressed` is the format's
  // V4L2_FMT_FLAG_COMPRESSED.
  FrameConverter(const V4l2Calls &calls, int fd, const v4l2_pix_format &fmt, bool compressed);
  ~FrameConverter();
  FrameConverter(const FrameConverter &) = delete;
  FrameConverter &operator=(const FrameConverter &) = delete;

  bool valid() const { return valid_; }
  QImage::Format pictureFormat() const;
  // Converts a frame of `bytesused` bytes into `out` (reused when it has the
  // picture's size and format and is not shared). False, with the reason in
  // `why`, when the frame is not whole or does not decode; `out` then holds
  // nothing that may be shown.
  bool Convert(const uint8_t *data, size_t bytesused, QImage &out, QString *why = nullptr);

 private:
  struct LibV4l;
  v4l2_pix_format fmt_{};
  bool compressed_ = false;
  bool valid_ = false;
  YuvDescription yuv_;
  void *tj_ = nullptr;
  std::unique_ptr<LibV4l> v4l_;
};

// The bytes a frame of an uncompressed packed format needs at least.
size_t MinimumFrameBytes(const v4l2_pix_format &fmt);

// Processing of libv4lconvert (flips, software white balance, gamma from its
// own list of devices) is switched off, so that every format of one camera
// gives the same picture. Call before any thread is started.
void DisableLibV4lProcessing();
