// Raw option descriptors and frame parameters, as a backend might send them,
// turned into the dialog's option model and into a picture.
#include <QByteArray>
#include <cstdint>
#include <cstring>

#include "support/FakeScanDevice.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanRun.h"

namespace {

// Takes bytes from the front of the input and yields zeros once it runs out, so decoding finishes
// however short the input is.
struct Reader {
  const uint8_t *p;
  size_t n;
  uint8_t Byte() { return n ? (--n, *p++) : 0; }
  // The first byte becomes the highest: 00 00 01 02 gives 258.
  int32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return int32_t(v);
  }
  std::string Text() {
    std::string s;
    for (uint8_t len = Byte() % 24; len--;) s += char(Byte());
    return s;
  }
};

}  // namespace

// The order of the reads is the input format, options first and frames after, so a read added or
// moved changes what stored inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader r{data, size};
  FakeScanDevice dev;
  const int count = r.Byte() % 16;
  for (int i = 0; i < count; ++i) {
    const uint8_t type = r.Byte() % 8;
    // The last entry takes four input bytes for each option, whether or not it is the size picked.
    const int32_t sizes[] = {0, 1, 4, 6, 8, 16, 64, -4, 1 << 30, int32_t(r.Word())};
    auto &o = dev.Add(dev.Keep(r.Text()), type, sizes[r.Byte() % 10], r.Byte());
    if (r.Byte() & 1) o.d.title = nullptr;
    if (r.Byte() & 1) o.d.name = nullptr;
    o.d.desc = r.Byte() & 1 ? dev.Keep(r.Text()) : nullptr;
    const int unit = r.Byte() % 9, constraint = r.Byte() % 5;
    std::memcpy(&o.d.unit, &unit, sizeof unit);  // also numbers SANE does not name
    o.setInfo = r.Byte() & 7;
    for (auto &w : o.value) w = r.Word();
    // A 4 is one past the string list's number and reaches the default branch, which sets no
    // constraint.
    std::memcpy(&o.d.constraint_type, &constraint, sizeof constraint);
    switch (constraint) {
    case SANE_CONSTRAINT_RANGE:
      if (r.Byte() & 1) o.d.constraint.range = &dev.ranges_.emplace_back(SANE_Range{r.Word(), r.Word(), r.Word()});
      break;
    case SANE_CONSTRAINT_WORD_LIST: {
      // The list holds as many words as its first one claims (when that is sane).
      const int len = int8_t(r.Byte());
      // The braces make one element holding len, not len elements; byte 0xFE gives -2 and a list
      // of that single word.
      std::vector<SANE_Word> words{len};
      for (int k = 0; k < len; ++k) words.push_back(r.Word());
      // The device keeps the vector, so the pointer outlives this loop; moving a vector keeps its
      // buffer.
      o.d.constraint.word_list = dev.words_.emplace_back(std::move(words)).data();
      break;
    }
    case SANE_CONSTRAINT_STRING_LIST: {
      std::vector<const char *> list;
      for (int k = r.Byte() % 6; k--;) list.push_back(dev.Keep(r.Text()));
      list.push_back(nullptr);
      o.d.constraint.string_list = dev.lists_.emplace_back(std::move(list)).data();
      break;
    }
    default: break;
    }
  }
  // The claimed count, up to 65535, need not match the options added.
  if (r.Byte() & 1) dev.countClaimed = r.Word() & 0xffff;
  ScanOptionModel model(dev);
  for (const ScanOption &o : model.Options()) {
    std::optional<QVariant> v = model.Value(o);
    if (o.Settable()) model.SetValue(o, v ? *v : QVariant(r.Word()));
    if (o.Automatic()) model.SetAuto(o);
  }

  for (int f = r.Byte() % 4; f--;) {
    FakeScanDevice::Frame frame;
    const int format = r.Byte() % 6;
    std::memcpy(&frame.params.format, &format, sizeof format);
    frame.params.last_frame = r.Byte() & 1;
    // The cast lets sizes run from -128 to 127, negatives included.
    frame.params.bytes_per_line = int8_t(r.Byte());
    frame.params.pixels_per_line = int8_t(r.Byte());
    frame.params.lines = int8_t(r.Byte());
    frame.params.depth = r.Byte() % 18;
    // At most 2040 bytes, chosen apart from the line sizes above, so data may be too short or too
    // long for them.
    frame.data.resize(r.Byte() * 8u);
    for (auto &b : frame.data) b = r.Byte();
    dev.frames.push_back(std::move(frame));
  }
  ScanRun run(dev);
  // From 1 to 256, never zero.
  run.chunkSize = 1 + r.Byte();
  const ScanOutcome out = run.Run();
  if (out.kind == ScanOutcome::Done) {
    // Volatile keeps the compiler from dropping these reads, which touch every row of the finished
    // picture.
    volatile int sum = 0;
    for (int y = 0; y < out.image.height(); ++y) sum = sum + out.image.constScanLine(y)[0];
  }
  return 0;
}
