// Aravis's headers come first: GLib names a struct member `signals`, which
// Qt's keyword of that name would break.
#include <arv.h>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamErrors.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "acquire/genicam/GenicamPixels.h"

namespace {

using genicam::Failed;
using genicam::Text;

std::mutex &SystemMutex() {
  static std::mutex m;
  return m;
}

// The threads that stop cameras and let them go, by camera id. Never freed:
// a close may still run while the program's static objects are destroyed.
struct Closings {
  std::mutex mutex;
  std::condition_variable changed;
  std::multiset<QString> ids;
};

Closings &TheClosings() {
  static auto *closings = new Closings;
  return *closings;
}

// Runs `job`, which may wait for a camera that does not answer, on a thread
// that nothing joins.
template <class Job>
void RunClosing(const QString &id, Job job) {
  Closings &c = TheClosings();
  {
    const std::lock_guard lock(c.mutex);
    c.ids.insert(id);
  }
  std::thread([id, job = std::move(job)]() mutable {
    job();
    Closings &c = TheClosings();
    {
      const std::lock_guard lock(c.mutex);
      c.ids.erase(c.ids.find(id));
    }
    c.changed.notify_all();
  }).detach();
}

// Waits for the closings of camera `id`, or of every camera when null.
bool WaitClosings(const QString *id, int timeoutMs) {
  Closings &c = TheClosings();
  std::unique_lock lock(c.mutex);
  return c.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return id ? c.ids.count(*id) == 0 : c.ids.empty(); });
}

// How long Open waits for an earlier close of its camera: the transport's
// time-outs of a camera that stopped answering add up to some seconds.
constexpr int kReopenWaitMs = 20000;

// The capture thread's longest wait for a buffer, which bounds how long
// stopping waits for that thread.
constexpr guint64 kPopWaitUs = 20000;

// A bool raised once, that a thread can wait for.
class Flag {
 public:
  void Raise() {
    {
      const std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  bool WaitFor(int ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace

QString GenicamDeviceInfo::label() const {
  QString text = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
  if (!serial.isEmpty()) text += QStringLiteral(" (%1)").arg(serial);
  return text.isEmpty() ? id : text;
}

namespace genicam {

void UseTransports(Transports transports) {
  const std::lock_guard lock(SystemMutex());
  if (transports == Transports::FakeOnly) {
    arv_disable_interface("GigEVision");
    arv_disable_interface("USB3Vision");
    arv_enable_interface("Fake");
  } else {
    arv_enable_interface("GigEVision");
    arv_enable_interface("USB3Vision");
    arv_disable_interface("Fake");
  }
}

QList<GenicamDeviceInfo> ListCameras() {
  // Aravis keeps one device list per process.
  const std::lock_guard lock(SystemMutex());
  arv_update_device_list();
  QList<GenicamDeviceInfo> out;
  const unsigned n = arv_get_n_devices();
  for (unsigned i = 0; i < n; ++i)
    out.append({Text(arv_get_device_id(i)), Text(arv_get_device_vendor(i)), Text(arv_get_device_model(i)),
                Text(arv_get_device_serial_nbr(i)), Text(arv_get_device_protocol(i))});
  return out;
}

bool WaitForClosing(int timeoutMs) { return WaitClosings(nullptr, timeoutMs); }

}  // namespace genicam

// What the object shares with the threads that watch its camera: the
// capture thread, the read that asks a silent camera whether it is there,
// and the transport's heartbeat. One per opening.
struct GenicamCamera::Watch : std::enable_shared_from_this<Watch> {
  std::mutex mutex;
  GenicamCamera *owner = nullptr;  // null once the camera is let go
  std::atomic<bool> lost{false};
  std::atomic<bool> asking{false};

  // From any thread: the camera is lost; the owner hears of it once.
  void Report() {
    if (lost.exchange(true)) return;
    const std::lock_guard lock(mutex);
    if (owner)
      QMetaObject::invokeMethod(
          owner, [owner = owner, self = shared_from_this()] { owner->OnLost(self.get()); }, Qt::QueuedConnection);
  }
  void Forget() {
    const std::lock_guard lock(mutex);
    owner = nullptr;
  }
};

struct GenicamCamera::Private {
  QString id;
  ArvCamera *camera = nullptr;
  ArvStream *stream = nullptr;
  std::shared_ptr<Watch> watch;
  std::thread thread;
  std::atomic<bool> stop{false};
  mutable std::mutex slot;
  QImage latest;
  QImage latestDeep;
  int latestBits = 8;
  quint64 latestId = 0;
  // Pictures and deep samples the capture thread converts into: a full
  // sensor's picture is 16 MB, too much to allocate for every frame.
  std::vector<QImage> pictures, samples;
  static constexpr size_t kPoolSize = 3;

  // A picture of `pool` that nobody else holds (the slot and the readers
  // hold copies), or a new place while the pool is short; null when all are
  // held. Capture thread only.
  QImage *FreeIn(std::vector<QImage> &pool) {
    const std::lock_guard lock(slot);
    for (QImage &img : pool)
      if (img.isNull() || img.isDetached()) return &img;
    if (pool.size() < kPoolSize) return &pool.emplace_back();
    return nullptr;
  }
};

GenicamCamera::GenicamCamera(QObject *parent) : QObject(parent), d_(std::make_unique<Private>()) {}

GenicamCamera::~GenicamCamera() { Close(); }

bool GenicamCamera::Open(const QString &id, QString *why) {
  Close();
  lost_ = false;
  // Until then the camera may still be ours from before; opening it again
  // would be refused. Past the wait the camera's own answer tells.
  WaitClosings(&id, kReopenWaitMs);
  GError *error = nullptr;
  d_->camera = arv_camera_new(id.toUtf8().constData(), &error);
  if (Failed(error, why) || !d_->camera) {
    if (d_->camera) g_clear_object(&d_->camera);
    return false;
  }
  d_->id = id;
  d_->watch = std::make_shared<Watch>();
  d_->watch->owner = this;
  // GigE Vision's heartbeat and USB3 Vision's failed transfers raise
  // control-lost on a thread of Aravis's.
  g_signal_connect_data(
      arv_camera_get_device(d_->camera), "control-lost",
      G_CALLBACK(+[](ArvDevice *, gpointer watch) { (*static_cast<std::shared_ptr<Watch> *>(watch))->Report(); }),
      new std::shared_ptr<Watch>(d_->watch),
      +[](gpointer watch, GClosure *) { delete static_cast<std::shared_ptr<Watch> *>(watch); }, GConnectFlags(0));
  return true;
}

void GenicamCamera::Close() {
  LetGo(IsStreaming());
  // The capture thread has ended: nobody converts into the pool any more.
  d_->pictures.clear();
  d_->samples.clear();
}

void GenicamCamera::LetGo(bool stopAcquisition) {
  if (d_->thread.joinable()) {
    d_->stop = true;
    d_->thread.join();  // short: the thread waits for a buffer kPopWaitUs at most
  }
  if (d_->watch) {
    d_->watch->Forget();
    d_->watch.reset();
  }
  ArvCamera *camera = std::exchange(d_->camera, nullptr);
  ArvStream *stream = std::exchange(d_->stream, nullptr);
  if (!camera && !stream) return;
  RunClosing(d_->id, [camera, stream, stopAcquisition] {
    if (stopAcquisition && camera) {
      GError *error = nullptr;
      arv_camera_stop_acquisition(camera, &error);
      g_clear_error(&error);
    }
    if (stream) g_object_unref(stream);
    if (camera) g_object_unref(camera);
  });
}

void GenicamCamera::OnLost(const Watch *watch) {
  if (!watch || watch != d_->watch.get()) return;  // an earlier opening's
  LetGo(IsStreaming());
  lost_ = true;
  emit CameraLost();
}

bool GenicamCamera::IsOpen() const { return d_->camera != nullptr; }

namespace {

// Decimation has no call of its own in Aravis: it is reached by the
// features' names, and counts only where both directions are there.
bool HasDecimation(ArvCamera *camera) {
  GError *error = nullptr;
  for (const char *name : {"DecimationHorizontal", "DecimationVertical"})
    if (!arv_camera_is_feature_available(camera, name, &error) || Failed(error, nullptr)) return false;
  return true;
}

// The steps both directions allow, by powers of two: the steps cameras
// commonly have, and a list that stays short where a camera allows every
// factor up to 16.
QList<int> PowerSteps(int minX, int maxX, int minY, int maxY) {
  QList<int> out;
  for (int f = 2; f <= std::min(maxX, maxY); f *= 2)
    if (f >= std::max(minX, minY)) out.append(f);
  return out;
}

bool SetBinning(ArvCamera *camera, int factor) {
  GError *error = nullptr;
  if (arv_camera_is_binning_available(camera, &error) && !error) {
    arv_camera_set_binning(camera, factor, factor, &error);
    return !Failed(error, nullptr);
  }
  return !Failed(error, nullptr) && factor == 1;
}

bool SetDecimation(ArvCamera *camera, int factor) {
  if (!HasDecimation(camera)) return factor == 1;
  GError *error = nullptr;
  for (const char *name : {"DecimationHorizontal", "DecimationVertical"}) {
    arv_camera_set_integer(camera, name, factor, &error);
    if (Failed(error, nullptr)) return false;
  }
  return true;
}

}  // namespace

QList<GenicamSize> GenicamCamera::Sizes() const {
  QList<GenicamSize> out;
  if (!d_->camera) return out;
  GError *error = nullptr;
  int w = 0, h = 0;
  arv_camera_get_sensor_size(d_->camera, &w, &h, &error);
  if (Failed(error, nullptr) || w <= 0 || h <= 0) return out;
  out.append({w, h, 1, 1});
  if (arv_camera_is_binning_available(d_->camera, &error) && !error) {
    int minX = 1, maxX = 1, minY = 1, maxY = 1;
    arv_camera_get_x_binning_bounds(d_->camera, &minX, &maxX, &error);
    if (!error) arv_camera_get_y_binning_bounds(d_->camera, &minY, &maxY, &error);
    if (!Failed(error, nullptr))
      for (int b : PowerSteps(minX, maxX, minY, maxY)) out.append({w / b, h / b, b, 1});
  }
  g_clear_error(&error);
  if (HasDecimation(d_->camera)) {
    gint64 minX = 1, maxX = 1, minY = 1, maxY = 1;
    arv_camera_get_integer_bounds(d_->camera, "DecimationHorizontal", &minX, &maxX, &error);
    if (!error) arv_camera_get_integer_bounds(d_->camera, "DecimationVertical", &minY, &maxY, &error);
    if (!Failed(error, nullptr))
      for (int d : PowerSteps(int(minX), int(std::min<gint64>(maxX, 64)), int(minY), int(std::min<gint64>(maxY, 64))))
        out.append({w / d, h / d, 1, d});
  }
  return out;
}

bool GenicamCamera::SetSize(const GenicamSize &size) {
  if (!d_->camera || IsStreaming()) return false;
  // The factor that goes back to 1 first: some cameras refuse binning and
  // decimation together.
  const bool ok = size.decimation == 1
                      ? SetDecimation(d_->camera, 1) && SetBinning(d_->camera, size.binning)
                      : SetBinning(d_->camera, 1) && SetDecimation(d_->camera, size.decimation);
  if (!ok) return false;
  GError *error = nullptr;
  arv_camera_set_region(d_->camera, 0, 0, size.width, size.height, &error);
  return !Failed(error, nullptr) && CurrentSize() == size;
}

GenicamSize GenicamCamera::CurrentSize() const {
  GenicamSize s;
  if (!d_->camera) return s;
  GError *error = nullptr;
  int x = 0, y = 0;
  arv_camera_get_region(d_->camera, &x, &y, &s.width, &s.height, &error);
  if (Failed(error, nullptr)) return {};
  if (arv_camera_is_binning_available(d_->camera, &error) && !error) {
    int by = 1;
    arv_camera_get_binning(d_->camera, &s.binning, &by, &error);
    if (Failed(error, nullptr)) s.binning = 1;
  }
  g_clear_error(&error);
  if (HasDecimation(d_->camera)) {
    s.decimation = int(arv_camera_get_integer(d_->camera, "DecimationHorizontal", &error));
    if (Failed(error, nullptr)) s.decimation = 1;
  }
  return s;
}

QList<uint32_t> GenicamCamera::PixelFormats() const {
  QList<uint32_t> out;
  if (!d_->camera) return out;
  GError *error = nullptr;
  guint n = 0;
  gint64 *codes = arv_camera_dup_available_pixel_formats(d_->camera, &n, &error);
  if (!Failed(error, nullptr) && codes)
    for (guint i = 0; i < n; ++i)
      if (IsGenicamFormatSupported(uint32_t(codes[i]))) out.append(uint32_t(codes[i]));
  g_free(codes);
  return out;
}

bool GenicamCamera::SetPixelFormat(uint32_t code) {
  if (!d_->camera || IsStreaming() || !IsGenicamFormatSupported(code)) return false;
  GError *error = nullptr;
  arv_camera_set_pixel_format(d_->camera, ArvPixelFormat(code), &error);
  return !Failed(error, nullptr) && PixelFormat() == code;
}

uint32_t GenicamCamera::PixelFormat() const {
  if (!d_->camera) return 0;
  GError *error = nullptr;
  const ArvPixelFormat f = arv_camera_get_pixel_format(d_->camera, &error);
  return Failed(error, nullptr) ? 0 : uint32_t(f);
}

bool GenicamCamera::SetFrameRate(double fps) {
  if (!d_->camera) return false;
  GError *error = nullptr;
  arv_camera_set_frame_rate(d_->camera, fps, &error);
  return !Failed(error, nullptr);
}

void *GenicamCamera::AravisDevice() const { return d_->camera ? arv_camera_get_device(d_->camera) : nullptr; }

bool GenicamCamera::Start(QString *why) {
  if (!d_->camera) return false;
  if (IsStreaming()) return true;
  GError *error = nullptr;
  const guint payload = arv_camera_get_payload(d_->camera, &error);
  if (Failed(error, why)) return false;
  arv_camera_set_acquisition_mode(d_->camera, ARV_ACQUISITION_MODE_CONTINUOUS, &error);
  if (Failed(error, why)) return false;
  d_->stream = arv_camera_create_stream(d_->camera, nullptr, nullptr, &error);
  if (Failed(error, why) || !d_->stream) {
    if (d_->stream) g_clear_object(&d_->stream);
    return false;
  }
  // A few buffers: the camera fills the next while we convert one.
  for (int i = 0; i < 4; ++i) arv_stream_push_buffer(d_->stream, arv_buffer_new(payload, nullptr));
  taken_ = 0;
  dropped_ = 0;
  sequence_ = 0;
  lastFrameId_ = 0;
  notified_ = false;
  ++generation_;
  {
    const std::lock_guard lock(d_->slot);
    d_->latest = {};
    d_->latestDeep = {};
  }
  arv_camera_start_acquisition(d_->camera, &error);
  if (Failed(error, why)) {
    g_clear_object(&d_->stream);
    return false;
  }
  d_->stop = false;
  d_->thread = std::thread([this] { Run(); });
  return true;
}

void GenicamCamera::Run() {
  using Clock = std::chrono::steady_clock;
  const std::shared_ptr<Watch> watch = d_->watch;
  // Converts into `pool`'s free picture, or into one of the frame's own
  // when readers hold them all; counts each picture that had to be made.
  auto convertInto = [this](std::vector<QImage> &pool, auto convert) {
    QImage own;
    QImage *target = d_->FreeIn(pool);
    if (!target) target = &own;
    const uchar *before = target->constBits();
    if (!convert(*target)) return QImage();
    if (target->constBits() != before) ++allocated_;
    return *target;
  };
  auto heard = Clock::now();  // the last buffer, or the last question
  while (!d_->stop.load() && !watch->lost.load()) {
    // A short wait, so that Stop is answered at once whatever the camera does.
    ArvBuffer *buffer = arv_stream_timeout_pop_buffer(d_->stream, kPopWaitUs);
    if (!buffer) {
      // A silent camera is asked whether it is there, on a thread of its
      // own: the read waits for the transport's time-outs if it is not.
      if (Clock::now() - heard >= std::chrono::milliseconds(kSilenceMs) && !watch->asking.exchange(true)) {
        heard = Clock::now();
        auto *device = ARV_DEVICE(g_object_ref(arv_camera_get_device(d_->camera)));
        RunClosing(d_->id, [device, watch] {
          guint32 value = 0;
          GError *error = nullptr;
          const bool answered = arv_device_read_register(device, 0, &value, &error);
          g_clear_error(&error);
          g_object_unref(device);
          if (!answered) watch->Report();
          watch->asking = false;
        });
      }
      continue;
    }
    heard = Clock::now();
    if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS ||
        arv_buffer_get_payload_type(buffer) != ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
      ++dropped_;
      arv_stream_push_buffer(d_->stream, buffer);
      continue;
    }
    size_t size = 0;
    const auto *data = static_cast<const uint8_t *>(arv_buffer_get_image_data(buffer, &size));
    const int w = arv_buffer_get_image_width(buffer);
    const int h = arv_buffer_get_image_height(buffer);
    const auto format = GenicamPixelFormat(arv_buffer_get_image_pixel_format(buffer));
    const quint64 frameId = arv_buffer_get_frame_id(buffer);
    const int bits = GenicamSampleBits(format);
    // Mirrored in the pool's own picture, which no reader shares yet.
    const bool mh = mirrorH_.load(), mv = mirrorV_.load();
    const QImage work = convertInto(d_->pictures, [&](QImage &out) {
      const bool ok = GenicamToRgb32(data, size, w, h, format, out);
      if (ok && (mh || mv)) out.mirror(mh, mv);
      return ok;
    });
    QImage deep;
    if (bits > 8 && !work.isNull())
      deep = convertInto(d_->samples, [&](QImage &out) {
        const bool ok = GenicamToGray16(data, size, w, h, format, out);
        if (ok && (mh || mv)) out.mirror(mh, mv);
        return ok;
      });
    arv_stream_push_buffer(d_->stream, buffer);
    if (work.isNull() || (bits > 8 && deep.isNull())) {
      ++dropped_;
      continue;
    }
    {
      const std::lock_guard lock(d_->slot);
      d_->latest = work;
      d_->latestDeep = std::move(deep);
      d_->latestBits = bits;
      d_->latestId = frameId;
    }
    ++taken_;
    lastFrameId_ = frameId;
    const quint64 seq = ++sequence_;
    if (!notified_.exchange(true))
      QMetaObject::invokeMethod(
          this,
          [this, seq, generation = generation_.load()] {
            if (generation != generation_.load()) return;
            notified_ = false;
            emit FrameReady(seq);
          },
          Qt::QueuedConnection);
  }
}

void GenicamCamera::Stop() {
  if (!d_->thread.joinable()) return;
  d_->stop = true;
  d_->thread.join();
  bool lost = d_->watch->lost.load();
  if (!lost) {
    // The camera is stopped on a thread of its own; a camera that answers
    // confirms it in time, one that does not is taken as lost.
    auto stopped = std::make_shared<Flag>();
    auto *camera = ARV_CAMERA(g_object_ref(d_->camera));
    RunClosing(d_->id, [camera, stream = std::exchange(d_->stream, nullptr), stopped] {
      GError *error = nullptr;
      arv_camera_stop_acquisition(camera, &error);
      g_clear_error(&error);
      if (stream) g_object_unref(stream);
      g_object_unref(camera);
      stopped->Raise();
    });
    lost = !stopped->WaitFor(kStopWaitMs);
  }
  if (!lost) return;
  // Told like a loss the watch found, after this call.
  LetGo(d_->stream != nullptr);
  lost_ = true;
  QMetaObject::invokeMethod(this, [this] { emit CameraLost(); }, Qt::QueuedConnection);
}

bool GenicamCamera::IsStreaming() const { return d_->thread.joinable(); }

QImage GenicamCamera::LatestFrame(QImage *deep, quint64 *frameId) const {
  const std::lock_guard lock(d_->slot);
  if (deep) *deep = d_->latestDeep;
  if (frameId) *frameId = d_->latestId;
  return d_->latest;
}

imagelib::DeepFrame GenicamCamera::LatestDeepFrame(quint64 *frameId) const {
  const std::lock_guard lock(d_->slot);
  if (frameId) *frameId = d_->latestId;
  imagelib::DeepFrame frame;
  frame.picture = d_->latest;
  frame.samples = d_->latestDeep;
  frame.bits = d_->latestDeep.isNull() ? 8 : d_->latestBits;
  return frame;
}
