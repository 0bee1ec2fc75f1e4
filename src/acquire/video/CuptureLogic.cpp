/*
 * Packs the window's choices into the fixed byte record of "Capture.cfg" and back, and works out
 * the geometry of the mark, the crop and the scaling. The functions share no state: sizes, widths
 * and percents come in as arguments, and results go back by value. Pictures and deep samples go
 * through the same crop and scale arithmetic, so the two stay pixel for pixel alike. Input that
 * would leave no pixels skips the step and does not fail.
 */
#include "acquire/video/CuptureLogic.h"

#include "base/RegularFile.h"
#include "base/SafeWrite.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

QStringList ScaleItems() {
  return {QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("25"), QStringLiteral("10")};
}

QStringList ViewScaleItems() {
  return ScaleItems() << QStringLiteral("200") << QStringLiteral("400");
}

namespace {

// An unset value is stored as 0, so after a write and a read it comes back as a present 0, no
// longer as absent. The caller must leave four bytes at `at`, since nothing here checks the size.
void PutInt(QByteArray &b, int at, std::optional<int32_t> v) {
  qToLittleEndian<int32_t>(v.value_or(0), b.data() + at);
}

std::optional<int32_t> GetInt(const QByteArray &b, int at) {
  // All four bytes must be there: a 10-byte file gives the fields at 0 and 4, while the one at 8
  // would need 12 bytes and stays unset.
  if (b.size() < at + 4)
    return std::nullopt;
  return qFromLittleEndian<int32_t>(b.constData() + at);
}

std::optional<bool> GetByte(const QByteArray &b, int at) {
  if (b.size() < at + 1)
    return std::nullopt;
  return b.at(at) != 0;
}

}  // namespace

QByteArray CaptureConfigRecord::ToBytes() const {
  QByteArray b(kSize, '\0');
  PutInt(b, 0, DeviceIndex);
  PutInt(b, 4, VideoSizeIndex);
  PutInt(b, 8, InputIndex);
  PutInt(b, 12, StandardIndex);
  PutInt(b, 16, ViewScaleIndex);
  PutInt(b, 20, SaveScaleIndex);
  b[24] = AutoNumber.value_or(false) ? 1 : 0;
  b[25] = MarkOn.value_or(false) ? 1 : 0;
  PutInt(b, 28, MarkSize);
  b[32] = CropOn.value_or(false) ? 1 : 0;
  PutInt(b, 36, CropWidth);
  return b;
}

CaptureConfigRecord CaptureConfigRecord::FromBytes(const QByteArray &b) {
  CaptureConfigRecord r;
  r.DeviceIndex = GetInt(b, 0);
  r.VideoSizeIndex = GetInt(b, 4);
  r.InputIndex = GetInt(b, 8);
  r.StandardIndex = GetInt(b, 12);
  r.ViewScaleIndex = GetInt(b, 16);
  r.SaveScaleIndex = GetInt(b, 20);
  r.AutoNumber = GetByte(b, 24);
  r.MarkOn = GetByte(b, 25);
  r.MarkSize = GetInt(b, 28);
  r.CropOn = GetByte(b, 32);
  r.CropWidth = GetInt(b, 36);
  return r;
}

CaptureConfigRecord ReadCaptureConfig(const QString &path, bool *exists, QString *error) {
  QFile f(path);
  // Settled before the open, so a caller can tell a missing file from one that is present but
  // could not be opened; both return an empty record.
  const bool there = f.exists() || !base::NotRegularFileText(path).isEmpty();
  if (exists)
    *exists = there;
  if (!there || !base::OpenRegularFile(f, QIODevice::ReadOnly, error))
    return {};
  return CaptureConfigRecord::FromBytes(f.read(CaptureConfigRecord::kSize));
}

bool WriteCaptureConfig(const QString &path, const CaptureConfigRecord &rec, QString *error) {
  const base::WriteOutcome out = base::WriteFileSafely(path, rec.ToBytes());
  if (!out && error)
    *error = out.error;
  return out.ok;
}

std::array<QRect, 2> MarkBars(int w, int h, int thickness, int length) {
  // Truncates toward zero: width 641 and thickness 2 give 319.5, so x is 319. A frame smaller than
  // the bar gives a negative start, such as -10 for height 40 and length 60.
  const auto half = [](float v) { return static_cast<int>(std::trunc(v * 0.5f)); };
  return {QRect(half(float(w - thickness)), half(float(h - length)), thickness, length),
          QRect(half(float(w - length)), half(float(h - thickness)), length, thickness)};
}

std::array<QRect, 4> CropStrips(int w, int h, int c) {
  return {QRect(0, 0, c, h), QRect(w - c, 0, c, h), QRect(0, 0, w, c), QRect(0, h - c, w, c)};
}

QImage CropFrame(const QImage &frame, int cropWidth) {
  // Width 0 still takes one pixel off each edge; width 4 turns 640 x 480 into 630 x 470.
  const int c = cropWidth + 1;
  const int nw = frame.width() - 2 * c, nh = frame.height() - 2 * c;
  if (nw <= 0 || nh <= 0)
    return frame;
  return frame.copy(c, c, nw, nh).convertToFormat(QImage::Format_RGB888);
}

QString CaptureSetupKey(const QString &deviceKey, QSize frame, float savePercent, bool crop, int cropWidth) {
  return QStringLiteral("%1 %2x%3 save %4 %5")
      .arg(deviceKey)
      .arg(frame.width())
      .arg(frame.height())
      .arg(double(savePercent))
      .arg(crop ? QStringLiteral("crop %1").arg(cropWidth) : QStringLiteral("no crop"));
}

QImage ScaleFrame(const QImage &frame, float percent) {
  if (percent == 100.0f)
    return frame;
  const float f = 0.01f * percent;
  // At 50 percent 641 x 481 becomes 320 x 240. A zero or negative percent gives no positive size
  // and returns the frame unscaled.
  const int nw = static_cast<int>(std::trunc(float(frame.width()) * f));
  const int nh = static_cast<int>(std::trunc(float(frame.height()) * f));
  if (nw <= 0 || nh <= 0)
    return frame;
  return frame.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .convertToFormat(QImage::Format_RGB888);
}

QImage CropSamples(const QImage &samples, int cropWidth, float percent) {
  QImage out = samples;
  if (cropWidth >= 0) {
    const int c = cropWidth + 1;
    const int nw = out.width() - 2 * c, nh = out.height() - 2 * c;
    if (nw > 0 && nh > 0) out = out.copy(c, c, nw, nh);
  }
  if (percent != 100.0f) {
    const float f = 0.01f * percent;
    const int nw = static_cast<int>(std::trunc(float(out.width()) * f));
    const int nh = static_cast<int>(std::trunc(float(out.height()) * f));
    if (nw > 0 && nh > 0) out = out.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  // Scaling may hand back another pixel format; a null image then tells the caller that the depth
  // was not kept.
  return out.format() == samples.format() ? out : QImage();
}

QStringList NumberDuplicateNames(const QStringList &names) {
  QStringList out;
  for (int i = 0; i < names.size(); ++i) {
    // Counts equal names before this one, so A, B, A gives A, B, A (2). Order and length stay, and
    // an index into the list still means the same device.
    int seen = 0;
    for (int j = 0; j < i; ++j)
      seen += names[j] == names[i];
    out << (seen == 0 ? names[i] : QStringLiteral("%1 (%2)").arg(names[i]).arg(seen + 1));
  }
  return out;
}
