/*
 * Plays V4L2 video devices in memory behind a table of call functions, so that capture code can
 * run without hardware. Opening a node gives an eventfd, which can be polled; an ioctl is logged,
 * checked against unplugging and injected errors, and then answered from the node's state. REQBUFS
 * makes a memfd block that the caller maps too. FillLocked turns a queued buffer into a done one,
 * driven by the pacing thread, a direct call or flood mode, and DQBUF hands it out. One mutex
 * guards this state, and methods ending in Locked expect it to be held.
 */
#include "support/FakeV4l2Device.h"

#include <QPainter>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace fakev4l2 {

namespace {

// Clears the whole field and copies at most n - 1 bytes, so the text always ends with a zero: a
// field of 32 bytes keeps 31 characters. n must be at least 1.
void CopyName(char *dst, size_t n, const std::string &s) {
  std::memset(dst, 0, n);
  std::memcpy(dst, s.data(), std::min(n - 1, s.size()));
}

// Reports an error as a system call does, so that a handler can end with `return Fail(...)`.
int Fail(int err) {
  errno = err;
  return -1;
}

// The room one frame needs, whatever size the node reports to the caller; buffers are sized from
// this. YUYV at 640x480 takes 614400 bytes. The cast comes first so that the product is not
// computed in 32 bits.
size_t RealFrameBytes(const v4l2_pix_format &f) {
  switch (f.pixelformat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return size_t(f.width) * f.height * 2;  // room for any JPEG of the size
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
      return size_t(f.width) * f.height * 3;
    default:
      return size_t(f.width) * f.height * 2;
  }
}

// Clamping comes before the cast, which would otherwise wrap values outside 0..255.
uint8_t Clamp8(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// One pixel in 8-bit code units but not yet rounded, so that the chroma of two pixels can be
// averaged first.
struct Ycc {
  double y, cb, cr;
};

// The luma weights add up to 1, and the chroma differences are scaled to -0.5..0.5. In limited
// range white gives y 235 and both chromas 128; pure red with the BT.601 weights gives y about
// 81.5 and cr 240. In full range cr of pure red comes to 255.5, which Clamp8 brings back to 255.
Ycc ToYcc(QRgb p, bool bt709, bool full) {
  const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double r = qRed(p) / 255.0, g = qGreen(p) / 255.0, b = qBlue(p) / 255.0;
  const double y = kr * r + kg * g + kb * b;
  const double cb = (b - y) / (2 * (1 - kb)), cr = (r - y) / (2 * (1 - kr));
  if (full)
    return {255 * y, 128 + 255 * cb, 128 + 255 * cr};
  return {16 + 219 * y, 128 + 224 * cb, 128 + 224 * cr};
}

std::vector<uint8_t> EncodePacked422(const QImage &img, bool bt709, bool full, bool uyvy) {
  const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  // Pixels go in pairs, but a row keeps two bytes for each pixel of the real width. A width of 5
  // gives rows of 10 bytes, of which the last two stay zero.
  const int w = rgb.width() & ~1, h = rgb.height();
  std::vector<uint8_t> out(size_t(rgb.width()) * 2 * h);
  for (int y = 0; y < h; ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    uint8_t *o = out.data() + size_t(y) * rgb.width() * 2;
    for (int x = 0; x < w; x += 2) {
      const Ycc a = ToYcc(line[x], bt709, full), b = ToYcc(line[x + 1], bt709, full);
      const uint8_t y0 = Clamp8(a.y), y1 = Clamp8(b.y);
      // The two pixels share one chroma sample, the mean of both, rounded only once.
      const uint8_t cb = Clamp8((a.cb + b.cb) / 2), cr = Clamp8((a.cr + b.cr) / 2);
      if (uyvy) {
        o[0] = cb, o[1] = y0, o[2] = cr, o[3] = y1;
      } else {
        o[0] = y0, o[1] = cb, o[2] = y1, o[3] = cr;
      }
      o += 4;
    }
  }
  return out;
}

}  // namespace

const char *IoctlName(unsigned long r) {
  switch (r) {
// Each N(x) becomes a case that returns the constant's own name, so a further request needs one
// more entry in the list. Requests not listed share one name in the log.
#define N(x) \
  case x:    \
    return #x;
    N(VIDIOC_QUERYCAP) N(VIDIOC_ENUM_FMT) N(VIDIOC_G_FMT) N(VIDIOC_S_FMT) N(VIDIOC_TRY_FMT)
    N(VIDIOC_ENUM_FRAMESIZES) N(VIDIOC_ENUM_FRAMEINTERVALS) N(VIDIOC_G_PARM) N(VIDIOC_S_PARM)
    N(VIDIOC_ENUMINPUT) N(VIDIOC_G_INPUT) N(VIDIOC_S_INPUT) N(VIDIOC_ENUMSTD) N(VIDIOC_G_STD)
    N(VIDIOC_S_STD) N(VIDIOC_QUERYSTD) N(VIDIOC_REQBUFS) N(VIDIOC_QUERYBUF) N(VIDIOC_QBUF)
    N(VIDIOC_DQBUF) N(VIDIOC_STREAMON) N(VIDIOC_STREAMOFF) N(VIDIOC_QUERYCTRL)
    N(VIDIOC_QUERY_EXT_CTRL) N(VIDIOC_QUERYMENU) N(VIDIOC_G_CTRL) N(VIDIOC_S_CTRL)
    N(VIDIOC_G_EXT_CTRLS) N(VIDIOC_S_EXT_CTRLS) N(VIDIOC_TRY_EXT_CTRLS)
#undef N
    default:
      return "VIDIOC_other";
  }
}

Device::Device() {
  // The table points back at this object, so it is valid only as long as the device lives at this
  // address.
  calls_.ctx = this;
  calls_.open = CallOpen;
  calls_.close = CallClose;
  calls_.ioctl = CallIoctl;
  calls_.mmap = CallMmap;
  calls_.munmap = CallMunmap;
  calls_.poll = CallPoll;
  calls_.listNodes = CallListNodes;
  // Looks the path up among the nodes, unplugged ones included; an unknown path gives an empty
  // serial.
  calls_.serialOf = [](void *ctx, const char *path) {
    auto *d = static_cast<Device *>(ctx);
    std::lock_guard<std::mutex> l(d->m_);
    for (const auto &n : d->nodes_)
      if (n->path == path)
        return n->serial;
    return std::string();
  };
}

Device::~Device() {
  {
    // The flag is set under the lock so that the pacer cannot miss it between its check and its
    // wait. The join comes before the buffers are freed because the pacer writes into them.
    std::lock_guard<std::mutex> l(m_);
    stopPacer_ = true;
  }
  cv_.notify_all();
  if (pacer_.joinable())
    pacer_.join();
  FreeBuffers();
  // Closes the descriptors that the caller left open.
  for (auto &o : opens_)
    ::close(o.first);
}

// The index returned and the number in the path are the same: the first node is 0 and /dev/video0.
// Values the caller has filled in are kept; only empty ones get a default.
int Device::AddNode(Node node) {
  std::lock_guard<std::mutex> l(m_);
  node.path = "/dev/video" + std::to_string(nodes_.size());
  if (node.busInfo.empty())
    node.busInfo = "usb-0000:00:14.0-" + std::to_string(nodes_.size() + 1);
  // A width of 0 means that no format was chosen: the first format is taken with its first listed
  // size, or with the largest one if it is stepwise.
  if (!node.formats.empty() && node.fmt.width == 0) {
    const Format &f = node.formats.front();
    node.fmt.pixelformat = f.fourcc;
    if (!f.sizes.empty()) {
      node.fmt.width = f.sizes.front().width;
      node.fmt.height = f.sizes.front().height;
    } else if (f.stepwise) {
      node.fmt.width = f.stepwise->max_width;
      node.fmt.height = f.stepwise->max_height;
    }
  }
  if (!node.standards.empty() && node.std == 0)
    node.std = node.standards.front().id;
  nodes_.push_back(std::make_unique<Node>(std::move(node)));
  // Runs parallel to nodes_ and must grow with it, since both are read with the same index.
  unplugged_.push_back(false);
  return int(nodes_.size()) - 1;
}

namespace {

// Fills the extended record; the older QUERYCTRL answer is narrowed from it on request. The value
// starts at the default.
Control MakeInt(uint32_t id, const char *name, int64_t min, int64_t max, uint64_t step, int64_t def,
                uint32_t flags = 0) {
  Control c;
  c.q.id = id;
  c.q.type = V4L2_CTRL_TYPE_INTEGER;
  CopyName(c.q.name, sizeof c.q.name, name);
  c.q.minimum = min;
  c.q.maximum = max;
  c.q.step = step;
  c.q.default_value = def;
  c.q.flags = flags;
  c.q.elem_size = sizeof(int32_t);
  c.q.elems = 1;
  c.value = def;
  return c;
}

// A heading, not a value: walking the controls shows it only through QUERY_EXT_CTRL, and reads and
// writes of it give EINVAL.
Control MakeClass(uint32_t id, const char *name) {
  Control c;
  c.q.id = id;
  c.q.type = V4L2_CTRL_TYPE_CTRL_CLASS;
  CopyName(c.q.name, sizeof c.q.name, name);
  c.q.flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
  return c;
}

}  // namespace

// Adds two nodes and returns the index of the first, the capture node. On an empty device that is
// 0, and the next camera gets 2.
int Device::AddUsbCamera(const std::string &card) {
  Node n;
  n.driver = "uvcvideo";
  n.card = card;
  // Intervals are seconds per frame, so {1, 30} is 30 frames a second. Uncompressed 1280x720 is
  // offered at 10 a second only, MJPEG at 30 and 15.
  Format yuyv{V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", 0, {{640, 480, {{1, 30}, {1, 15}}}, {1280, 720, {{1, 10}}}}};
  Format mjpg{V4L2_PIX_FMT_MJPEG, "Motion-JPEG", V4L2_FMT_FLAG_COMPRESSED,
              {{640, 480, {{1, 30}, {1, 15}}}, {1280, 720, {{1, 30}, {1, 15}}}}};
  n.formats = {yuyv, mjpg};
  n.inputs = {{"Camera 1", V4L2_INPUT_TYPE_CAMERA, 0, 0}};
  n.controls = {
      MakeClass(V4L2_CTRL_CLASS_USER | 1, "User Controls"),
      MakeInt(V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0),
      MakeInt(V4L2_CID_CONTRAST, "Contrast", 0, 95, 1, 32),
      MakeInt(V4L2_CID_SATURATION, "Saturation", 0, 100, 1, 64),
      MakeInt(V4L2_CID_GAMMA, "Gamma", 100, 300, 10, 100),
  };
  Control wb;
  wb.q.id = V4L2_CID_AUTO_WHITE_BALANCE;
  wb.q.type = V4L2_CTRL_TYPE_BOOLEAN;
  CopyName(wb.q.name, sizeof wb.q.name, "White Balance, Automatic");
  wb.q.maximum = 1;
  wb.q.step = 1;
  wb.q.default_value = 1;
  wb.q.elem_size = 4;
  wb.q.elems = 1;
  wb.value = 1;
  n.controls.push_back(wb);
  Control freq;
  freq.q.id = V4L2_CID_POWER_LINE_FREQUENCY;
  freq.q.type = V4L2_CTRL_TYPE_MENU;
  CopyName(freq.q.name, sizeof freq.q.name, "Power Line Frequency");
  freq.q.maximum = 2;
  freq.q.step = 1;
  freq.q.default_value = 1;
  freq.q.elem_size = 4;
  freq.q.elems = 1;
  freq.value = 1;
  freq.menu = {"Disabled", "50 Hz", "60 Hz"};
  n.controls.push_back(freq);
  // Inactive because automatic white balance starts switched on. This method installs no afterSet
  // hook, so the flag does not follow the switch by itself.
  n.controls.push_back(MakeInt(V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", 2800,
                               6500, 10, 4600, V4L2_CTRL_FLAG_INACTIVE));
  n.controls.push_back(MakeClass(V4L2_CTRL_CLASS_CAMERA | 1, "Camera Controls"));
  Control exp;
  exp.q.id = V4L2_CID_EXPOSURE_AUTO;
  exp.q.type = V4L2_CTRL_TYPE_MENU;
  CopyName(exp.q.name, sizeof exp.q.name, "Auto Exposure");
  exp.q.minimum = 0;
  exp.q.maximum = 3;
  exp.q.step = 1;
  exp.q.default_value = 3;
  exp.q.elem_size = 4;
  exp.q.elems = 1;
  exp.value = 3;
  // An empty name marks an index that the driver skips: QUERYMENU and a set both answer EINVAL for
  // 0 and 2.
  exp.menu = {"", "Manual Mode", "", "Aperture Priority Mode"};
  n.controls.push_back(exp);
  n.controls.push_back(MakeInt(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 3, 2047, 1, 250,
                               V4L2_CTRL_FLAG_INACTIVE));
  const int capture = AddNode(n);
  // UVC cameras bring a metadata node beside the capture node.
  Node meta;
  meta.driver = "uvcvideo";
  meta.card = card;
  // Without VIDEO_CAPTURE in its caps this node refuses the format calls and REQBUFS with EINVAL.
  meta.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  AddNode(meta);
  return capture;
}

int Device::AddAnalogGrabber(const std::string &card) {
  Node n;
  n.driver = "bttv";
  n.card = card;
  n.busInfo = "PCI:0000:03:00.0";
  n.deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_READWRITE;
  // The two sizes belong to the standards below: 576 lines at 25 frames a second, 480 lines at
  // 30000/1001.
  Format yuyv{V4L2_PIX_FMT_YUYV, "YUYV 4:2:2", 0, {{768, 576, {{1, 25}}}, {720, 480, {{1001, 30000}}}}};
  yuyv.colorspace = V4L2_COLORSPACE_SMPTE170M;
  n.formats = {yuyv};
  const v4l2_std_id all = V4L2_STD_PAL | V4L2_STD_NTSC | V4L2_STD_SECAM;
  // Composite1 carries NO_SIGNAL and S-Video NO_COLOR, but ENUMINPUT shows such a status only for
  // the input that is selected.
  n.inputs = {{"Television", V4L2_INPUT_TYPE_TUNER, 0, all},
              {"Composite1", V4L2_INPUT_TYPE_CAMERA, V4L2_IN_ST_NO_SIGNAL, all},
              {"S-Video", V4L2_INPUT_TYPE_CAMERA, V4L2_IN_ST_NO_COLOR, all}};
  n.standards = {{V4L2_STD_PAL, "PAL", 576, 768}, {V4L2_STD_NTSC, "NTSC", 480, 720},
                 {V4L2_STD_SECAM, "SECAM", 576, 768}};
  n.controls = {MakeClass(V4L2_CTRL_CLASS_USER | 1, "User Controls"),
                MakeInt(V4L2_CID_BRIGHTNESS, "Brightness", 0, 65535, 256, 32768),
                MakeInt(V4L2_CID_HUE, "Hue", 0, 65535, 256, 32768)};
  // The format is set here, so AddNode leaves it alone. PAL is the first standard and matches this
  // size and interval.
  n.fmt.pixelformat = V4L2_PIX_FMT_YUYV;
  n.fmt.width = 768;
  n.fmt.height = 576;
  n.interval = {1, 25};
  return AddNode(n);
}

// ---------------------------------------------------------------- pictures

QImage Device::ColourBars(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                       qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255),   qRgb(0, 0, 0)};
  // Patches aligned to 16 pixels, so that neither the 4:2:2 chroma nor the
  // JPEG blocks mix two colours.
  const int bw = std::max(16, (w / 8) & ~15);
  const int top = std::max(16, (h * 3 / 4) & ~15);
  for (int i = 0; i < 8; ++i)
    p.fillRect(i * bw, 0, i == 7 ? w - 7 * bw : bw, top, QColor(bars[i]));
  for (int i = 0; i < 8; ++i) {
    // Grey steps from 16 to 240, 32 apart.
    const int v = 16 + i * 32;
    p.fillRect(i * bw, top, i == 7 ? w - 7 * bw : bw, h - top, QColor(v, v, v));
  }
  return img;
}

void Device::SetPicture(const QImage &picture) {
  std::lock_guard<std::mutex> l(m_);
  picture_ = picture.convertToFormat(QImage::Format_RGB32);
  // The cached frame was encoded from the old picture; without this it would go on being
  // delivered.
  frameCache_.clear();
}

// Needs m_ held. A picture of another size is stretched without regard to its aspect; the fast
// mode picks existing pixels, so no blended colours appear.
QImage Device::PictureAtLocked(int w, int h) const {
  if (picture_.isNull())
    return ColourBars(w, h);
  if (picture_.size() == QSize(w, h))
    return picture_;
  return picture_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage Device::PictureAt(int w, int h) const {
  std::lock_guard<std::mutex> l(m_);
  return PictureAtLocked(w, h);
}

std::vector<uint8_t> Device::EncodeYuyv(const QImage &rgb, bool bt709, bool full) {
  return EncodePacked422(rgb, bt709, full, false);
}

std::vector<uint8_t> Device::EncodeUyvy(const QImage &rgb, bool bt709, bool full) {
  return EncodePacked422(rgb, bt709, full, true);
}

// The library allocates the output itself because buf starts as null, and tjFree gives it back.
// TJPF_BGRX is how a 32-bit RGB pixel lies in memory on a little-endian machine. When compression
// fails the result is empty.
std::vector<uint8_t> Device::EncodeJpeg(const QImage &img, int quality) {
  const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  tjhandle tj = tjInitCompress();
  unsigned char *buf = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> out;
  if (tjCompress2(tj, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(), TJPF_BGRX,
                  &buf, &size, TJSAMP_422, quality, 0) == 0)
    out.assign(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

std::vector<uint8_t> Device::EncodeFrame(int nodeIndex) const {
  std::lock_guard<std::mutex> l(m_);
  return EncodeFrameLocked(nodeIndex);
}

// Encodes the picture in the node's current format and size. An index out of range throws, through
// at(). Needs m_ held.
std::vector<uint8_t> Device::EncodeFrameLocked(int nodeIndex) const {
  const Node &n = *nodes_.at(nodeIndex);
  const QImage pic = PictureAtLocked(int(n.fmt.width), int(n.fmt.height));
  const Format *f = FindFormat(n, n.fmt.pixelformat);
  uint32_t enc = f ? f->ycbcrEnc : 0, quant = f ? f->quantization : 0, cs = f ? f->colorspace : 0;
  // Defaults are resolved with the kernel's own macros, the encoding first because the range is
  // asked for with it. The grabber's SMPTE170M gives BT.601 in limited range.
  if (enc == V4L2_YCBCR_ENC_DEFAULT)
    enc = V4L2_MAP_YCBCR_ENC_DEFAULT(cs);
  if (quant == V4L2_QUANTIZATION_DEFAULT)
    quant = V4L2_MAP_QUANTIZATION_DEFAULT(false, cs, enc);
  const bool bt709 = enc == V4L2_YCBCR_ENC_709, full = quant == V4L2_QUANTIZATION_FULL_RANGE;
  switch (n.fmt.pixelformat) {
    case V4L2_PIX_FMT_YUYV:
      return EncodeYuyv(pic, bt709, full);
    case V4L2_PIX_FMT_UYVY:
      return EncodeUyvy(pic, bt709, full);
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return EncodeJpeg(pic);
    case V4L2_PIX_FMT_RGB24: {
      // QImage pads its rows to 4 bytes: a width of 5 has 15 bytes of pixels in a row of 16. The
      // copy leaves the padding out.
      const QImage p = pic.convertToFormat(QImage::Format_RGB888);
      std::vector<uint8_t> out(size_t(p.width()) * 3 * p.height());
      for (int y = 0; y < p.height(); ++y)
        std::memcpy(out.data() + size_t(y) * p.width() * 3, p.constScanLine(y), size_t(p.width()) * 3);
      return out;
    }
    default:
      // For formats without an encoder the frame has the right size but one constant byte as its
      // content.
      return std::vector<uint8_t>(RealFrameBytes(n.fmt), 0x80);
  }
}

// ---------------------------------------------------------------- timing

void Device::SetPaced(double fps) {
  // The thread starts at the first call and is kept when the mode changes. PaceLoop divides by
  // fps, so it must be above zero.
  std::unique_lock<std::mutex> l(m_);
  mode_ = Mode::Paced;
  fps_ = fps;
  if (!pacer_.joinable())
    pacer_ = std::thread([this] { PaceLoop(); });
  cv_.notify_all();
}

void Device::SetOnDemand() {
  std::lock_guard<std::mutex> l(m_);
  mode_ = Mode::OnDemand;
}

void Device::SetFlood() {
  std::lock_guard<std::mutex> l(m_);
  mode_ = Mode::Flood;
  // Buffers queued before the switch are filled now; later ones are filled as QBUF or STREAMON
  // brings them. The loop ends because each fill takes one buffer out of the queue.
  if (streaming_)
    while (FillLocked({})) {
    }
}

void Device::PaceLoop() {
  std::unique_lock<std::mutex> l(m_);
  // Deadlines are added up from one start time, so time spent on encoding does not slow the rate.
  // 25 frames a second gives steps of 40000 microseconds.
  auto next = std::chrono::steady_clock::now();
  while (!stopPacer_) {
    if (mode_ != Mode::Paced) {
      // Outside paced mode the thread sleeps until something notifies. The deadline then starts
      // afresh, or the time spent asleep would be made up for by a burst of frames.
      cv_.wait(l);
      next = std::chrono::steady_clock::now();
      continue;
    }
    next += std::chrono::microseconds(int64_t(1e6 / fps_));
    // The condition looks only at the stop flag, because each ioctl that gets through to a node
    // notifies cv_ as well and must not cut a frame's wait short.
    cv_.wait_until(l, next, [this] { return stopPacer_; });
    // The lock was released during the wait, so mode and stream are checked again. If no buffer is
    // queued the frame is dropped, and the sequence number does not move.
    if (!stopPacer_ && mode_ == Mode::Paced && streaming_)
      FillLocked({});
  }
}

bool Device::DeliverFrame(const FrameOverride &over) {
  std::lock_guard<std::mutex> l(m_);
  return FillLocked(over);
}

bool Device::WaitForQueuedBuffer(int ms) {
  std::unique_lock<std::mutex> l(m_);
  // Woken by the notify that follows QBUF and STREAMON in Ioctl. Gives false when the time runs
  // out first.
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [this] {
    return streaming_ && std::any_of(buffers_.begin(), buffers_.end(), [](const Buffer &b) { return b.queued; });
  });
}

bool Device::WaitForStreaming(bool on, int ms) {
  std::unique_lock<std::mutex> l(m_);
  // Besides ioctls, closing the owning descriptor notifies too, so waiting for `false` also sees a
  // stream ended by close.
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return streaming_ == on; });
}

bool Device::FillLocked(const FrameOverride &over) {
  // No frame without a running stream on a node that is plugged in; the caller gets false.
  if (!streaming_ || streamNode_ < 0 || unplugged_[streamNode_])
    return false;
  // Takes the queued buffer with the lowest index, not the one queued first: with 2 queued before
  // 0, buffer 0 is filled first. The order of filling is kept in doneOrder_.
  auto it = std::find_if(buffers_.begin(), buffers_.end(), [](const Buffer &b) { return b.queued; });
  if (it == buffers_.end())
    return false;
  Buffer &b = *it;
  const std::vector<uint8_t> *bytes = over.bytes ? &*over.bytes : nullptr;
  if (!bytes) {
    // One encoded frame is used again until the picture, the format or the standard changes or the
    // buffers are freed. Anything else that alters the image must clear the cache too.
    if (frameCache_.empty())
      frameCache_ = EncodeFrameLocked(streamNode_);
    bytes = &frameCache_;
  }
  // Cut to the size of a buffer, so that longer override bytes cannot run into the next one.
  const size_t n = std::min(bytes->size(), bufSize_);
  // In flood mode the buffer already holds the frame after its first fill.
  if (!(mode_ == Mode::Flood && !over.bytes && b.bytesused == n && b.flags == 0))
    std::memcpy(mem_ + b.offset, bytes->data(), n);
  // The reported length can be overridden apart from the bytes copied, so a test can announce a
  // frame that is short or empty.
  b.bytesused = over.bytesused ? *over.bytesused : uint32_t(n);
  b.flags = over.flags;
  b.queued = false;
  b.done = true;
  // Only filled frames are counted, so the numbers have no gaps.
  b.sequence = sequence_++;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  b.stamp.tv_sec = ts.tv_sec;
  b.stamp.tv_usec = ts.tv_nsec / 1000;
  doneOrder_.push_back(int(&b - buffers_.data()));
  ++delivered_;
  UpdateReadableLocked();
  return true;
}

// Needs m_ held. The owner's eventfd is non-blocking: one read takes its count to zero, the next
// fails and ends the loop. An unplugged node stays readable, so that a poll returns and its caller
// finds out.
void Device::UpdateReadableLocked() {
  if (owner_ < 0)
    return;
  uint64_t v = 0;
  // Drain, then raise again if a buffer waits: readable exactly while one does.
  while (::read(owner_, &v, sizeof v) == sizeof v) {
  }
  if (!doneOrder_.empty() || (streamNode_ >= 0 && unplugged_[streamNode_])) {
    v = 1;
    (void)!::write(owner_, &v, sizeof v);
  }
}

// ---------------------------------------------------------------- faults

void Device::FailNext(unsigned long request, int err, int times) {
  // Errors wait in a queue for each request, and each call uses up one. With a count of 2 the next
  // two calls fail and the third is answered normally. A call on an unplugged node fails before it
  // reaches the queue and uses up nothing.
  std::lock_guard<std::mutex> l(m_);
  for (int i = 0; i < times; ++i)
    faults_[request].push_back(err);
}

void Device::Unplug(int node) {
  std::lock_guard<std::mutex> l(m_);
  // Opening then fails with ENOENT, ioctls fail with ENODEV, and the node leaves the list. Stream
  // and buffers are not touched. An index out of range throws.
  unplugged_.at(node) = true;
  // Wake every poll on the node, as the kernel does on disconnect.
  for (auto &o : opens_)
    if (o.second.node == node) {
      uint64_t v = 1;
      (void)!::write(o.first, &v, sizeof v);
    }
}

void Device::Replug(int node) {
  std::lock_guard<std::mutex> l(m_);
  // Clears the mark only: descriptors opened before work again, and a stream that nobody stopped
  // goes on delivering.
  unplugged_.at(node) = false;
}

bool Device::streaming() const {
  std::lock_guard<std::mutex> l(m_);
  return streaming_;
}

int Device::openDescriptors() const {
  std::lock_guard<std::mutex> l(m_);
  return int(opens_.size());
}

int Device::mappedBuffers() const {
  std::lock_guard<std::mutex> l(m_);
  return mapped_;
}

std::vector<std::string> Device::ioctlLog() const {
  std::lock_guard<std::mutex> l(m_);
  return log_;
}

void Device::clearLog() {
  std::lock_guard<std::mutex> l(m_);
  log_.clear();
}

// ---------------------------------------------------------------- calls

int Device::CallOpen(void *ctx, const char *path, int) {
  auto *d = static_cast<Device *>(ctx);
  std::lock_guard<std::mutex> l(d->m_);
  for (size_t i = 0; i < d->nodes_.size(); ++i)
    if (d->nodes_[i]->path == path) {
      if (d->unplugged_[i])
        return Fail(ENOENT);
      // A real descriptor, so that the system's poll can wait on it. Each open gets its own,
      // starting unreadable. The open flags are not looked at.
      const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (fd < 0)
        return -1;
      d->opens_[fd].node = int(i);
      return fd;
    }
  return Fail(ENOENT);
}

int Device::CallClose(void *ctx, int fd) {
  auto *d = static_cast<Device *>(ctx);
  {
    std::lock_guard<std::mutex> l(d->m_);
    // Erasing first makes a second close, or one of a foreign descriptor, end in EBADF without
    // touching the system's descriptor.
    if (!d->opens_.erase(fd))
      return Fail(EBADF);
    if (d->owner_ == fd) {
      // Closing the owner stops the stream and frees the buffers (their
      // mappings stay valid until unmapped, as with the kernel).
      d->streaming_ = false;
      d->owner_ = -1;
      d->streamNode_ = -1;
      // Only the bookkeeping goes here. The memfd and the device's own mapping stay until the next
      // REQBUFS or the destructor calls FreeBuffers.
      d->buffers_.clear();
      d->doneOrder_.clear();
      d->cv_.notify_all();
    }
  }
  return ::close(fd);
}

void *Device::CallMmap(void *ctx, void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  auto *d = static_cast<Device *>(ctx);
  std::lock_guard<std::mutex> l(d->m_);
  // Only the descriptor that made the buffers may map them, and the range must lie within the
  // block. The offsets are those QUERYBUF gives out.
  if (fd != d->owner_ || d->memfd_ < 0 || size_t(offset) + length > d->memSize_) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  void *p = ::mmap(addr, length, prot, flags, d->memfd_, offset);
  // Counts successful mappings only, so that a test can check that they have been undone.
  if (p != MAP_FAILED)
    ++d->mapped_;
  return p;
}

int Device::CallMunmap(void *ctx, void *addr, size_t length) {
  auto *d = static_cast<Device *>(ctx);
  {
    std::lock_guard<std::mutex> l(d->m_);
    // Counted down before the real call and whatever that returns, so a pointer that did not come
    // from CallMmap upsets the count.
    --d->mapped_;
  }
  return ::munmap(addr, length);
}

int Device::CallPoll(void *ctx, pollfd *fds, nfds_t nfds, int timeout) {
  auto *d = static_cast<Device *>(ctx);
  // Waits without the lock; holding it would keep the pacer from filling the very buffer that is
  // awaited. The results are corrected afterwards under the lock.
  const int r = ::poll(fds, nfds, timeout);
  if (r < 0)
    return r;
  std::lock_guard<std::mutex> l(d->m_);
  int ready = 0;
  for (nfds_t i = 0; i < nfds; ++i) {
    auto it = d->opens_.find(fds[i].fd);
    if (it != d->opens_.end()) {
      const bool gone = d->unplugged_[it->second.node];
      // An idle descriptor, with no stream running or not the owner, is reported as POLLERR. The
      // real poll has run first, so this can come only after the full timeout.
      const bool idle = !d->streaming_ || d->owner_ != fds[i].fd;
      if (gone || idle)
        fds[i].revents = short(POLLERR | (gone ? POLLHUP : 0));
      else if (fds[i].revents & POLLIN)
        fds[i].revents = d->doneOrder_.empty() ? 0 : (POLLIN | POLLRDNORM);
    }
    // Counted again because the corrections above can add or remove events. Descriptors that are
    // not from this device keep theirs.
    ready += fds[i].revents != 0;
  }
  return ready;
}

std::vector<std::string> Device::CallListNodes(void *ctx) {
  auto *d = static_cast<Device *>(ctx);
  std::lock_guard<std::mutex> l(d->m_);
  std::vector<std::string> out;
  for (size_t i = 0; i < d->nodes_.size(); ++i)
    if (!d->unplugged_[i])
      out.push_back(d->nodes_[i]->path);
  return out;
}

int Device::CallIoctl(void *ctx, int fd, unsigned long request, void *arg) {
  return static_cast<Device *>(ctx)->Ioctl(fd, request, arg);
}

// The lock is held for the whole request, so ioctls run one after the other.
int Device::Ioctl(int fd, unsigned long request, void *arg) {
  std::unique_lock<std::mutex> l(m_);
  // Logged before any check, so calls that fail are in the log as well.
  log_.push_back(IoctlName(request));
  auto o = opens_.find(fd);
  if (o == opens_.end())
    return Fail(EBADF);
  const int nodeIndex = o->second.node;
  if (unplugged_[nodeIndex])
    return Fail(ENODEV);
  auto f = faults_.find(request);
  if (f != faults_.end() && !f->second.empty()) {
    const int err = f->second.front();
    f->second.pop_front();
    return Fail(err);
  }
  const int r = NodeIoctl(fd, *nodes_[nodeIndex], nodeIndex, request, arg);
  // Lets WaitForQueuedBuffer and WaitForStreaming look again after a QBUF, STREAMON or STREAMOFF.
  cv_.notify_all();
  return r;
}

const Format *Device::FindFormat(const Node &n, uint32_t fourcc) const {
  for (const Format &f : n.formats)
    if (f.fourcc == fourcc)
      return &f;
  return nullptr;
}

// Completes a format whose fourcc and size are already settled. A YUYV row of 640 pixels has 1280
// bytes, an RGB24 row 1920, and compressed formats report 0.
void Device::FillPixFormat(const Node &n, v4l2_pix_format &p) const {
  const Format *f = FindFormat(n, p.pixelformat);
  p.field = V4L2_FIELD_NONE;
  p.bytesperline = (p.pixelformat == V4L2_PIX_FMT_MJPEG || p.pixelformat == V4L2_PIX_FMT_JPEG)
                       ? 0
                       : p.width * (p.pixelformat == V4L2_PIX_FMT_RGB24 ? 3 : 2);
  // Some nodes are made to report 0 here; their buffers still get the full size, as REQBUFS
  // computes it by itself.
  p.sizeimage = n.reportsZeroSizeimage ? 0 : uint32_t(RealFrameBytes(p));
  p.colorspace = f ? f->colorspace : uint32_t(V4L2_COLORSPACE_SRGB);
  p.ycbcr_enc = f ? f->ycbcrEnc : 0;
  p.quantization = f ? f->quantization : 0;
  p.xfer_func = 0;
  p.priv = 0;
  p.flags = 0;
}

bool Device::TrySize(const Node &, const Format &f, int &w, int &h) const {
  if (f.stepwise) {
    const auto &s = *f.stepwise;
    w = std::clamp<int>(w, s.min_width, s.max_width);
    h = std::clamp<int>(h, s.min_height, s.max_height);
    if (!f.continuous) {
      // Rounds down to a step counted from the minimum: with a minimum of 48 and a step of 16, a
      // width of 100 becomes 48 + 3 * 16 = 96.
      w = s.min_width + (w - int(s.min_width)) / int(s.step_width) * int(s.step_width);
      h = s.min_height + (h - int(s.min_height)) / int(s.step_height) * int(s.step_height);
    }
    return true;
  }
  // The nearest discrete size, as drivers choose.
  const FrameSize *best = nullptr;
  long bestD = 0;
  for (const FrameSize &s : f.sizes) {
    // The distance is the sum of both differences. Asked for 800x600, the USB camera scores 280
    // for 640x480 and 600 for 1280x720 and takes the first. On a tie the size listed earlier
    // stays.
    const long d = std::labs(long(s.width) - w) + std::labs(long(s.height) - h);
    if (!best || d < bestD)
      best = &s, bestD = d;
  }
  // Without any size listed, width and height stay as they were asked.
  if (!best)
    return false;
  w = best->width;
  h = best->height;
  return true;
}

void Device::FreeBuffers() {
  // Can be called with nothing allocated, which the error paths of REQBUFS rely on. Mappings made
  // by the caller are separate and live on. The owner and the streaming flag are left to the
  // calling code.
  if (memfd_ >= 0) {
    if (mem_)
      ::munmap(mem_, memSize_);
    ::close(memfd_);
  }
  memfd_ = -1;
  mem_ = nullptr;
  memSize_ = bufSize_ = 0;
  buffers_.clear();
  doneOrder_.clear();
  frameCache_.clear();
}

// Runs under the lock taken in Ioctl. Requests it does not know go on to ControlIoctl.
int Device::NodeIoctl(int fd, Node &n, int nodeIndex, unsigned long request, void *arg) {
  const bool capture = n.deviceCaps & V4L2_CAP_VIDEO_CAPTURE;
  // Busy from REQBUFS on, not only while streaming, since the buffers were sized for the current
  // format.
  const bool busy = owner_ >= 0 && streamNode_ == nodeIndex && !buffers_.empty();
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto *c = static_cast<v4l2_capability *>(arg);
      std::memset(c, 0, sizeof *c);
      CopyName(reinterpret_cast<char *>(c->driver), sizeof c->driver, n.driver);
      CopyName(reinterpret_cast<char *>(c->card), sizeof c->card, n.card);
      CopyName(reinterpret_cast<char *>(c->bus_info), sizeof c->bus_info, n.busInfo);
      c->version = 0x060100;
      c->device_caps = n.deviceCaps;
      c->capabilities = n.deviceCaps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto *e = static_cast<v4l2_fmtdesc *>(arg);
      // An index past the end gives EINVAL, which is how a caller walking the list finds its end.
      if (!capture || e->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || e->index >= n.formats.size())
        return Fail(EINVAL);
      const Format &f = n.formats[e->index];
      // The memset wipes the caller's index along with the rest, so it is put aside first;
      // ENUMINPUT and ENUMSTD do the same.
      const uint32_t index = e->index;
      std::memset(e, 0, sizeof *e);
      e->index = index;
      e->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      e->flags = f.flags;
      e->pixelformat = f.fourcc;
      CopyName(reinterpret_cast<char *>(e->description), sizeof e->description, f.description);
      return 0;
    }
    case VIDIOC_G_FMT: {
      auto *f = static_cast<v4l2_format *>(arg);
      if (!capture || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return Fail(EINVAL);
      f->fmt.pix = n.fmt;
      return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
      auto *f = static_cast<v4l2_format *>(arg);
      if (!capture || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return Fail(EINVAL);
      // Trying a format is allowed at any time; only setting one is refused while buffers exist.
      if (request == VIDIOC_S_FMT && busy)
        return Fail(EBUSY);
      v4l2_pix_format p = f->fmt.pix;
      // A fourcc the node lacks is not an error: the first format takes its place, and the caller
      // must read the answer to see it. The node needs at least one format.
      const Format *fm = FindFormat(n, p.pixelformat);
      if (!fm)
        fm = &n.formats.front();
      p.pixelformat = fm->fourcc;
      int w = int(p.width), h = int(p.height);
      TrySize(n, *fm, w, h);
      p.width = w;
      p.height = h;
      FillPixFormat(n, p);
      f->fmt.pix = p;
      if (request == VIDIOC_S_FMT) {
        // Only S_FMT stores the adjusted format. The cached frame belongs to the old one and goes.
        n.fmt = p;
        frameCache_.clear();
      }
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto *s = static_cast<v4l2_frmsizeenum *>(arg);
      const Format *fm = FindFormat(n, s->pixel_format);
      if (!fm)
        return Fail(EINVAL);
      if (fm->stepwise) {
        // A stepwise format has a single entry that describes the whole range.
        if (s->index != 0)
          return Fail(EINVAL);
        s->type = fm->continuous ? V4L2_FRMSIZE_TYPE_CONTINUOUS : V4L2_FRMSIZE_TYPE_STEPWISE;
        s->stepwise = *fm->stepwise;
        if (fm->continuous)
          s->stepwise.step_width = s->stepwise.step_height = 1;
        return 0;
      }
      if (s->index >= fm->sizes.size())
        return Fail(EINVAL);
      s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
      s->discrete.width = fm->sizes[s->index].width;
      s->discrete.height = fm->sizes[s->index].height;
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto *iv = static_cast<v4l2_frmivalenum *>(arg);
      const Format *fm = FindFormat(n, iv->pixel_format);
      if (!fm)
        return Fail(EINVAL);
      if (fm->stepwise) {
        // Stepwise formats answer with one fixed interval, and the size asked for is not checked.
        if (iv->index != 0)
          return Fail(EINVAL);
        iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        iv->discrete = {1, 30};
        return 0;
      }
      for (const FrameSize &s : fm->sizes)
        if (s.width == int(iv->width) && s.height == int(iv->height)) {
          if (iv->index >= s.intervals.size())
            return Fail(EINVAL);
          iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
          iv->discrete = s.intervals[iv->index];
          return 0;
        }
      return Fail(EINVAL);
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto *p = static_cast<v4l2_streamparm *>(arg);
      if (!capture || p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
        return Fail(EINVAL);
      if (request == VIDIOC_S_PARM) {
        if (busy && streaming_)
          return Fail(EBUSY);
        // Copied out because the answer below overwrites the same memory.
        const v4l2_fract want = p->parm.capture.timeperframe;
        const Format *fm = FindFormat(n, n.fmt.pixelformat);
        if (fm && want.denominator != 0)
          for (const FrameSize &s : fm->sizes)
            if (s.width == int(n.fmt.width) && s.height == int(n.fmt.height)) {
              // The nearest interval in seconds wins: 1/25 lies 0.007 from 1/30 and 0.027 from
              // 1/15, so the camera takes 1/30. A zero denominator skips the choice and keeps the
              // current interval.
              double bestD = 1e9;
              for (const v4l2_fract &iv : s.intervals) {
                const double d = std::fabs(double(iv.numerator) / iv.denominator -
                                           double(want.numerator) / want.denominator);
                if (d < bestD)
                  bestD = d, n.interval = iv;
              }
            }
      }
      std::memset(&p->parm, 0, sizeof p->parm);
      p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      // Both requests answer with the interval in use, which after a set need not be the one asked
      // for.
      p->parm.capture.timeperframe = n.interval;
      p->parm.capture.readbuffers = 0;
      return 0;
    }
    case VIDIOC_ENUMINPUT: {
      auto *in = static_cast<v4l2_input *>(arg);
      if (in->index >= n.inputs.size())
        return Fail(EINVAL);
      const Input &i = n.inputs[in->index];
      const uint32_t index = in->index;
      std::memset(in, 0, sizeof *in);
      in->index = index;
      CopyName(reinterpret_cast<char *>(in->name), sizeof in->name, i.name);
      in->type = i.type;
      in->std = i.std;
      // The status tells of the current input only.
      in->status = index == n.input ? i.status : 0;
      in->capabilities = i.std ? V4L2_IN_CAP_STD : 0;
      return 0;
    }
    case VIDIOC_G_INPUT:
      if (n.inputs.empty())
        return Fail(ENOTTY);
      *static_cast<int *>(arg) = int(n.input);
      return 0;
    case VIDIOC_S_INPUT: {
      const int i = *static_cast<int *>(arg);
      if (i < 0 || size_t(i) >= n.inputs.size())
        return Fail(EINVAL);
      // Allocated buffers alone do not block a change of input, because the frame size stays the
      // same.
      if (busy && streaming_)
        return Fail(EBUSY);
      n.input = uint32_t(i);
      return 0;
    }
    case VIDIOC_ENUMSTD: {
      auto *s = static_cast<v4l2_standard *>(arg);
      // ENODATA means that the node has no standards at all, unlike EINVAL for an index past the
      // end.
      if (n.standards.empty())
        return Fail(ENODATA);
      if (s->index >= n.standards.size())
        return Fail(EINVAL);
      const Standard &st = n.standards[s->index];
      const uint32_t index = s->index;
      std::memset(s, 0, sizeof *s);
      s->index = index;
      s->id = st.id;
      CopyName(reinterpret_cast<char *>(s->name), sizeof s->name, st.name);
      // The height decides the timing: 480 lines get 525 total lines at 30000/1001 frames a
      // second, any other height 625 at 25.
      s->frameperiod = st.height == 480 ? v4l2_fract{1001, 30000} : v4l2_fract{1, 25};
      s->framelines = st.height == 480 ? 525 : 625;
      return 0;
    }
    case VIDIOC_G_STD:
      if (n.standards.empty())
        return Fail(ENODATA);
      *static_cast<v4l2_std_id *>(arg) = n.std;
      return 0;
    case VIDIOC_S_STD: {
      if (n.standards.empty())
        return Fail(ENODATA);
      const v4l2_std_id id = *static_cast<v4l2_std_id *>(arg);
      const Standard *st = nullptr;
      // The id is a set of bits, and the first listed standard that shares one wins. PAL and NTSC
      // asked together give PAL on the grabber.
      for (const Standard &s : n.standards)
        if (s.id & id) {
          st = &s;
          break;
        }
      if (!st)
        return Fail(EINVAL);
      if (busy)
        return Fail(EBUSY);
      n.std = st->id;
      // The standard dictates the frame size: NTSC moves the grabber to 720x480. That is why
      // existing buffers block the change above.
      n.fmt.width = st->width;
      n.fmt.height = st->height;
      FillPixFormat(n, n.fmt);
      n.interval = st->height == 480 ? v4l2_fract{1001, 30000} : v4l2_fract{1, 25};
      frameCache_.clear();
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto *rb = static_cast<v4l2_requestbuffers *>(arg);
      if (!capture || rb->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || rb->memory != V4L2_MEMORY_MMAP)
        return Fail(EINVAL);
      // The whole device has one set of buffers, so a second descriptor is refused even when it
      // belongs to another node.
      if (owner_ >= 0 && owner_ != fd)
        return Fail(EBUSY);
      if (streaming_)
        return Fail(EBUSY);
      // The old buffers go first in any case, so a count of 0 is the way to release them and give
      // up ownership.
      FreeBuffers();
      owner_ = -1;
      streamNode_ = -1;
      if (rb->count == 0)
        return 0;
      // The count is held to 2..8 and reported back: asking for 1 gives 2.
      const uint32_t count = std::clamp<uint32_t>(rb->count, 2, 8);
      const size_t page = size_t(sysconf(_SC_PAGESIZE));
      // Rounded up to whole pages because mmap takes only page-aligned offsets. YUYV at 720x480
      // needs 691200 bytes, which becomes 169 pages of 4096, or 692224.
      bufSize_ = (RealFrameBytes(n.fmt) + page - 1) / page * page;
      memSize_ = bufSize_ * count;
      // A memfd can be mapped twice, so that what is written through mem_ shows up in the caller's
      // own mapping.
      memfd_ = memfd_create("fake-v4l2-buffers", MFD_CLOEXEC);
      if (memfd_ < 0 || ftruncate(memfd_, off_t(memSize_)) != 0) {
        FreeBuffers();
        return Fail(ENOMEM);
      }
      mem_ = static_cast<uint8_t *>(::mmap(nullptr, memSize_, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_, 0));
      if (mem_ == MAP_FAILED) {
        // MAP_FAILED is not null, and FreeBuffers would try to unmap it.
        mem_ = nullptr;
        FreeBuffers();
        return Fail(ENOMEM);
      }
      buffers_.resize(count);
      for (uint32_t i = 0; i < count; ++i)
        buffers_[i].offset = i * bufSize_;
      // Ownership is taken only once everything has been allocated, so a failed request leaves the
      // device free.
      owner_ = fd;
      streamNode_ = nodeIndex;
      rb->count = count;
      rb->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
      auto *b = static_cast<v4l2_buffer *>(arg);
      // The three buffer calls answer only the descriptor that owns the buffers.
      if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP || fd != owner_)
        return Fail(EINVAL);
      if (request == VIDIOC_DQBUF) {
        if (!streaming_)
          return Fail(EINVAL);
        // Never waits, whatever flags the node was opened with; the caller is expected to poll.
        if (doneOrder_.empty())
          return Fail(EAGAIN);
        const int i = doneOrder_.front();
        doneOrder_.pop_front();
        Buffer &bf = buffers_[i];
        // Neither queued nor done now: the buffer is with the caller until QBUF returns it.
        bf.done = false;
        b->index = uint32_t(i);
        b->bytesused = bf.bytesused;
        b->flags = bf.flags | V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        b->field = V4L2_FIELD_NONE;
        b->sequence = bf.sequence;
        b->timestamp = bf.stamp;
        b->length = uint32_t(bufSize_);
        b->m.offset = uint32_t(bf.offset);
        // Taking the last done buffer must make the descriptor unreadable again.
        UpdateReadableLocked();
        return 0;
      }
      if (b->index >= buffers_.size())
        return Fail(EINVAL);
      Buffer &bf = buffers_[b->index];
      if (request == VIDIOC_QUERYBUF) {
        b->length = uint32_t(bufSize_);
        b->m.offset = uint32_t(bf.offset);
        b->flags = V4L2_BUF_FLAG_MAPPED | (bf.queued ? V4L2_BUF_FLAG_QUEUED : 0) |
                   (bf.done ? V4L2_BUF_FLAG_DONE : 0);
        b->bytesused = bf.bytesused;
        return 0;
      }
      // A buffer already waiting to be filled or to be fetched cannot be queued again. Queueing
      // before STREAMON is allowed.
      if (bf.queued || bf.done)
        return Fail(EINVAL);
      bf.queued = true;
      // In flood mode the frame is ready before QBUF returns.
      if (mode_ == Mode::Flood && streaming_)
        FillLocked({});
      return 0;
    }
    case VIDIOC_STREAMON:
      if (fd != owner_ || buffers_.empty())
        return Fail(EINVAL);
      streaming_ = true;
      // Numbering starts again with each stream, and buffers queued earlier are kept.
      sequence_ = 0;
      if (mode_ == Mode::Flood)
        while (FillLocked({})) {
        }
      return 0;
    case VIDIOC_STREAMOFF:
      // With no owner at all the call succeeds, as stopping a stopped stream does no harm.
      if (fd != owner_ && owner_ >= 0)
        return Fail(EBUSY);
      streaming_ = false;
      // Frames not yet fetched are lost. The memory stays, but the caller must queue the buffers
      // again before the next stream gives any.
      for (Buffer &b : buffers_)
        b.queued = b.done = false;
      doneOrder_.clear();
      UpdateReadableLocked();
      return 0;
    default:
      return ControlIoctl(n, request, arg);
  }
}

Control *Device::FindControl(Node &n, uint32_t id) {
  for (Control &c : n.controls)
    if (c.q.id == id)
      return &c;
  return nullptr;
}

// As the kernel's control framework: clamp to the range, round to the step.
int Device::SetControl(Node &n, Control &c, int64_t v, bool apply) {
  const auto &q = c.q;
  // The checks go from the firmest refusal down; a control that is merely inactive is refused only
  // on nodes set up that way, and then not for a TRY.
  if (q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_DISABLED))
    return Fail(EACCES);
  if (q.flags & V4L2_CTRL_FLAG_GRABBED)
    return Fail(EBUSY);
  if (n.refusesInactiveSets && (q.flags & V4L2_CTRL_FLAG_INACTIVE) && apply)
    return Fail(EACCES);
  switch (q.type) {
    case V4L2_CTRL_TYPE_BUTTON:
      // A button holds no value: nothing is stored and the hook does not run.
      return 0;
    case V4L2_CTRL_TYPE_BOOLEAN:
      v = v != 0;
      break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
      if (v < q.minimum || v > q.maximum)
        return Fail(ERANGE);
      // Within the range, but a hole in the menu.
      if (q.type == V4L2_CTRL_TYPE_MENU && size_t(v) < c.menu.size() && c.menu[size_t(v)].empty())
        return Fail(EINVAL);
      break;
    default: {
      // std::clamp needs a range that is not reversed, so such a control is refused first.
      if (q.maximum < q.minimum)
        return Fail(ERANGE);
      const int64_t step = q.step ? int64_t(q.step) : 1;
      v = std::clamp<int64_t>(v, q.minimum, q.maximum);
      // Half a step is added so that the division rounds to the nearest: from 2800 in steps of 10,
      // 4604 gives 4600 and 4605 gives 4610. Rounding can pass the maximum: 65535 in 0..65535 by
      // 256 becomes 65536, and the correction below takes it back to 65280.
      v = q.minimum + (v - q.minimum + step / 2) / step * step;
      if (v > q.maximum)
        v -= step;
    }
  }
  // A TRY stops after the checks. The hook runs after the value is stored and with the device's
  // lock held, so it must work on the node it is given; a device method that takes the lock would
  // hang.
  if (apply) {
    c.value = v;
    if (n.afterSet)
      n.afterSet(n, c.q.id);
  }
  return 0;
}

int Device::ControlIoctl(Node &n, unsigned long request, void *arg) {
  switch (request) {
    case VIDIOC_QUERY_EXT_CTRL:
    case VIDIOC_QUERYCTRL: {
      uint32_t id = request == VIDIOC_QUERYCTRL ? static_cast<v4l2_queryctrl *>(arg)->id
                                                : static_cast<v4l2_query_ext_ctrl *>(arg)->id;
      const Control *found = nullptr;
      if (id & (V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND)) {
        // With a NEXT flag the answer is the smallest id above the one given, so the controls need
        // not be sorted. Starting from 0 on the USB camera, the extended query finds the user
        // class heading first, the older one skips headings and finds Brightness.
        const uint32_t after = id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        for (const Control &c : n.controls)
          if (c.q.id > after && (!found || c.q.id < found->q.id) &&
              (request == VIDIOC_QUERY_EXT_CTRL || c.q.type != V4L2_CTRL_TYPE_CTRL_CLASS))
            found = &c;
      } else {
        found = FindControl(n, id);
      }
      if (!found)
        return Fail(EINVAL);
      if (request == VIDIOC_QUERY_EXT_CTRL) {
        *static_cast<v4l2_query_ext_ctrl *>(arg) = found->q;
        return 0;
      }
      auto *q = static_cast<v4l2_queryctrl *>(arg);
      std::memset(q, 0, sizeof *q);
      q->id = found->q.id;
      q->type = found->q.type;
      std::memcpy(q->name, found->q.name, sizeof q->name);
      // The older structure has 32-bit fields, so the 64-bit limits are narrowed.
      q->minimum = int32_t(found->q.minimum);
      q->maximum = int32_t(found->q.maximum);
      q->step = int32_t(found->q.step);
      q->default_value = int32_t(found->q.default_value);
      q->flags = found->q.flags;
      return 0;
    }
    case VIDIOC_QUERYMENU: {
      auto *m = static_cast<v4l2_querymenu *>(arg);
      Control *c = FindControl(n, m->id);
      if (!c || (c->q.type != V4L2_CTRL_TYPE_MENU && c->q.type != V4L2_CTRL_TYPE_INTEGER_MENU) ||
          int64_t(m->index) < c->q.minimum || int64_t(m->index) > c->q.maximum)
        return Fail(EINVAL);
      if (c->q.type == V4L2_CTRL_TYPE_MENU) {
        // A hole answers EINVAL like an index out of range, so a caller listing the menu has to go
        // on to the maximum instead of stopping at the first error.
        if (m->index >= c->menu.size() || c->menu[m->index].empty())
          return Fail(EINVAL);
        CopyName(reinterpret_cast<char *>(m->name), sizeof m->name, c->menu[m->index]);
      } else {
        if (m->index >= c->intMenu.size())
          return Fail(EINVAL);
        m->value = c->intMenu[m->index];
      }
      return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
      auto *v = static_cast<v4l2_control *>(arg);
      Control *c = FindControl(n, v->id);
      if (!c || c->q.type == V4L2_CTRL_TYPE_CTRL_CLASS)
        return Fail(EINVAL);
      if (request == VIDIOC_G_CTRL) {
        if (c->q.flags & V4L2_CTRL_FLAG_WRITE_ONLY || c->q.type == V4L2_CTRL_TYPE_BUTTON)
          return Fail(EACCES);
        v->value = int32_t(c->value);
        return 0;
      }
      // SetControl has already set errno, so it must not be overwritten here.
      if (SetControl(n, *c, v->value, true) != 0)
        return -1;
      // Reports what was stored after clamping and rounding, not what was asked.
      v->value = int32_t(c->value);
      return 0;
    }
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_TRY_EXT_CTRLS: {
      auto *e = static_cast<v4l2_ext_controls *>(arg);
      // Controls are handled one at a time. When one fails, the sets before it stay in force, and
      // error_idx names the one that failed.
      for (uint32_t i = 0; i < e->count; ++i) {
        v4l2_ext_control &x = e->controls[i];
        Control *c = FindControl(n, x.id);
        if (!c || c->q.type == V4L2_CTRL_TYPE_CTRL_CLASS) {
          e->error_idx = i;
          return Fail(EINVAL);
        }
        if (request == VIDIOC_G_EXT_CTRLS) {
          if (c->q.flags & V4L2_CTRL_FLAG_WRITE_ONLY || c->q.type == V4L2_CTRL_TYPE_BUTTON) {
            e->error_idx = i;
            return Fail(EACCES);
          }
          // The value fields share one union, so the control's type decides which is valid: 64
          // bits for INTEGER64, 32 for the others.
          if (c->q.type == V4L2_CTRL_TYPE_INTEGER64)
            x.value64 = c->value;
          else
            x.value = int32_t(c->value);
          continue;
        }
        const int64_t want = c->q.type == V4L2_CTRL_TYPE_INTEGER64 ? x.value64 : x.value;
        if (SetControl(n, *c, want, request == VIDIOC_S_EXT_CTRLS) != 0) {
          e->error_idx = i;
          return -1;
        }
      }
      return 0;
    }
    default:
      // The end of the chain: a request that neither switch knows is answered like an ioctl the
      // driver lacks.
      return Fail(ENOTTY);
  }
}

}  // namespace fakev4l2
