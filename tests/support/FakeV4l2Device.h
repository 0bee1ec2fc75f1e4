#pragma once
// An in-process Video4Linux2 device behind the video layer's system-call
// table. It answers the ioctls the program and libv4lconvert issue as a
// kernel driver with the vb2 queue and the control framework would: kernel
// error codes, values clamped and rounded to the step, EBUSY for format
// changes while buffers exist. Buffers live in a memfd, so the layer's real
// mmap works on them; the device descriptor is an eventfd that is readable
// while a filled buffer waits, so poll(2) works unchanged.
//
// Frames come paced at a rate, on demand (DeliverFrame), or as fast as the
// reader takes them (Flood). Faults are injected once (FailNext), by
// unplugging the device, or by overriding the next frame's bytes and flags.

#include <QImage>
#include <QSize>

#include <linux/videodev2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquire/video/V4l2Calls.h"

namespace fakev4l2 {

struct FrameSize {
  int width = 0, height = 0;
  // Frame intervals offered at this size (seconds as numerator/denominator).
  std::vector<v4l2_fract> intervals{{1, 30}};
};

struct Format {
  Format() = default;
  Format(uint32_t f, std::string d, uint32_t fl, std::vector<FrameSize> s)
      : fourcc(f), description(std::move(d)), flags(fl), sizes(std::move(s)) {}
  uint32_t fourcc = 0;
  std::string description;
  uint32_t flags = 0;  // V4L2_FMT_FLAG_COMPRESSED for MJPEG
  std::vector<FrameSize> sizes;
  // When set, ENUM_FRAMESIZES reports this range instead of `sizes`.
  std::optional<v4l2_frmsize_stepwise> stepwise;
  bool continuous = false;
  // Colour description reported with the format and used to encode frames.
  uint32_t colorspace = V4L2_COLORSPACE_SRGB;
  uint32_t ycbcrEnc = V4L2_YCBCR_ENC_DEFAULT;
  uint32_t quantization = V4L2_QUANTIZATION_DEFAULT;
};

struct Input {
  std::string name;
  uint32_t type = V4L2_INPUT_TYPE_CAMERA;
  uint32_t status = 0;  // V4L2_IN_ST_NO_SIGNAL, V4L2_IN_ST_NO_COLOR, ...
  v4l2_std_id std = 0;
};

struct Standard {
  v4l2_std_id id = 0;
  std::string name;
  int height = 576;  // the frame height the standard gives
  int width = 768;
};

struct Control {
  v4l2_query_ext_ctrl q{};
  int64_t value = 0;
  std::vector<std::string> menu;        // menu item names ("" = index skipped)
  std::vector<int64_t> intMenu;         // integer menu values
};

// One video node.
struct Node {
  std::string path;
  std::string driver = "uvcvideo", card, busInfo;
  std::string serial;  // what the bus says of the device behind the node ("" = none)
  uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<Format> formats;
  std::vector<Input> inputs;
  std::vector<Standard> standards;
  std::vector<Control> controls;
  bool reportsZeroSizeimage = false;  // a driver that leaves sizeimage 0
  // A camera that refuses (EACCES) a value while its automatic mode makes it
  // inactive, as many UVC cameras do.
  bool refusesInactiveSets = false;
  // Called (under the device's lock) after a control of this node took a
  // new value, for clusters such as "automatic" making another inactive.
  std::function<void(Node &, uint32_t id)> afterSet;
  // Current state.
  v4l2_pix_format fmt{};
  uint32_t input = 0;
  v4l2_std_id std = 0;
  v4l2_fract interval{1, 30};
};

// What the next delivered frame looks like when a test overrides it.
struct FrameOverride {
  std::optional<std::vector<uint8_t>> bytes;  // written instead of the picture
  std::optional<uint32_t> bytesused;          // reported instead of the size written
  uint32_t flags = 0;                          // extra buffer flags (V4L2_BUF_FLAG_ERROR)
};

class Device {
 public:
  Device();
  ~Device();
  Device(const Device &) = delete;
  Device &operator=(const Device &) = delete;

  // The table that reaches this device (and nothing of the machine).
  const V4l2Calls &Calls() const { return calls_; }

  // Set-ups. Each adds nodes /dev/videoN in order and returns the index of
  // the capture node.
  // A USB camera: YUYV and MJPEG at 640 x 480 and 1280 x 720 (YUYV at
  // 720p only 10 frames per second), one input, no standard, a few controls,
  // and the metadata node a UVC camera has beside it.
  int AddUsbCamera(const std::string &card = "USB Camera: HD Webcam");
  // An analogue grabber: three inputs, PAL, NTSC, SECAM, 768 x 576 (PAL and
  // SECAM) and 720 x 480 (NTSC), YUYV.
  int AddAnalogGrabber(const std::string &card = "BT878 video (Osprey 210)");
  int AddNode(Node node);
  Node &node(int i) { return *nodes_.at(i); }
  int nodeCount() const { return int(nodes_.size()); }

  // The picture the device shows (scaled to each frame size; colour bars by
  // default).
  void SetPicture(const QImage &picture);
  // The picture as it is encoded at the given size (what a frame shows).
  QImage PictureAt(int width, int height) const;
  // The bytes of one frame of the current format of `node` from the picture.
  std::vector<uint8_t> EncodeFrame(int node) const;

  // Frame timing.
  void SetPaced(double fps);  // a frame every 1/fps seconds while streaming
  void SetOnDemand();         // frames only through DeliverFrame (the default)
  void SetFlood();            // every queued buffer comes back filled at once
  // Fills the next queued buffer of the streaming node; false when none is
  // queued or nothing streams.
  bool DeliverFrame(const FrameOverride &over = {});
  // Waits until the streaming node has a queued buffer (up to `ms`).
  bool WaitForQueuedBuffer(int ms = 5000);
  bool WaitForStreaming(bool on, int ms = 5000);

  // Faults.
  void FailNext(unsigned long request, int err, int times = 1);
  void Unplug(int node);
  // The same device back under its node, as after plugging it in again.
  void Replug(int node);

  // What happened, for the tests.
  bool streaming() const;
  int openDescriptors() const;
  int mappedBuffers() const;
  std::vector<std::string> ioctlLog() const;  // names of the ioctls, in order
  void clearLog();
  uint64_t framesDelivered() const { return delivered_; }

  // Encoders the tests also use for fixtures.
  static std::vector<uint8_t> EncodeYuyv(const QImage &rgb, bool bt709, bool fullRange);
  static std::vector<uint8_t> EncodeUyvy(const QImage &rgb, bool bt709, bool fullRange);
  static std::vector<uint8_t> EncodeJpeg(const QImage &rgb, int quality = 95);
  static QImage ColourBars(int width, int height);

 private:
  struct Open {
    int node = -1;
  };
  struct Buffer {
    size_t offset = 0;
    bool queued = false, done = false;
    uint32_t bytesused = 0, flags = 0;
    uint32_t sequence = 0;
    timeval stamp{};
  };

  static int CallOpen(void *, const char *, int);
  static int CallClose(void *, int);
  static int CallIoctl(void *, int, unsigned long, void *);
  static void *CallMmap(void *, void *, size_t, int, int, int, off_t);
  static int CallMunmap(void *, void *, size_t);
  static int CallPoll(void *, pollfd *, nfds_t, int);
  static std::vector<std::string> CallListNodes(void *);

  int Ioctl(int fd, unsigned long request, void *arg);
  int NodeIoctl(int fd, Node &n, int nodeIndex, unsigned long request, void *arg);
  int ControlIoctl(Node &n, unsigned long request, void *arg);
  Control *FindControl(Node &n, uint32_t id);
  int SetControl(Node &n, Control &c, int64_t value, bool apply);
  void FillPixFormat(const Node &n, v4l2_pix_format &f) const;
  bool TrySize(const Node &n, const Format &f, int &w, int &h) const;
  const Format *FindFormat(const Node &n, uint32_t fourcc) const;
  void FreeBuffers();
  bool FillLocked(const FrameOverride &over);
  void UpdateReadableLocked();
  void PaceLoop();
  QImage PictureAtLocked(int w, int h) const;
  std::vector<uint8_t> EncodeFrameLocked(int node) const;

  V4l2Calls calls_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::map<int, Open> opens_;
  std::vector<bool> unplugged_;
  std::map<unsigned long, std::deque<int>> faults_;
  std::vector<std::string> log_;
  QImage picture_;

  // The stream (one node streams at a time).
  int owner_ = -1;       // fd that owns the buffers
  int streamNode_ = -1;
  bool streaming_ = false;
  int memfd_ = -1;
  uint8_t *mem_ = nullptr;
  size_t memSize_ = 0, bufSize_ = 0;
  std::vector<Buffer> buffers_;
  std::deque<int> doneOrder_;
  uint32_t sequence_ = 0;
  std::vector<uint8_t> frameCache_;  // encoded frame for the current format
  int mapped_ = 0;
  std::atomic<uint64_t> delivered_{0};

  enum class Mode { OnDemand, Paced, Flood } mode_ = Mode::OnDemand;
  double fps_ = 30;
  std::thread pacer_;
  bool stopPacer_ = false;
};

const char *IoctlName(unsigned long request);

}  // namespace fakev4l2
