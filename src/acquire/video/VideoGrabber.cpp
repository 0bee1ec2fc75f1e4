/*
 * Holds one open Video4Linux2 capture device together with its formats, sizes, inputs and TV
 * standards, and runs its preview. RefreshDevices finds the usable nodes, SetVideoDevice opens one
 * and reads what the driver offers, and StartPreview sets the format and hands the descriptor to a
 * VideoStream, whose signals are passed on from here. The setters for size, format, input and
 * standard stop a running preview, make the change, read back what the driver settled on and start
 * again. fd_ is -1 while nothing is open, and lost_ marks a device that vanished during preview.
 */
#include "acquire/video/VideoGrabber.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "acquire/video/CameraProfiles.h"
#include "acquire/video/CuptureLogic.h"
#include "acquire/video/FrameConvert.h"
#include "base/DeviceIdentity.h"
#include "base/SafeWrite.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(VideoGrabber)
};

}  // namespace

namespace {

// Sizes tried with TRY_FMT on devices that offer a range of sizes.
constexpr QSize kCommonSizes[] = {{160, 120},   {320, 240},   {352, 288},   {640, 480},   {720, 480},
                                  {720, 576},   {768, 576},   {800, 600},   {1024, 768},  {1280, 720},
                                  {1280, 960},  {1280, 1024}, {1600, 1200}, {1920, 1080}, {2560, 1440},
                                  {2592, 1944}, {3840, 2160}};

// Driver strings are arrays of fixed size. strnlen stops at the first zero byte or at n, so a name
// that fills its array without a terminator is not read past the end.
QString Text(const uint8_t *s, size_t n) {
  return QString::fromUtf8(reinterpret_cast<const char *>(s), int(strnlen(reinterpret_cast<const char *>(s), n)));
}

// The driver gives the time per frame, so the rate is the fraction turned over: 1/25 gives 25. A
// zero numerator gives 0 instead of a division by zero.
double Fps(const v4l2_fract &f) { return f.numerator ? double(f.denominator) / f.numerator : 0; }

}  // namespace

struct VideoGrabber::Private {
  // Filled from the driver's answers and not from what was asked for, because StartPreview gives
  // it to the stream as the layout of the incoming frames.
  v4l2_pix_format fmt{};  // the format the device is set to
};

VideoGrabber::VideoGrabber(const V4l2Calls &calls, QObject *parent)
    : CaptureSource(parent), calls_(calls), p_(std::make_unique<Private>()) {
  // Before the first capture thread exists: the environment is not for
  // changing while other threads may read it.
  static const bool once = (DisableLibV4lProcessing(), true);
  (void)once;
  stream_ = std::make_unique<VideoStream>(calls_, [this](QImage &frame) { MirrorFrame(frame); });
  connect(stream_.get(), &VideoStream::FrameArrived, this, &VideoGrabber::FrameArrived);
  connect(stream_.get(), &VideoStream::FrameCaptured, this, [this](const QImage &frame, qint64 number, double time) {
    emit FrameCaptureCompleted(frame, frame.width(), frame.height(), number, time, fc_TBitmap, QString(), true,
                               number);
  });
  connect(stream_.get(), &VideoStream::DeviceGone, this, &VideoGrabber::OnDeviceLost);
  connect(stream_.get(), &VideoStream::FramesStalled, this, [this] { emit NoFrames(true); });
  connect(stream_.get(), &VideoStream::FramesResumed, this, [this] { emit NoFrames(false); });
  connect(stream_.get(), &VideoStream::CaptureTimedOut, this, [this] {
    emit ErrorOccurred(Texts::tr("Видеокадр не получен: от устройства нет кадров"));
  });
  connect(stream_.get(), &VideoStream::StreamFailed, this, [this](int err) {
    // A failure that arrives once the preview has stopped has nothing left to end.
    if (!IsPreviewing())
      return;
    // Stopped before the signal goes out, so a receiver of StreamEnded finds the preview already
    // ended.
    StopPreview();
    emit StreamEnded(Texts::tr("Видеопоток остановлен: ") + ErrorText(err));
  });
}

// The stream's callback refers to this object, so the stream has to be stopped before the members
// go.
VideoGrabber::~VideoGrabber() { CloseDevice(); }

QString VideoGrabber::ErrorText(int err) {
  switch (err) {
    case EBUSY:
      return Texts::tr("Устройство занято");
    case ENODEV:
    case ENXIO:
    case ENOENT:
      return Texts::tr("Устройство отключено");
    case EACCES:
    case EPERM:
      return Texts::tr("Нет доступа к устройству");
    case EINVAL:
    case ERANGE:
      return Texts::tr("Устройство не принимает это значение");
    case ENOMEM:
      return Texts::tr("Не хватает памяти для видеобуферов");
    case EIO:
      return Texts::tr("Ошибка ввода-вывода устройства");
    // ENOTTY is the kernel's answer to a request the driver does not implement, and ENODATA the
    // one for TV standards on an input without them; to the user both mean the same.
    case ENODATA:
    case ENOTTY:
      return Texts::tr("Устройство не поддерживает эту настройку");
    default:
      return base::SystemErrorText(err);  // the shared Russian reasons
  }
}

void VideoGrabber::Report(const QString &what, int err) { emit ErrorOccurred(what + QStringLiteral(": ") + ErrorText(err)); }

// With no device open this fails the way a driver would, with errno set. The enumeration loops
// then end at their first call and the getters return their empty values, without a check of their
// own.
int VideoGrabber::Ioctl(unsigned long request, void *arg) const {
  if (fd_ < 0) {
    errno = ENODEV;
    return -1;
  }
  return V4l2Ioctl(calls_, fd_, request, arg);
}

QString VideoGrabber::DevicePath() const {
  return device_ >= 0 && device_ < int(nodes_.size()) ? QString::fromStdString(nodes_[device_].path) : QString();
}

QStringList VideoGrabber::DeviceKeys() const {
  QStringList out;
  for (const Node &n : nodes_)
    out << n.key;
  return out;
}

QString VideoGrabber::DeviceKey() const {
  return device_ >= 0 && device_ < int(nodes_.size()) ? nodes_[device_].key : QString();
}

// ------------------------------------------------------------------ devices

void VideoGrabber::RefreshDevices() {
  // The selection is remembered by path because indexes shift as nodes come and go: when the first
  // of two devices disappears, the second moves from index 1 to 0.
  const std::string current = device_ >= 0 ? nodes_[device_].path : std::string();
  std::vector<Node> found;
  for (const std::string &path : calls_.listNodes(calls_.ctx)) {
    // Video4Linux2 lets a node be opened more than once, so a device that is already open here can
    // be probed through a second descriptor. A node that cannot be opened is left out of the list.
    const int fd = calls_.open(calls_.ctx, path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    v4l2_capability cap{};
    if (V4l2Ioctl(calls_, fd, VIDIOC_QUERYCAP, &cap) == 0) {
      // capabilities describes the whole physical device, device_caps just this node. Where the
      // driver fills the second it must be used, or a node that cannot capture would pass for one
      // that can.
      const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
      // The metadata nodes of UVC cameras have no video capture.
      if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING))
        found.push_back({path, Text(cap.card, sizeof cap.card),
                         base::VideoDeviceKey(Text(cap.driver, sizeof cap.driver), Text(cap.card, sizeof cap.card),
                                              Text(cap.bus_info, sizeof cap.bus_info),
                                              calls_.serialOf ? QString::fromStdString(calls_.serialOf(calls_.ctx, path.c_str()))
                                                              : QString())});
    }
    calls_.close(calls_.ctx, fd);
  }
  nodes_ = std::move(found);
  QStringList cards;
  for (const Node &n : nodes_)
    cards << n.card;
  deviceNames_ = NumberDuplicateNames(cards);
  device_ = -1;
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (!current.empty() && nodes_[i].path == current)
      device_ = int(i);
  // The open device is no longer listed, so it is closed. One that is still listed stays open, and
  // only its index may change.
  if (device_ < 0 && fd_ >= 0)
    CloseDevice();
}

// The order matters: the stream uses the descriptor and stops first, the mirrors can be restored
// only while the descriptor is open, and then it is closed. A lost device takes no more controls,
// so that step is skipped for it. It also works with nothing open. device_ is left to the callers.
void VideoGrabber::CloseDevice() {
  StopPreview();
  stream_->DropConverter();
  if (fd_ >= 0) {
    if (!lost_)
      RestoreMirrorsOnClose();
    calls_.close(calls_.ctx, fd_);
  }
  fd_ = -1;
  formats_.clear();
  offered_.clear();
  sizes_.clear();
  inputs_.clear();
  standards_.clear();
  size_ = input_ = standard_ = -1;
  curFourcc_ = 0;
  curWidth_ = curHeight_ = 0;
}

bool VideoGrabber::SetVideoDevice(int index) {
  // After a loss fd_ is -1 while device_ keeps its index, so choosing the same device again gets
  // past this test and reopens it.
  if (index == device_ && fd_ >= 0)
    return true;
  CloseDevice();
  device_ = -1;
  lost_ = false;
  // A negative index means no device and counts as success; one past the end is a failure. The
  // previous device is closed in both cases.
  if (index < 0 || index >= int(nodes_.size())) {
    emit VideoDeviceSelected();
    return index < 0;
  }
  const int fd = calls_.open(calls_.ctx, nodes_[index].path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, because building the message may overwrite errno.
    const int err = errno;
    Report(Texts::tr("Не удалось открыть %1").arg(deviceNames_.value(index)), err);
    emit VideoDeviceSelected();
    return false;
  }
  // fd_ has to be set before the lists are loaded, since those requests go through Ioctl and would
  // fail without it. VideoDeviceSelected is sent last, when the lists are filled.
  fd_ = fd;
  device_ = index;
  LoadDeviceLists();
  ApplyMirrorsOnOpen();
  ApplyStoredProfile();
  emit VideoDeviceSelected();
  return true;
}

void VideoGrabber::LoadDeviceLists() {
  formats_.clear();
  // Indexes count up until the driver refuses one, which marks the end of the list. Formats that
  // cannot be converted are dropped here and so do not reach the sizes built from this list.
  for (uint32_t i = 0;; ++i) {
    v4l2_fmtdesc d{};
    d.index = i;
    d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(VIDIOC_ENUM_FMT, &d) != 0)
      break;
    if (CanConvert(d.pixelformat))
      formats_.push_back({d.pixelformat, Text(d.description, sizeof d.description),
                          (d.flags & V4L2_FMT_FLAG_COMPRESSED) != 0});
  }
  offered_.clear();
  for (const FormatEntry &f : formats_)
    for (const QSize &s : FrameSizes(f.fourcc)) {
      // The highest rate of this format at this size. It stays 0 when the driver lists no
      // intervals, which ranks the format last by speed in BuildSizes.
      double fps = 0;
      for (const auto &iv : FrameIntervals(f.fourcc, s))
        fps = std::max(fps, Fps({iv.first, iv.second}));
      offered_.push_back({{s.width(), s.height(), f.fourcc, fps}, f.compressed});
    }
  BuildSizes();

  inputs_.clear();
  for (uint32_t i = 0;; ++i) {
    v4l2_input in{};
    in.index = i;
    if (Ioctl(VIDIOC_ENUMINPUT, &in) != 0)
      break;
    inputs_.push_back({Text(in.name, sizeof in.name), in.status});
  }
  // If the driver does not tell its current input, or names one outside the list, the first is
  // assumed; without inputs the index stays -1.
  input_ = -1;
  int cur = 0;
  if (Ioctl(VIDIOC_G_INPUT, &cur) == 0 && cur >= 0 && cur < int(inputs_.size()))
    input_ = cur;
  else if (!inputs_.empty())
    input_ = 0;

  standards_.clear();
  // ENODATA: the device has no TV standards at all.
  for (uint32_t i = 0; i < 64; ++i) {
    v4l2_standard s{};
    s.index = i;
    if (Ioctl(VIDIOC_ENUMSTD, &s) != 0)
      break;
    standards_.push_back({s.id, Text(s.name, sizeof s.name)});
  }
  standard_ = -1;
  v4l2_std_id id = 0;
  if (!standards_.empty() && Ioctl(VIDIOC_G_STD, &id) == 0) {
    // A standard id is a set of bits. An equal set is looked for first; failing that, the first
    // entry sharing a bit is taken, so a device reporting PAL B alone still matches an entry for
    // all of PAL. The test on standard_ ends each loop at its first hit and skips the second loop
    // after an exact match.
    for (size_t i = 0; i < standards_.size() && standard_ < 0; ++i)
      if (standards_[i].id == id)
        standard_ = int(i);
    for (size_t i = 0; i < standards_.size() && standard_ < 0; ++i)
      if (standards_[i].id & id)
        standard_ = int(i);
  }
  // SelectSizeFromFormat compares the size read here with the list from BuildSizes, so it has to
  // come after both.
  ReadCurrentFormat();
  SelectSizeFromFormat();
}

void VideoGrabber::BuildSizes() {
  // One entry per size; at each size the format with the highest frame rate
  // (the driver's first on a tie), an uncompressed one first when they are
  // preferred and the size has one.
  std::map<std::pair<int, int>, Offer> bySize;
  for (const Offer &o : offered_) {
    const auto key = std::make_pair(o.size.width, o.size.height);
    auto it = bySize.find(key);
    if (it == bySize.end()) {
      bySize[key] = o;
      continue;
    }
    const Offer &had = it->second;
    // When uncompressed formats are preferred and just one of the two is compressed, that alone
    // decides; otherwise the rate does. With 640 x 480 as MJPEG at 30 and YUYV at 15 frames per
    // second, MJPEG is normally taken, and YUYV when uncompressed is preferred.
    const bool better = preferUncompressed_ && had.compressed != o.compressed ? !o.compressed
                                                                              : o.size.fps > had.size.fps;
    if (better)
      it->second = o;
  }
  // The map is ordered by its key, so the list rises by width and then by height: 640 x 480, 720 x
  // 480, 720 x 576.
  sizes_.clear();
  for (auto &e : bySize)
    sizes_.push_back(e.second.size);
}

// True if some size comes both compressed and uncompressed. Without such a size the preference
// does not alter what BuildSizes picks.
bool VideoGrabber::OffersUncompressedChoice() const {
  for (const Offer &a : offered_)
    for (const Offer &b : offered_)
      if (a.compressed && !b.compressed && a.size.width == b.size.width && a.size.height == b.size.height)
        return true;
  return false;
}

bool VideoGrabber::SetPreferUncompressed(bool on) {
  if (on == preferUncompressed_)
    return true;
  preferUncompressed_ = on;
  // With no device open only the wish is stored; LoadDeviceLists applies it when one is opened.
  if (fd_ < 0)
    return true;
  const QSize now(curWidth_, curHeight_);
  BuildSizes();
  // The size in use stays, in the format the choice now gives it.
  for (size_t i = 0; i < sizes_.size(); ++i)
    if (QSize(sizes_[i].width, sizes_[i].height) == now) {
      // The choice gives the format already in use, so the index is refreshed and the stream is
      // not interrupted.
      if (sizes_[i].fourcc == curFourcc_) {
        size_ = int(i);
        return true;
      }
      return SetVideoSize(int(i));
    }
  SelectSizeFromFormat();
  return true;
}

// If the driver does not answer, the previous values stay.
void VideoGrabber::ReadCurrentFormat() {
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(VIDIOC_G_FMT, &f) == 0) {
    p_->fmt = f.fmt.pix;
    curFourcc_ = f.fmt.pix.pixelformat;
    curWidth_ = int(f.fmt.pix.width);
    curHeight_ = int(f.fmt.pix.height);
  }
}

// Compares width and height alone, which is enough because sizes_ has one entry per size. With no
// match the first entry is selected, with an empty list -1.
void VideoGrabber::SelectSizeFromFormat() {
  size_ = sizes_.empty() ? -1 : 0;
  for (size_t i = 0; i < sizes_.size(); ++i)
    if (sizes_[i].width == curWidth_ && sizes_[i].height == curHeight_)
      size_ = int(i);
}

std::vector<QSize> VideoGrabber::FrameSizes(uint32_t fourcc) const {
  std::vector<QSize> out;
  for (uint32_t i = 0;; ++i) {
    v4l2_frmsizeenum s{};
    s.index = i;
    s.pixel_format = fourcc;
    if (Ioctl(VIDIOC_ENUM_FRAMESIZES, &s) != 0)
      break;
    if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      out.emplace_back(int(s.discrete.width), int(s.discrete.height));
      continue;
    }
    // A range: the common sizes inside it that the driver takes as they are,
    // and the largest size.
    const auto &r = s.stepwise;
    // A step of 0 is raised to 1 because it is used as a divisor below.
    const uint32_t sw = std::max<uint32_t>(1, r.step_width), sh = std::max<uint32_t>(1, r.step_height);
    // The step counts from the minimum, not from zero: with minimum 32 and step 32, width 640 fits
    // (608 = 19 * 32) and 720 does not (688 is no multiple). The range is tested first, so the
    // unsigned subtraction cannot wrap.
    auto fits = [&](const QSize &c) {
      const uint32_t w = uint32_t(c.width()), h = uint32_t(c.height());
      return w >= r.min_width && w <= r.max_width && h >= r.min_height && h <= r.max_height &&
             (w - r.min_width) % sw == 0 && (h - r.min_height) % sh == 0;
    };
    std::vector<QSize> candidates(std::begin(kCommonSizes), std::end(kCommonSizes));
    candidates.emplace_back(int(r.max_width), int(r.max_height));
    for (const QSize &c : candidates) {
      if (!fits(c) || std::find(out.begin(), out.end(), c) != out.end())
        continue;
      v4l2_format t{};
      t.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      t.fmt.pix.pixelformat = fourcc;
      t.fmt.pix.width = uint32_t(c.width());
      t.fmt.pix.height = uint32_t(c.height());
      t.fmt.pix.field = V4L2_FIELD_ANY;
      // TRY_FMT tells what the driver would set without changing the device. A candidate counts if
      // it comes back unaltered; ENOTTY means the driver lacks the request, and then the range
      // alone decides.
      const int rc = Ioctl(VIDIOC_TRY_FMT, &t);
      if ((rc == 0 && t.fmt.pix.pixelformat == fourcc && int(t.fmt.pix.width) == c.width() &&
           int(t.fmt.pix.height) == c.height()) ||
          (rc != 0 && errno == ENOTTY))
        out.push_back(c);
    }
    // A range is reported as a single entry at index 0, so there is nothing further to ask for.
    break;
  }
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> VideoGrabber::FrameIntervals(uint32_t fourcc, QSize size) const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  // The limit ends the loop even for a driver that does not refuse an index.
  for (uint32_t i = 0; i < 64; ++i) {
    v4l2_frmivalenum iv{};
    iv.index = i;
    iv.pixel_format = fourcc;
    iv.width = uint32_t(size.width());
    iv.height = uint32_t(size.height());
    if (Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0)
      break;
    if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      // Callers divide by these numbers to get a rate, so a fraction with a zero part is dropped.
      if (iv.discrete.numerator && iv.discrete.denominator)
        out.emplace_back(iv.discrete.numerator, iv.discrete.denominator);
      continue;
    }
    // A range: its ends.
    out.emplace_back(iv.stepwise.min.numerator, iv.stepwise.min.denominator);
    // The longest interval is the lowest rate: a range from 1/30 to 1/5 gives 30 and then 5 frames
    // per second.
    out.emplace_back(iv.stepwise.max.numerator, iv.stepwise.max.denominator);
    break;
  }
  return out;
}

std::pair<uint32_t, uint32_t> VideoGrabber::FrameInterval() const {
  v4l2_streamparm p{};
  p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(VIDIOC_G_PARM, &p) != 0 || !(p.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
    return {0, 0};
  return {p.parm.capture.timeperframe.numerator, p.parm.capture.timeperframe.denominator};
}

QStringList VideoGrabber::VideoSizes() const {
  QStringList out;
  for (const SizeEntry &s : sizes_)
    out << QStringLiteral("%1 x %2").arg(s.width).arg(s.height);
  return out;
}

QStringList VideoGrabber::VideoInputs() const {
  QStringList out;
  for (const InputEntry &i : inputs_)
    out << i.name;
  return out;
}

QStringList VideoGrabber::AnalogVideoStandards() const {
  QStringList out;
  for (const StdEntry &s : standards_)
    out << s.name;
  return out;
}

// Asks the driver anew on each call; the status kept in inputs_ dates from the opening of the
// device, and a signal can come or go since.
uint32_t VideoGrabber::InputStatus(int index) const {
  v4l2_input in{};
  in.index = uint32_t(index);
  if (Ioctl(VIDIOC_ENUMINPUT, &in) != 0)
    return 0;
  return in.status;
}

// ------------------------------------------------------------------ changes

bool VideoGrabber::WithStreamStopped(const std::function<bool()> &change) {
  // Drivers answer EBUSY to such changes while stream buffers are allocated, hence the stop. The
  // preview is started again even if the change failed, so a refused choice does not end it.
  const bool was = IsPreviewing();
  StopPreview();
  const bool ok = change();
  // Must come before the restart: StartPreview sets the size that size_ points to, and an old
  // index would undo the change.
  SelectSizeFromFormat();
  if (was)
    StartPreview();
  emit StreamChanged();
  return ok;
}

bool VideoGrabber::ApplyFormat(uint32_t fourcc, int w, int h) {
  v4l2_format f{};
  f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(VIDIOC_G_FMT, &f) != 0)
    return false;
  // Nothing to set, but the format is still stored, because StartPreview passes it to the stream.
  if (f.fmt.pix.pixelformat == fourcc && int(f.fmt.pix.width) == w && int(f.fmt.pix.height) == h) {
    p_->fmt = f.fmt.pix;
    return true;
  }
  f.fmt.pix.pixelformat = fourcc;
  f.fmt.pix.width = uint32_t(w);
  f.fmt.pix.height = uint32_t(h);
  f.fmt.pix.field = V4L2_FIELD_ANY;
  // Line length and image size read above belong to the old format; zeros let the driver work them
  // out for the new one.
  f.fmt.pix.bytesperline = 0;
  f.fmt.pix.sizeimage = 0;
  if (Ioctl(VIDIOC_S_FMT, &f) != 0) {
    Report(Texts::tr("Не удалось установить размер кадра %1 x %2").arg(w).arg(h), errno);
    ReadCurrentFormat();
    return false;
  }
  // The driver may accept the request and still choose a nearby size or another format. What it
  // took is read back, so true means accepted, not necessarily exact.
  ReadCurrentFormat();
  return true;
}

bool VideoGrabber::SetVideoSize(int index) {
  if (index < 0 || index >= int(sizes_.size()))
    return false;
  const SizeEntry e = sizes_[size_t(index)];
  bool ok = false;
  WithStreamStopped([&] {
    ok = ApplyFormat(e.fourcc, e.width, e.height);
    return ok;
  });
  // Selected once more because the restart inside WithStreamStopped can read another format back
  // from the driver.
  SelectSizeFromFormat();
  return ok;
}

bool VideoGrabber::SetStreamFormat(uint32_t fourcc, QSize size, std::pair<uint32_t, uint32_t> interval) {
  bool ok = false;
  WithStreamStopped([&] {
    ok = ApplyFormat(fourcc, size.width(), size.height());
    // The rate follows the format, since setting a format may reset it. A zero in either part
    // leaves the rate as it is. If the rate is refused the result is false, though the new format
    // stays set.
    if (ok && interval.first && interval.second) {
      v4l2_streamparm p{};
      p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      p.parm.capture.timeperframe = {interval.first, interval.second};
      if (Ioctl(VIDIOC_S_PARM, &p) != 0) {
        Report(Texts::tr("Не удалось установить частоту кадров"), errno);
        ok = false;
      }
    }
    return ok;
  });
  SelectSizeFromFormat();
  return ok;
}

bool VideoGrabber::SetVideoInput(int index) {
  if (index < 0 || index >= int(inputs_.size()))
    return false;
  bool ok = false;
  WithStreamStopped([&] {
    int i = index;
    ok = Ioctl(VIDIOC_S_INPUT, &i) == 0;
    if (!ok)
      Report(Texts::tr("Не удалось выбрать вход «%1»").arg(inputs_[size_t(index)].name), errno);
    // Asked after a refusal as well, so input_ names the input the device really uses.
    int cur = 0;
    if (Ioctl(VIDIOC_G_INPUT, &cur) == 0 && cur >= 0 && cur < int(inputs_.size()))
      input_ = cur;
    // The input may bring another format (another standard, another size).
    ReadCurrentFormat();
    return ok;
  });
  SelectSizeFromFormat();
  return ok;
}

bool VideoGrabber::SetAnalogVideoStandard(int index) {
  if (index < 0 || index >= int(standards_.size()))
    return false;
  bool ok = false;
  WithStreamStopped([&] {
    v4l2_std_id id = standards_[size_t(index)].id;
    ok = Ioctl(VIDIOC_S_STD, &id) == 0;
    if (ok)
      standard_ = index;
    else
      Report(Texts::tr("Не удалось установить стандарт %1").arg(standards_[size_t(index)].name), errno);
    // The standard sets the frame height (576 lines for PAL, 480 for NTSC).
    ReadCurrentFormat();
    return ok;
  });
  SelectSizeFromFormat();
  return ok;
}

// ------------------------------------------------------------------ streaming

bool VideoGrabber::StartPreview() {
  if (IsPreviewing())
    return true;
  if (fd_ < 0 || lost_)
    return false;
  if (size_ >= 0 && size_ < int(sizes_.size())) {
    const SizeEntry &e = sizes_[size_t(size_)];
    if (!ApplyFormat(e.fourcc, e.width, e.height))
      return false;
  } else {
    ReadCurrentFormat();
  }
  // Checked after the format was set, because the driver may have put another one in its place.
  if (!CanConvert(p_->fmt.pixelformat))
    return false;
  // Stays false for a format that is not in the list.
  bool compressed = false;
  for (const FormatEntry &f : formats_)
    if (f.fourcc == p_->fmt.pixelformat)
      compressed = f.compressed;
  VideoStream::Failure why;
  if (!stream_->Start(fd_, p_->fmt, compressed, &why)) {
    // An error number of 0 means the failure has no system reason, and its text is sent alone.
    if (why.err)
      Report(why.what, why.err);
    else
      emit ErrorOccurred(why.what);
    return false;
  }
  return true;
}

void VideoGrabber::StopPreview() { stream_->Stop(lost_); }

QImage VideoGrabber::LatestFrame() { return stream_->LatestFrame(); }

double VideoGrabber::CaptureThreadCpuSeconds() const { return stream_->CaptureThreadCpuSeconds(); }

VideoGrabber::Stats VideoGrabber::FrameStats() const { return stream_->FrameStats(); }

void VideoGrabber::CaptureFrameTo(FrameDestination dest, const QString &fileName) {
  // Without a preview no frame will come, so the failure is reported at once with an empty image.
  // Otherwise the answer arrives later, through the stream's FrameCaptured or CaptureTimedOut.
  if (!IsPreviewing()) {
    emit FrameCaptureCompleted(QImage(), 0, 0, 0, 0, dest, fileName, false, 0);
    return;
  }
  stream_->RequestCapture();
}

void VideoGrabber::OnDeviceLost() {
  if (!IsPreviewing())
    return;
  // Set before StopPreview, which passes it on to the stream.
  lost_ = true;
  StopPreview();
  if (fd_ >= 0)
    calls_.close(calls_.ctx, fd_);
  // CloseDevice is not used here: it would clear the lists, and device_ with them stays so that
  // the same device can be chosen again. DeviceLost is sent last, when the descriptor is closed
  // and a receiver may select another device.
  fd_ = -1;
  stream_->DropConverter();
  emit DeviceLost();
}
