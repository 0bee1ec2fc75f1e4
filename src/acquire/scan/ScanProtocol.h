#pragma once
// The messages between the program and its scanner helper (immensur-scan),
// which runs every SANE call in a process of its own. A message is a frame:
// four bytes of length (little-endian, the type byte and the body), one type
// byte, the body. Numbers are 32-bit little-endian, texts and byte strings a
// length and their bytes. The program asks, the helper answers each request
// with one message; only a Read is answered by a stream of Data messages that
// ends with one ReadEnd. With the ring, a read's data stays where sane_read
// put it and DataAt says where; the program hands those bytes to the picture
// in place and gives the space back with Ack. Plain C++ without Qt: the helper links this alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scanproto {

// The descriptors the helper is handed: the channel as fd 3, and as fd 4 the
// ring of shared memory its reads go into (made, sized and sealed against
// shrinking by the program, so the helper can neither move nor cut it).
constexpr int ChannelFd = 3;
constexpr int RingFd = 4;
constexpr uint32_t RingSize = 2u << 20;

// No frame is longer: a Data block is at most BlockSize, everything else far
// less. A longer length is a broken or hostile helper.
constexpr uint32_t MaxFrame = 8u << 20;
constexpr uint32_t BlockSize = 4u << 20;
// Limits of the parts of a message, far above what a backend sends.
constexpr uint32_t MaxText = 64u << 10;
constexpr uint32_t MaxListItems = 4096;
constexpr uint32_t MaxValue = 1u << 20;

enum Type : uint8_t {
  // program -> helper
  ReqList = 1,         // -
  ReqOpen = 2,         // text name
  ReqDescriptor = 3,   // i32 index
  ReqControl = 4,      // i32 index, i32 action, bytes value
  ReqParameters = 5,   // -
  ReqStart = 6,        // -
  ReqRead = 7,         // - : Data... ReadEnd
  ReqCancel = 8,       // -
  ReqClose = 9,        // -
  ReqAck = 10,         // u32 bytes of the ring taken, in order
  // helper -> program
  Hello = 64,          // u8 loaded, text why
  Devices = 65,        // i32 status, u32 n, n x (text name, vendor, model, type)
  Opened = 66,         // i32 status, text status text
  Descriptor = 67,     // u8 present, [descriptor]
  Controlled = 68,     // i32 status, i32 info, bytes value
  Parameters = 69,     // i32 status, i32 format, last_frame, bytes_per_line, pixels_per_line, lines, depth
  Started = 70,        // i32 status
  Data = 71,           // the image bytes themselves
  ReadEnd = 72,        // i32 status (EOF at the end of a frame)
  Cancelled = 73,      // -
  Closed = 74,         // -
  DataAt = 75,         // u32 offset, u32 length: image bytes in the ring
};

struct DeviceEntry {
  std::string name, vendor, model, type;
};

// An option descriptor with everything it points to held by value.
struct DescriptorData {
  std::string name, title, desc;
  int32_t type = 0, unit = 0, size = 0, cap = 0, constraintType = 0;
  // Which of the constraint's data follows: 0 none, 1 the range, 2 the
  // words, 3 the strings (a backend may name a constraint and give no data).
  uint8_t constraintData = 0;
  int32_t range[3] = {0, 0, 0};        // min, max, quant
  std::vector<int32_t> words;          // without the count in front
  std::vector<std::string> strings;
};

struct ParametersData {
  int32_t status = 0, format = 0, lastFrame = 0, bytesPerLine = 0, pixelsPerLine = 0, lines = 0, depth = 0;
};

struct ControlReply {
  int32_t status = 0, info = 0;
  std::vector<uint8_t> value;
};

// Builds one frame.
class Writer {
public:
  explicit Writer(Type t);
  Writer &U8(uint8_t v);
  Writer &I32(int32_t v);
  Writer &Text(const std::string &s);
  Writer &Bytes(const void *p, size_t n);
  // The whole frame with its length filled in.
  const std::vector<uint8_t> &Frame();

private:
  std::vector<uint8_t> buf_;
};

// Reads the body of one frame; every read past the end or over a limit marks
// the reader bad and gives zeros, so a decoder checks Ok() once at the end.
class Reader {
public:
  Reader(const uint8_t *p, size_t n) : p_(p), n_(n) {}
  uint8_t U8();
  int32_t I32();
  uint32_t U32() { return uint32_t(I32()); }
  std::string Text(uint32_t max = MaxText);
  std::vector<uint8_t> Bytes(uint32_t max);
  bool Ok() const { return ok_; }
  bool AtEnd() const { return n_ == 0; }

private:
  bool Take(size_t n);
  const uint8_t *p_;
  size_t n_;
  bool ok_ = true;
};

// The frames of the helper's messages, checked field by field; nullopt for a
// body that does not hold its message whole (or holds more).
std::optional<std::vector<DeviceEntry>> DecodeDevices(const uint8_t *p, size_t n, int32_t *status);
std::optional<DescriptorData> DecodeDescriptor(const uint8_t *p, size_t n, bool *present);
std::optional<ControlReply> DecodeControlled(const uint8_t *p, size_t n);
std::optional<ParametersData> DecodeParameters(const uint8_t *p, size_t n);
// A message of one status (Started, ReadEnd); Opened also carries a text.
std::optional<int32_t> DecodeStatus(const uint8_t *p, size_t n, std::string *text = nullptr);
// Hello: whether the helper loaded libsane, and why not.
std::optional<bool> DecodeHello(const uint8_t *p, size_t n, std::string *why);

// The same messages made by the helper.
std::vector<uint8_t> EncodeDevices(int32_t status, const std::vector<DeviceEntry> &devices);
std::vector<uint8_t> EncodeDescriptor(const DescriptorData *d);
std::vector<uint8_t> EncodeControlled(const ControlReply &r);
std::vector<uint8_t> EncodeParameters(const ParametersData &p);
std::vector<uint8_t> EncodeStatus(Type t, int32_t status);
std::vector<uint8_t> EncodeOpened(int32_t status, const std::string &text);
std::vector<uint8_t> EncodeHello(bool loaded, const std::string &why);

}  // namespace scanproto
