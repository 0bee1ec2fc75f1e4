/*
 * Turns scanner messages into byte frames and back. A Writer gathers the type and body behind a
 * four-byte gap that Frame() fills in last; a Reader walks a body with a shrinking count of bytes
 * left and a failure flag that stays set. The Decode functions take the body alone, without length
 * and type, read the fields in the order the Encode functions write them, and accept the result
 * only through Whole(). A change of field order or width therefore has to be made on both sides at
 * once.
 */
#include "acquire/scan/ScanProtocol.h"

#include <cstring>

namespace scanproto {

// The first four bytes are held free for the length, so the type byte sits at index 4 and is
// counted in that length.
Writer::Writer(Type t) {
  buf_.resize(4);
  buf_.push_back(t);
}

Writer &Writer::U8(uint8_t v) {
  buf_.push_back(v);
  return *this;
}

// Shifting the unsigned copy puts the low byte first on every host: 258 becomes 02 01 00 00.
Writer &Writer::I32(int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) buf_.push_back(uint8_t(u >> (8 * i)));
  return *this;
}

// A longer text is cut to MaxText bytes, not refused, so that Reader::Text() with its default
// limit still takes it. The cut counts bytes, not characters.
Writer &Writer::Text(const std::string &s) {
  const size_t n = std::min<size_t>(s.size(), MaxText);
  I32(int32_t(n));
  buf_.insert(buf_.end(), s.begin(), s.begin() + ptrdiff_t(n));
  return *this;
}

// No limit is applied here: the caller keeps n within what the reading side allows, as
// EncodeControlled() does with MaxValue.
Writer &Writer::Bytes(const void *p, size_t n) {
  I32(int32_t(n));
  const uint8_t *b = static_cast<const uint8_t *>(p);
  buf_.insert(buf_.end(), b, b + n);
  return *this;
}

// The length leaves out its own four bytes: a status message has 1 type byte and 4 of status, so
// it says 5 and the frame is 9 bytes long. The reference points into the Writer and ends with it;
// the Encode functions return a copy.
const std::vector<uint8_t> &Writer::Frame() {
  const uint32_t len = uint32_t(buf_.size() - 4);
  for (int i = 0; i < 4; ++i) buf_[size_t(i)] = uint8_t(len >> (8 * i));
  return buf_;
}

// Only checks; the caller moves p_ and n_ itself. After one failure even a read that would fit is
// refused, so later fields cannot be taken from a wrong position.
bool Reader::Take(size_t n) {
  if (!ok_ || n > n_) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t Reader::U8() {
  if (!Take(1)) return 0;
  --n_;
  return *p_++;
}

int32_t Reader::I32() {
  if (!Take(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p_[i]) << (8 * i);
  p_ += 4;
  n_ -= 4;
  return int32_t(v);
}

// The length is taken as unsigned, so a negative one becomes huge and fails the limit. Both checks
// come before the string is made, so a false length allocates nothing.
std::string Reader::Text(uint32_t max) {
  const uint32_t len = U32();
  if (len > max) ok_ = false;
  if (!ok_ || !Take(len)) return {};
  std::string s(reinterpret_cast<const char *>(p_), len);
  p_ += len;
  n_ -= len;
  return s;
}

std::vector<uint8_t> Reader::Bytes(uint32_t max) {
  const uint32_t len = U32();
  if (len > max) ok_ = false;
  if (!ok_ || !Take(len)) return {};
  std::vector<uint8_t> v(p_, p_ + len);
  p_ += len;
  n_ -= len;
  return v;
}

namespace {

template <class T>
std::optional<T> Whole(const Reader &r, T value) {
  if (!r.Ok() || !r.AtEnd()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::vector<DeviceEntry>> DecodeDevices(const uint8_t *p, size_t n, int32_t *status) {
  Reader r(p, n);
  const int32_t st = r.I32();
  if (status) *status = st;
  const uint32_t count = r.U32();
  // *status is already set here, so it may hold a value although the result is nullopt.
  if (count > MaxListItems) return std::nullopt;
  std::vector<DeviceEntry> out;
  // Stops at the first failed read. The half-filled entry is still appended, but Whole() then
  // drops the list.
  for (uint32_t i = 0; i < count && r.Ok(); ++i) {
    DeviceEntry d;
    d.name = r.Text();
    d.vendor = r.Text();
    d.model = r.Text();
    d.type = r.Text();
    out.push_back(std::move(d));
  }
  return Whole(r, std::move(out));
}

// Tells three cases apart: nullopt for a broken body, an empty descriptor with *present false for
// an option that does not exist, and a filled one with *present true.
std::optional<DescriptorData> DecodeDescriptor(const uint8_t *p, size_t n, bool *present) {
  Reader r(p, n);
  DescriptorData d;
  const uint8_t has = r.U8();
  if (present) *present = has != 0;
  if (has > 1) return std::nullopt;
  if (!has) return Whole(r, d);
  d.name = r.Text();
  d.title = r.Text();
  d.desc = r.Text();
  d.type = r.I32();
  d.unit = r.I32();
  d.size = r.I32();
  d.cap = r.I32();
  d.constraintType = r.I32();
  const uint8_t kind = r.U8();
  d.constraintData = kind;
  if (kind == 1) {
    for (int32_t &v : d.range) v = r.I32();
  } else if (kind == 2) {
    const uint32_t count = r.U32();
    if (count > MaxListItems) return std::nullopt;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) d.words.push_back(r.I32());
  } else if (kind == 3) {
    const uint32_t count = r.U32();
    if (count > MaxListItems) return std::nullopt;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) d.strings.push_back(r.Text());
  } else if (kind != 0) {
    // The length of an unknown kind's data cannot be known, so the body is refused.
    return std::nullopt;
  }
  return Whole(r, std::move(d));
}

std::optional<ControlReply> DecodeControlled(const uint8_t *p, size_t n) {
  Reader r(p, n);
  ControlReply c;
  c.status = r.I32();
  c.info = r.I32();
  c.value = r.Bytes(MaxValue);
  return Whole(r, std::move(c));
}

std::optional<ParametersData> DecodeParameters(const uint8_t *p, size_t n) {
  Reader r(p, n);
  ParametersData d;
  d.status = r.I32();
  d.format = r.I32();
  d.lastFrame = r.I32();
  d.bytesPerLine = r.I32();
  d.pixelsPerLine = r.I32();
  d.lines = r.I32();
  d.depth = r.I32();
  return Whole(r, d);
}

std::optional<int32_t> DecodeStatus(const uint8_t *p, size_t n, std::string *text) {
  Reader r(p, n);
  const int32_t st = r.I32();
  // Without a text pointer the text is not read and its bytes are left over, which makes Whole()
  // refuse the message. A caller decoding Opened has to pass one.
  if (text) *text = r.Text();
  return Whole(r, st);
}

std::optional<bool> DecodeHello(const uint8_t *p, size_t n, std::string *why) {
  Reader r(p, n);
  const uint8_t loaded = r.U8();
  const std::string text = r.Text();
  if (why) *why = text;
  if (loaded > 1) return std::nullopt;
  return Whole(r, loaded == 1);
}

std::vector<uint8_t> EncodeDevices(int32_t status, const std::vector<DeviceEntry> &devices) {
  Writer w(Devices);
  // The count is cut by the same limit as the loop below; if they differed, the reader would take
  // the following bytes for the wrong fields.
  w.I32(status).I32(int32_t(std::min<size_t>(devices.size(), MaxListItems)));
  for (size_t i = 0; i < devices.size() && i < MaxListItems; ++i)
    w.Text(devices[i].name).Text(devices[i].vendor).Text(devices[i].model).Text(devices[i].type);
  return w.Frame();
}

std::vector<uint8_t> EncodeDescriptor(const DescriptorData *d) {
  Writer w(Descriptor);
  if (!d) return w.U8(0).Frame();
  w.U8(1).Text(d->name).Text(d->title).Text(d->desc);
  w.I32(d->type).I32(d->unit).I32(d->size).I32(d->cap).I32(d->constraintType);
  if (d->constraintData == 3) {
    w.U8(3).I32(int32_t(std::min<size_t>(d->strings.size(), MaxListItems)));
    for (size_t i = 0; i < d->strings.size() && i < MaxListItems; ++i) w.Text(d->strings[i]);
  } else if (d->constraintData == 2) {
    w.U8(2).I32(int32_t(std::min<size_t>(d->words.size(), MaxListItems)));
    for (size_t i = 0; i < d->words.size() && i < MaxListItems; ++i) w.I32(d->words[i]);
  } else if (d->constraintData == 1) {
    w.U8(1).I32(d->range[0]).I32(d->range[1]).I32(d->range[2]);
  } else {
    w.U8(0);
  }
  return w.Frame();
}

std::vector<uint8_t> EncodeControlled(const ControlReply &r) {
  Writer w(Controlled);
  w.I32(r.status).I32(r.info).Bytes(r.value.data(), std::min<size_t>(r.value.size(), MaxValue));
  return w.Frame();
}

std::vector<uint8_t> EncodeParameters(const ParametersData &p) {
  Writer w(Parameters);
  w.I32(p.status).I32(p.format).I32(p.lastFrame).I32(p.bytesPerLine).I32(p.pixelsPerLine).I32(p.lines).I32(p.depth);
  return w.Frame();
}

std::vector<uint8_t> EncodeStatus(Type t, int32_t status) {
  Writer w(t);
  return w.I32(status).Frame();
}

std::vector<uint8_t> EncodeOpened(int32_t status, const std::string &text) {
  Writer w(Opened);
  return w.I32(status).Text(text).Frame();
}

std::vector<uint8_t> EncodeHello(bool loaded, const std::string &why) {
  Writer w(Hello);
  return w.U8(loaded ? 1 : 0).Text(why).Frame();
}

}  // namespace scanproto
