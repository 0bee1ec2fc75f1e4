#pragma once
// Logic of the capture window (no widget header): numbered file names, the
// settings record "Capture.cfg", the preview and save scales, the mark and
// the edge crop.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include "imagelib/FileNumbering.h"

#include <array>
#include <cstdint>
#include <optional>

// Scale list entries "100", "50", "25", "10".
inline constexpr std::array<float, 4> kScalePercents{100.0f, 50.0f, 25.0f, 10.0f};
inline constexpr std::array<int, 4> kMarkThickness{1, 2, 4, 10};
QStringList ScaleItems();

// The preview list: the four scales above, then "200" and "400" for
// focusing. The magnifying entries come last so that a stored index 0 ... 3
// still means what it meant; their mark is 1 frame pixel thick.
inline constexpr std::array<float, 6> kViewPercents{100.0f, 50.0f, 25.0f, 10.0f, 200.0f, 400.0f};
inline constexpr std::array<int, 6> kViewMarkThickness{1, 2, 4, 10, 1, 1};
QStringList ViewScaleItems();

// "Capture.cfg": 40 bytes, little-endian. Each field is present only when the
// file held all of its bytes.
struct CaptureConfigRecord {
  static constexpr int kSize = 40;
  std::optional<int32_t> DeviceIndex, VideoSizeIndex, InputIndex, StandardIndex;
  std::optional<int32_t> ViewScaleIndex, SaveScaleIndex;
  std::optional<bool> AutoNumber, MarkOn;
  std::optional<int32_t> MarkSize;
  std::optional<bool> CropOn;
  std::optional<int32_t> CropWidth;

  // All 40 bytes; a field that is not set is written as 0 (padding is 0).
  QByteArray ToBytes() const;
  // Reads what `bytes` holds; a short array gives only the fields it covers.
  static CaptureConfigRecord FromBytes(const QByteArray &bytes);
};

// Reads the file; a missing or unreadable one gives a record without fields.
// What is there but cannot be opened (no regular file, no permission) is
// not waited on: the reason goes to `error`.
CaptureConfigRecord ReadCaptureConfig(const QString &path, bool *exists = nullptr, QString *error = nullptr);
// Writes the file through a temporary one; false (and the old file kept) when
// it did not reach the disk.
bool WriteCaptureConfig(const QString &path, const CaptureConfigRecord &rec, QString *error = nullptr);

// The two bars of the mark, in frame pixels, centred on a frame of the given
// size: [0] the vertical one (thickness x 60), [1] the horizontal one.
std::array<QRect, 2> MarkBars(int frameWidth, int frameHeight, int thickness, int length = 60);

// The four crop strips `c` pixels wide along the edges of a W x H frame.
std::array<QRect, 4> CropStrips(int frameWidth, int frameHeight, int c);

// The saved frame without `cropWidth` + 1 pixels at each edge. A frame too
// small for that comes back as it is.
QImage CropFrame(const QImage &frame, int cropWidth);

// The frame at `percent` (truncated sizes, plain stretch), 24 bits per pixel.
// 100 % gives the frame itself.
QImage ScaleFrame(const QImage &frame, float percent);
// The samples of a deep frame (Format_Grayscale16) cropped as CropFrame and
// scaled as ScaleFrame do their picture, at their depth (no crop for a
// width below 0); null where the scale cannot keep the format.
QImage CropSamples(const QImage &samples, int cropWidth, float percent);

// The capture set-up a scale is bound to: the device's key, the frame size,
// the save percent and the crop (its width only where it is used), as one
// line such as "v4l2|uvcvideo|USB Camera|usb-1 1280x720 save 50 crop 4".
QString CaptureSetupKey(const QString &deviceKey, QSize frame, float savePercent, bool crop, int cropWidth);

// Names for a device list: two devices of one name become "Name", "Name (2)".
QStringList NumberDuplicateNames(const QStringList &names);
