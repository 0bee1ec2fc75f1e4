// Fuzz target for reading "Config/Capture.stp": whatever the bytes, the
// record written back is always 1288 bytes and holds exactly the bytes that
// were read, zeros after them.

#include <cstdint>
#include <cstdlib>

#include "acquire/video/KorvaneCameraSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray in(reinterpret_cast<const char *>(data), int(size));
  CapSave s;
  s.FromBytes(in);
  const QByteArray out = s.ToBytes();
  QByteArray expected = in.left(CapSave::kSize);
  expected.append(QByteArray(CapSave::kSize - expected.size(), '\0'));
  if (out != expected)
    std::abort();
  return 0;
}
