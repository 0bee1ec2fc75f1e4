#pragma once
// The picture of Aravis's fake camera (in-process or over the network, the
// same camera model behind both): a diagonal ramp that moves on with the
// frame id, Mono8 (x + y + id) mod 255, Mono16 256 (x + y + id) mod 65535,
// both times 1 + gain + log10(exposure / 10 ms), so 1 after UnitRampScale.
#include <arv.h>

#include <gtest/gtest.h>

#include <QImage>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamPixels.h"

namespace fakeramp {

inline int Ramp8(int x, int y, quint64 id) { return int((quint64(x + y) + id) % 255); }
inline int Ramp16(int x, int y, quint64 id) { return int((256 * (quint64(x + y) + id)) % 65535); }

inline void UnitRampScale(GenicamCamera &camera) {
  auto *device = static_cast<ArvDevice *>(camera.AravisDevice());
  ASSERT_TRUE(device);
  GError *error = nullptr;
  arv_device_set_float_feature_value(device, "ExposureTimeAbs", 10000.0, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  arv_device_set_integer_feature_value(device, "GainRaw", 0, &error);
  ASSERT_EQ(error, nullptr) << error->message;
}

// Pixels of a Mono8 or Mono16 frame (and, for Mono16, of its deep picture)
// that are not the ramp of frame `id`.
inline int RampMismatches(const QImage &frame, const QImage &deep, GenicamPixelFormat format, quint64 id) {
  const bool sixteen = format == GenicamPixelFormat::Mono16;
  int wrong = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const int v8 = sixteen ? Ramp16(x, y, id) >> 8 : Ramp8(x, y, id);
      if (frame.pixel(x, y) != qRgb(v8, v8, v8)) ++wrong;
      if (sixteen && reinterpret_cast<const uint16_t *>(deep.constScanLine(y))[x] != Ramp16(x, y, id)) ++wrong;
    }
  return wrong;
}

}  // namespace fakeramp
