// Aravis's headers come first: GLib names a struct member `signals`, which
// Qt's keyword of that name would break.
#include <arv.h>

#include "acquire/genicam/GenicamSource.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

#include "acquire/genicam/GenicamDiscovery.h"
#include "acquire/genicam/GenicamPixels.h"
#include "acquire/source/CameraProfileStore.h"
#include "base/DeviceIdentity.h"

namespace {

// The rate a camera that lets it be written is set to: enough for a live
// picture, and no more frames to convert than the preview shows.
constexpr double kPreviewFrameRate = 30.0;
// A capture still unanswered after this many milliseconds is reported as failed, so a stream that
// delivers no frames can't leave the caller waiting.
constexpr int kCaptureTimeoutMs = 3000;

// The single entry offered for the input and the video standard while a camera is chosen, since
// neither list has a real choice here.
const QString kNoChoice = QStringLiteral("—");

// ---- features of the open camera, by their names

ArvGcFeatureNode *FeatureNode(ArvDevice *device, const char *name) {
  // A null device is accepted, so callers may ask for a feature with no camera open and simply get
  // null.
  if (!device) return nullptr;
  ArvGcNode *node = arv_device_get_feature(device, name);
  if (!node || !ARV_IS_GC_FEATURE_NODE(node)) return nullptr;
  auto *feature = ARV_GC_FEATURE_NODE(node);
  GError *error = nullptr;
  // The second query runs only if the first left no error, so `error` is empty each time it is
  // handed over. A feature must be both implemented by the model and available in its present
  // state.
  const bool there = arv_gc_feature_node_is_implemented(feature, &error) && !error &&
                     arv_gc_feature_node_is_available(feature, &error) && !error;
  g_clear_error(&error);
  return there ? feature : nullptr;
}

// Write-only counts as writable too. The lock is asked separately from the access mode, as a
// feature can be writable by nature and still be locked for the moment, for instance during
// streaming.
bool Writable(ArvGcFeatureNode *feature) {
  const ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(feature);
  GError *error = nullptr;
  const bool locked = arv_gc_feature_node_is_locked(feature, &error);
  g_clear_error(&error);
  return (mode == ARV_GC_ACCESS_MODE_RW || mode == ARV_GC_ACCESS_MODE_WO) && !locked;
}

// A number the camera lets be read and written, as the row's integers: the
// feature's value times `scale`, rounded.
struct Number {
  // Stays false on every early return of ReadNumber, which is what makes State leave the row
  // neutral.
  bool available = false;
  int min = 0, max = 0, step = 1, value = 0;
};

// Rounds to the nearest integer and holds it within half the int range, so that even max - min of
// a row still fits an int.
int ToRow(double v) { return int(std::clamp(std::llround(v), qint64(INT_MIN / 2), qint64(INT_MAX / 2))); }

Number ReadNumber(ArvDevice *device, const char *name, double scale) {
  Number n;
  ArvGcFeatureNode *feature = FeatureNode(device, name);
  if (!feature || !Writable(feature)) return n;
  GError *error = nullptr;
  if (ARV_IS_GC_FLOAT(feature)) {
    double lo = 0, hi = 0;
    arv_device_get_float_feature_bounds(device, name, &lo, &hi, &error);
    const double v = arv_device_get_float_feature_value(device, name, &error);
    // A missing increment is no failure: its error is not collected, and the step falls back to 1
    // below.
    const double inc = arv_device_get_float_feature_increment(device, name, nullptr);
    if (error) {
      g_clear_error(&error);
      return n;
    }
    // The bounds are rounded inwards, so a row integer never stands for a value outside the
    // camera's range: a gain of 0.04 ... 23.96 at scale 10 becomes 1 ... 239. The 1e-9 absorbs
    // floating-point noise: 0.07 * 100 comes out slightly above 7, and a bare ceil would make it
    // 8.
    n.min = ToRow(std::ceil(lo * scale - 1e-9));
    n.max = ToRow(std::floor(hi * scale + 1e-9));
    n.value = ToRow(v * scale);
    // An increment of 0.5 at scale 10 gives a step of 5; one too fine for the row's integers would
    // round to 0 and is raised to 1.
    n.step = inc > 0 && std::isfinite(inc) ? std::max(1, ToRow(inc * scale)) : 1;
  } else if (ARV_IS_GC_INTEGER(feature)) {
    gint64 lo = 0, hi = 0;
    arv_device_get_integer_feature_bounds(device, name, &lo, &hi, &error);
    const gint64 v = arv_device_get_integer_feature_value(device, name, &error);
    const gint64 inc = arv_device_get_integer_feature_increment(device, name, nullptr);
    if (error) {
      g_clear_error(&error);
      return n;
    }
    n.min = ToRow(double(lo) * scale);
    n.max = ToRow(double(hi) * scale);
    n.value = ToRow(double(v) * scale);
    n.step = std::max(1, ToRow(double(std::max<gint64>(inc, 1)) * scale));
  } else {
    return n;
  }
  // A range of a single value leaves nothing to adjust, so such a feature counts as unavailable.
  n.available = n.min < n.max;
  return n;
}

// Takes the row's integer back to the feature's unit: 125 at scale 10 is written as 12.5. The
// range is read again for each write, because the camera may shift its limits when other settings
// change, and the value is clamped to it rather than refused.
bool WriteNumber(ArvDevice *device, const char *name, double scale, int rowValue) {
  ArvGcFeatureNode *feature = FeatureNode(device, name);
  if (!feature || !Writable(feature)) return false;
  const Number n = ReadNumber(device, name, scale);
  const double v = std::clamp(rowValue, n.min, n.max) / scale;
  GError *error = nullptr;
  if (ARV_IS_GC_FLOAT(feature))
    arv_device_set_float_feature_value(device, name, v, &error);
  else
    arv_device_set_integer_feature_value(device, name, gint64(std::llround(v)), &error);
  const bool ok = !error;
  g_clear_error(&error);
  return ok;
}

// An automatic mode (GainAuto, ExposureAuto, BalanceWhiteAuto): usable when
// it can be written and offers both "Off" and "Continuous".
struct AutoMode {
  bool available = false;
  bool on = false;
};

AutoMode ReadAuto(ArvDevice *device, const char *name) {
  AutoMode a;
  ArvGcFeatureNode *feature = FeatureNode(device, name);
  if (!feature || !ARV_IS_GC_ENUMERATION(feature) || !Writable(feature)) return a;
  GError *error = nullptr;
  guint count = 0;
  const char **entries = arv_device_dup_available_enumeration_feature_values_as_strings(device, name, &count, &error);
  bool off = false, continuous = false;
  for (guint i = 0; entries && i < count; ++i) {
    off = off || g_strcmp0(entries[i], "Off") == 0;
    continuous = continuous || g_strcmp0(entries[i], "Continuous") == 0;
  }
  // Only the array is ours to free; the strings in it belong to the camera's feature description.
  g_free(entries);
  const char *now = error ? nullptr : arv_device_get_string_feature_value(device, name, &error);
  a.available = !error && off && continuous;
  // Any other mode, such as "Once", is shown as automatic off.
  a.on = a.available && g_strcmp0(now, "Continuous") == 0;
  g_clear_error(&error);
  return a;
}

// Expects a mode that ReadAuto found available, since that is where both names are checked. The
// result tells whether the camera accepted the change.
bool WriteAuto(ArvDevice *device, const char *name, bool on) {
  GError *error = nullptr;
  arv_device_set_string_feature_value(device, name, on ? "Continuous" : "Off", &error);
  const bool ok = !error;
  g_clear_error(&error);
  return ok;
}

// Which feature stands behind a row, the first of `values` the camera has.
struct RowMapping {
  // Needed beside the ordinal because the two enums number their members independently.
  bool camera;  // a camera control row, else a video quality
  int ordinal;
  // Order matters: ValueFeature takes the first name the camera has, and the first name is also
  // the one ResetAllToDefaults reports.
  std::vector<std::pair<const char *, double>> values;  // name, scale to the row's integers
  const char *autoMode;                                   // null: none
};

// The rows with a GenICam counterpart; the others stay neutral. Scales keep
// a useful resolution in the row's integers: gain in tenths of a decibel,
// gamma and the balance ratio in hundredths, exposure in microseconds.
const std::vector<RowMapping> &Mappings() {
  // Built once and never changed, so the pointers MappingOf hands out stay valid.
  static const std::vector<RowMapping> rows{
      {false, int(VideoQuality::Gain), {{"Gain", 10.0}, {"GainRaw", 1.0}}, "GainAuto"},
      {true, int(CameraControl::Exposure), {{"ExposureTime", 1.0}, {"ExposureTimeAbs", 1.0}}, "ExposureAuto"},
      {false, int(VideoQuality::WhiteBalance), {{"BalanceRatio", 100.0}, {"BalanceRatioAbs", 100.0}},
       "BalanceWhiteAuto"},
      {false, int(VideoQuality::Gamma), {{"Gamma", 100.0}}, nullptr},
      {false, int(VideoQuality::Brightness), {{"BlackLevel", 10.0}, {"BlackLevelRaw", 1.0}}, nullptr},
  };
  return rows;
}

// Null means the row has no GenICam counterpart: State then answers with a neutral row and Set
// with false.
const RowMapping *MappingOf(bool camera, int ordinal) {
  for (const RowMapping &m : Mappings())
    if (m.camera == camera && m.ordinal == ordinal) return &m;
  return nullptr;
}

// The white balance row moves the red ratio; the blue one goes the other
// way around 1, so that the row runs from cool to warm as a colour
// temperature would.
bool SelectRatio(ArvDevice *device, const char *colour) {
  // The selector decides which colour's ratio the next read or write of the balance feature
  // touches, so this has to come before either. A camera without the selector passes as success.
  if (!FeatureNode(device, "BalanceRatioSelector")) return true;  // one ratio only
  GError *error = nullptr;
  arv_device_set_string_feature_value(device, "BalanceRatioSelector", colour, &error);
  const bool ok = !error;
  g_clear_error(&error);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- settings

class GenicamSource::Settings final : public CameraSettingsTarget {
 public:
  explicit Settings(GenicamSource &source) : s_(source) {}

  // Asked of the camera object on each use instead of being stored, as the device changes whenever
  // another camera is opened or the present one closes.
  ArvDevice *Device() const { return static_cast<ArvDevice *>(s_.camera_->AravisDevice()); }

  // The feature behind a row and its scale, or null.
  std::optional<std::pair<const char *, double>> ValueFeature(const RowMapping &m) const {
    // Presence alone decides here. Whether the feature can be written is judged later by
    // ReadNumber, so a read-only first name is not passed over for the second.
    for (const auto &[name, scale] : m.values)
      if (FeatureNode(Device(), name)) return std::make_pair(name, scale);
    return std::nullopt;
  }

  // Reads the row live from the camera; each missing link (no mapping, no device, no feature, no
  // usable range) returns the neutral state.
  PropertyState State(bool camera, int ordinal) {
    PropertyState p;
    const RowMapping *m = MappingOf(camera, ordinal);
    ArvDevice *device = Device();
    if (!m || !device) return p;
    const auto feature = ValueFeature(*m);
    if (!feature) return p;
    // Red has to be selected before the read, or the row would show whichever colour the selector
    // was left on.
    if (m->ordinal == int(VideoQuality::WhiteBalance) && !m->camera && !SelectRatio(device, "Red")) return p;
    const Number n = ReadNumber(device, feature->first, feature->second);
    if (!n.available) return p;
    p.available = true;
    p.min = n.min;
    p.max = n.max;
    p.step = n.step;
    p.value = n.value;
    const auto d = defaults_.find(Key(camera, ordinal));
    // Without a recorded default the present value serves, which is also the case while Opened is
    // still gathering the defaults.
    p.defaultValue = d != defaults_.end() ? d->second : n.value;
    if (m->autoMode) {
      const AutoMode a = ReadAuto(device, m->autoMode);
      p.hasAuto = a.available;
      p.autoOn = a.on;
    }
    return p;
  }

  // Asking for automatic wins over both `toDefault` and `value`, which are then ignored. A row
  // without an automatic mode refuses such a request.
  bool Set(bool camera, int ordinal, bool autoOn, bool toDefault, int value) {
    const RowMapping *m = MappingOf(camera, ordinal);
    ArvDevice *device = Device();
    if (!m || !device) return false;
    const PropertyState p = State(camera, ordinal);
    if (!p.available) return false;
    // The automatic mode goes off before the number is written, because in "Continuous" the camera
    // itself governs the value and would refuse or overwrite ours.
    if (p.hasAuto) {
      if (!WriteAuto(device, m->autoMode, autoOn)) return false;
      if (autoOn) return true;
    } else if (autoOn) {
      return false;
    }
    const int v = toDefault ? p.defaultValue : value;
    const auto feature = ValueFeature(*m);
    if (!camera && ordinal == int(VideoQuality::WhiteBalance)) return SetBalance(*feature, v);
    return WriteNumber(device, feature->first, feature->second, v);
  }

  // Writes red as given and blue as its reciprocal: a row value of 125 at scale 100 is a ratio of
  // 1.25, so blue becomes 100 / 1.25 = 80. A red of 0 has no reciprocal; blue is then requested as
  // 0, which WriteNumber raises to the camera's minimum.
  bool SetBalance(const std::pair<const char *, double> &feature, int red) {
    ArvDevice *device = Device();
    if (!SelectRatio(device, "Red") || !WriteNumber(device, feature.first, feature.second, red)) return false;
    if (!FeatureNode(device, "BalanceRatioSelector")) return true;
    const double r = red / feature.second;
    const int blue = r > 0 ? ToRow(feature.second / r) : 0;
    const bool ok = SelectRatio(device, "Blue") && WriteNumber(device, feature.first, feature.second, blue);
    // The selector goes back to red whether or not blue was accepted; this step does not affect
    // the result.
    SelectRatio(device, "Red");
    return ok;
  }

  PropertyState VideoQualityState(VideoQuality q) override { return State(false, int(q)); }
  PropertyState CameraControlState(CameraControl c) override { return State(true, int(c)); }
  bool SetVideoQuality(VideoQuality q, bool autoOn, bool toDefault, int value) override {
    return Set(false, int(q), autoOn, toDefault, value);
  }
  bool SetCameraControl(CameraControl c, bool autoOn, bool toDefault, int value) override {
    return Set(true, int(c), autoOn, toDefault, value);
  }
  // The wish is kept even with no camera open, and Opened applies it to the next one.
  void SetVideoProcessing_FlipVertical(bool on) override {
    flipV_ = on;
    ApplyMirrors();
  }
  void SetVideoProcessing_FlipHorizontal(bool on) override {
    flipH_ = on;
    ApplyMirrors();
  }
  // Passes `toDefault`, so the 0 is never used as a value, and `autoOn` false, so automatic modes
  // are switched off as well. Unavailable rows are skipped and not listed as refused.
  QStringList ResetAllToDefaults() override {
    QStringList refused;
    for (const RowMapping &m : Mappings())
      if (State(m.camera, m.ordinal).available && !Set(m.camera, m.ordinal, false, true, 0))
        refused << QString::fromLatin1(m.values.front().first);
    return refused;
  }
  bool HasDevice() override { return Device() != nullptr; }

  // Only sets up the store. Profiles are loaded in Opened, so this has to be called before a
  // camera is chosen for its profile to be applied.
  void UseProfilesIn(const QString &programFolder) override {
    store_ = std::make_unique<CameraProfileStore>(programFolder);
  }
  base::WriteOutcome RememberProfile() override {
    // Working without a profile folder is a valid state, so there is nothing to save and that
    // counts as success.
    if (!store_) return {true, {}};
    if (!Device()) return {false, QCoreApplication::translate("GenicamSource", "камера не открыта")};
    return store_->Save(s_.DeviceKey(), SnapshotProfile(*this));
  }
  base::WriteOutcome ForgetProfile() override {
    if (!store_ || s_.DeviceKey().isEmpty()) return {true, {}};
    return store_->Forget(s_.DeviceKey());
  }

  // A camera just opened: what its rows hold now is what "По умолчанию"
  // gives back (GenICam names no default); it takes the mirrors, then its
  // stored profile.
  void Opened() {
    // The order matters. The old camera's defaults go first, then the new values are recorded
    // before the profile is applied; otherwise the profile's values would become the defaults.
    defaults_.clear();
    for (const RowMapping &m : Mappings()) {
      const PropertyState p = State(m.camera, m.ordinal);
      if (p.available) defaults_[Key(m.camera, m.ordinal)] = p.value;
    }
    ApplyMirrors();
    if (!store_) return;
    if (const std::optional<CameraProfile> profile = store_->Load(s_.DeviceKey())) {
      const QStringList refused = ApplyProfile(*this, *profile);
      // Refused settings are only reported; the camera stays open with whatever it did accept.
      if (!refused.isEmpty()) emit s_.ErrorOccurred(ProfileRefusedText(refused));
    }
  }

  // Mirrors in the camera where it has ReverseX/ReverseY, else on each frame.
  void ApplyMirrors() {
    ArvDevice *device = Device();
    // Each axis falls to the software mirror only if it is wanted and the camera did not take it.
    // With both flips on and only ReverseX present, h is false and v is true, so no axis is
    // mirrored twice.
    const bool h = flipH_ && !Reverse(device, "ReverseX", flipH_);
    const bool v = flipV_ && !Reverse(device, "ReverseY", flipV_);
    // A mirror that is not wanted is switched off explicitly, as the camera may still hold one
    // from an earlier setting. A camera lacking the feature is no problem here, so the result is
    // ignored.
    if (!flipH_) Reverse(device, "ReverseX", false);
    if (!flipV_) Reverse(device, "ReverseY", false);
    s_.camera_->SetMirrored(h, v);
  }

 private:
  // Puts both enums into one key space: ordinal 4 gives 4 for a video quality and 104 for a camera
  // control. This holds only while ordinals stay below 100.
  static int Key(bool camera, int ordinal) { return (camera ? 100 : 0) + ordinal; }
  // True when the camera took the mirror itself.
  static bool Reverse(ArvDevice *device, const char *name, bool on) {
    ArvGcFeatureNode *feature = FeatureNode(device, name);
    if (!feature || !ARV_IS_GC_BOOLEAN(feature) || !Writable(feature)) return false;
    GError *error = nullptr;
    arv_device_set_boolean_feature_value(device, name, on, &error);
    const bool ok = !error;
    g_clear_error(&error);
    return ok;
  }

  GenicamSource &s_;
  // By Key, in the row's integers; refilled for each camera that opens.
  std::map<int, int> defaults_;
  // Null until UseProfilesIn is called.
  std::unique_ptr<CameraProfileStore> store_;
  // These belong to the user's wish rather than to a camera, so they survive a change of device.
  bool flipV_ = false, flipH_ = false;
};

// ---------------------------------------------------------------- source

GenicamSource::GenicamSource(QObject *parent)
    : CaptureSource(parent),
      discovery_(new GenicamDiscovery(this)),
      camera_(new GenicamCamera(this)),
      settings_(std::make_unique<Settings>(*this)) {
  connect(discovery_, &GenicamDiscovery::Finished, this, &GenicamSource::Found);
  connect(camera_, &GenicamCamera::FrameReady, this, &GenicamSource::OnFrame);
  // The camera is closed by then; the window says so in the picture area.
  connect(camera_, &GenicamCamera::CameraLost, this, [this] {
    // The waiting capture is answered before the loss is announced, so listeners get the two
    // events in that order.
    if (capturePending_) FailCapture();
    emit DeviceLost();
  });
  captureTimeout_.setSingleShot(true);
  captureTimeout_.setInterval(kCaptureTimeoutMs);
  connect(&captureTimeout_, &QTimer::timeout, this, &GenicamSource::FailCapture);
}

// Closes here because the camera object is a Qt child, deleted only later by the base destructor,
// and is therefore still usable. A pending capture gets its failure answer too.
GenicamSource::~GenicamSource() { CloseCamera(); }

// Returns without waiting for the result; the device list stays as it is until Found receives the
// new one.
void GenicamSource::RefreshDevices() { discovery_->Start(); }

bool GenicamSource::IsSearching() const { return discovery_->IsRunning(); }

void GenicamSource::Found(const QList<GenicamDeviceInfo> &cameras) {
  // The open camera keeps its entry even when this search missed it.
  const GenicamDeviceInfo open = device_ >= 0 ? cameras_.value(device_) : GenicamDeviceInfo();
  // The open camera's entry was copied above because its index refers to the old list, which is
  // replaced here.
  cameras_ = cameras;
  if (device_ >= 0) {
    // The -1 doubles as the "not found yet" mark that lets the loop stop at the first match.
    device_ = -1;
    for (int i = 0; i < cameras_.size() && device_ < 0; ++i)
      if (cameras_[i].id == open.id) device_ = i;
    if (device_ < 0) {
      // With three cameras found and the open one not among them, it is appended and gets index 3.
      // The camera itself is not touched, only its place in the list.
      cameras_.append(open);
      device_ = int(cameras_.size()) - 1;
    }
  }
  emit DevicesChanged();
}

// Positions match `cameras_`, and SetVideoDevice takes those same indices.
QStringList GenicamSource::VideoDevices() const {
  QStringList names;
  for (const GenicamDeviceInfo &c : cameras_) names << c.label();
  return names;
}

// Identifies the unit by vendor, model and serial instead of its list position, which can change
// with each search. Empty when no camera is chosen.
QString GenicamSource::DeviceKey() const {
  if (device_ < 0) return {};
  const GenicamDeviceInfo &c = cameras_[device_];
  return base::GenICamDeviceKey(c.vendor, c.model, c.serial);
}

// Leaves `device_` alone; SetVideoDevice resets it itself. The size list is dropped because it
// describes only the camera being closed.
void GenicamSource::CloseCamera() {
  if (capturePending_) FailCapture();
  camera_->Close();
  sizes_.clear();
  size_ = -1;
}

bool GenicamSource::SetVideoDevice(int index) {
  // Also requires an open camera, so choosing the same entry again after a loss or a close opens
  // it anew.
  if (index == device_ && camera_->IsOpen()) return true;
  CloseCamera();
  device_ = -1;
  if (index < 0 || index >= cameras_.size()) {
    emit VideoDeviceSelected();
    // A negative index is the request for no camera and succeeds; one past the end is an error.
    return index < 0;
  }
  QString why;
  if (!camera_->Open(cameras_[index].id, &why)) {
    emit ErrorOccurred(tr("Не удалось открыть камеру %1: %2").arg(cameras_[index].label(), why));
    emit VideoDeviceSelected();
    return false;
  }
  // Set before Opened runs, since that looks up the stored profile through DeviceKey, which is
  // empty without a chosen device.
  device_ = index;
  ChooseFormatAndRate();
  sizes_ = camera_->Sizes();
  // The camera may stand at a size that is not in its own list; then the first listed size is
  // tried, and if that is refused too, `size_` stays -1.
  size_ = int(sizes_.indexOf(camera_->CurrentSize()));
  if (size_ < 0 && !sizes_.isEmpty() && camera_->SetSize(sizes_.front())) size_ = 0;
  // Comes after format, rate and size, so the recorded defaults and ranges are those of the
  // configuration in use.
  settings_->Opened();
  emit VideoDeviceSelected();
  return true;
}

void GenicamSource::ChooseFormatAndRate() {
  // The camera's own format where we can convert it, else the first we can.
  const QList<uint32_t> formats = camera_->PixelFormats();
  if (!formats.isEmpty() && !formats.contains(camera_->PixelFormat())) camera_->SetPixelFormat(formats.front());
  auto *device = static_cast<ArvDevice *>(camera_->AravisDevice());
  ArvGcFeatureNode *rate = FeatureNode(device, "AcquisitionFrameRate");
  if (!rate || !Writable(rate)) return;
  GError *error = nullptr;
  if (ArvGcFeatureNode *enable = FeatureNode(device, "AcquisitionFrameRateEnable"); enable && Writable(enable))
    arv_device_set_boolean_feature_value(device, "AcquisitionFrameRateEnable", TRUE, &error);
  // Failing to enable the rate control is not fatal. The error must be cleared all the same,
  // because GLib expects an empty one for the next call.
  g_clear_error(&error);
  double lo = 0, hi = 0;
  arv_device_get_float_feature_bounds(device, "AcquisitionFrameRate", &lo, &hi, &error);
  // A camera limited to 5 ... 15 frames per second is set to 15, one allowing 1 ... 200 to 30.
  if (!error) camera_->SetFrameRate(std::clamp(kPreviewFrameRate, lo, hi));
  g_clear_error(&error);
}

// Kept in the order of `sizes_`, so a position here is the index SetVideoSize expects. When a size
// has both binning and decimation, only the binning is named.
QStringList GenicamSource::VideoSizes() const {
  QStringList out;
  for (const GenicamSize &s : sizes_)
    out << (s.binning != 1      ? tr("%1 x %2, биннинг %3").arg(s.width).arg(s.height).arg(s.binning)
            : s.decimation != 1 ? tr("%1 x %2, прореживание %3").arg(s.width).arg(s.height).arg(s.decimation)
                                : QStringLiteral("%1 x %2").arg(s.width).arg(s.height));
  return out;
}

bool GenicamSource::SetVideoSize(int index) {
  if (index < 0 || index >= sizes_.size()) return false;
  if (index == size_) return true;
  const bool streaming = camera_->IsStreaming();
  // Cameras commonly lock their size features during streaming, so the stream is halted first. A
  // pending capture is not failed here: it is answered by the first frame after the restart, or by
  // the timeout.
  if (streaming) camera_->Stop();
  const bool ok = camera_->SetSize(sizes_[index]);
  if (ok)
    size_ = index;
  else
    emit ErrorOccurred(tr("Камера не приняла размер кадра %1").arg(VideoSizes().value(index)));
  // Restarts after a refusal too, with `size_` unchanged, so the preview does not stay dark.
  if (streaming) StartPreview();
  emit StreamChanged();
  return ok;
}

QStringList GenicamSource::VideoInputs() const { return device_ >= 0 ? QStringList{kNoChoice} : QStringList(); }

QStringList GenicamSource::AnalogVideoStandards() const {
  return device_ >= 0 ? QStringList{kNoChoice} : QStringList();
}

// Gives an invalid QSize when no listed size is in effect.
QSize GenicamSource::FrameSize() const {
  if (size_ >= 0) return QSize(sizes_[size_].width, sizes_[size_].height);
  return {};
}

bool GenicamSource::StartPreview() {
  if (!camera_->IsOpen()) return false;
  QString why;
  if (!camera_->Start(&why)) {
    emit ErrorOccurred(tr("Не удалось запустить видеопоток камеры: %1").arg(why));
    return false;
  }
  return true;
}

void GenicamSource::StopPreview() {
  // No further frame will come to answer the capture, so it is failed now instead of at the
  // timeout.
  if (capturePending_) FailCapture();
  camera_->Stop();
}

// Does not grab anything itself: it raises a flag, and the next OnFrame delivers the picture.
// Without a stream, or for another destination, the failure is signalled before this returns.
void GenicamSource::CaptureFrameTo(FrameDestination dest, const QString &fileName) {
  if (!camera_->IsStreaming() || dest != fc_TBitmap) {
    emit FrameCaptureCompleted(QImage(), 0, 0, 0, 0, dest, fileName, false, 0);
    return;
  }
  capturePending_ = true;
  captureTimeout_.start();
}

void GenicamSource::FailCapture() {
  // Flag and timer are cleared before the signal, so a listener may request a new capture from its
  // handler without having it cancelled here.
  capturePending_ = false;
  captureTimeout_.stop();
  emit FrameCaptureCompleted(QImage(), 0, 0, 0, 0, fc_TBitmap, QString(), false, 0);
}

void GenicamSource::OnFrame(quint64 sequence) {
  if (capturePending_) {
    // Cleared before the signal for the same reason as in FailCapture: a request made by a
    // listener must survive this call.
    capturePending_ = false;
    captureTimeout_.stop();
    quint64 id = 0;
    capturedDeep_ = camera_->LatestDeepFrame(&id);
    const QImage frame = capturedDeep_.picture;
    // A null picture is still an answer: the success flag is then false and the size is 0 x 0.
    emit FrameCaptureCompleted(frame, frame.width(), frame.height(), qint64(sequence), 0.0, fc_TBitmap, QString(),
                               !frame.isNull(), qint64(id));
  }
  emit FrameArrived();
}

QImage GenicamSource::LatestFrame() { return camera_->LatestFrame(); }

// The same object serves every camera for the life of this source, so callers need not fetch it
// again after a change of device.
CameraSettingsTarget &GenicamSource::CameraSettings() { return *settings_; }
