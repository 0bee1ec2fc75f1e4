/*
 * Joins the device lists of several capture sources end to end and passes calls on to the source
 * that owns the selected device. The shared state is `active_`: SetVideoDevice sets it, the
 * getters go through it, and the signal forwarding made in Add compares against it. With no active
 * source the getters answer with an empty value, -1 or false. Mirrors, the profiles' folder, the
 * storage path, refreshing and stopping go to the whole list of sources instead. A source has to
 * be added before one of its devices can be selected.
 */
#include "acquire/source/CaptureSourceSet.h"

// The rows of the selected device; the mirrors and the profiles' folder are
// settings every source keeps for the devices it opens later.
class CaptureSourceSet::Settings final : public CameraSettingsTarget {
 public:
  explicit Settings(CaptureSourceSet &set) : set_(set) {}
  PropertyState VideoQualityState(VideoQuality q) override {
    return set_.active_ ? set_.active_->CameraSettings().VideoQualityState(q) : PropertyState{};
  }
  PropertyState CameraControlState(CameraControl c) override {
    return set_.active_ ? set_.active_->CameraSettings().CameraControlState(c) : PropertyState{};
  }
  bool SetVideoQuality(VideoQuality q, bool autoOn, bool toDefault, int value) override {
    return set_.active_ && set_.active_->CameraSettings().SetVideoQuality(q, autoOn, toDefault, value);
  }
  bool SetCameraControl(CameraControl c, bool autoOn, bool toDefault, int value) override {
    return set_.active_ && set_.active_->CameraSettings().SetCameraControl(c, autoOn, toDefault, value);
  }
  void SetVideoProcessing_FlipVertical(bool on) override {
    // Kept in the set as well as passed on, so that Add can give the same mirror to a source that
    // joins later.
    set_.flipV_ = on;
    for (CaptureSource *s : set_.sources_) s->CameraSettings().SetVideoProcessing_FlipVertical(on);
  }
  void SetVideoProcessing_FlipHorizontal(bool on) override {
    set_.flipH_ = on;
    for (CaptureSource *s : set_.sources_) s->CameraSettings().SetVideoProcessing_FlipHorizontal(on);
  }
  void UseProfilesIn(const QString &programFolder) override {
    folder_ = programFolder;
    for (CaptureSource *s : set_.sources_) s->CameraSettings().UseProfilesIn(programFolder);
  }
  base::WriteOutcome RememberProfile() override {
    // With no source selected there is nothing to write, and that counts as success: the settings
    // window shows a warning for an outcome that is not ok.
    return set_.active_ ? set_.active_->CameraSettings().RememberProfile() : base::WriteOutcome{true, {}};
  }
  QStringList ResetAllToDefaults() override {
    return set_.active_ ? set_.active_->CameraSettings().ResetAllToDefaults() : QStringList();
  }
  base::WriteOutcome ForgetProfile() override {
    return set_.active_ ? set_.active_->CameraSettings().ForgetProfile() : base::WriteOutcome{true, {}};
  }
  // Both tests are needed: `active_` stays set when its source failed to open the device, so the
  // source itself has to say whether it has one.
  bool HasDevice() override { return set_.active_ && set_.active_->CameraSettings().HasDevice(); }

  QString folder_;  // empty: no profiles yet

 private:
  CaptureSourceSet &set_;
};

// Settings only binds the reference here and reads nothing through it, which matters because the
// set is still being built and `flipV_` and `flipH_` come after `settings_` in the order of
// members.
CaptureSourceSet::CaptureSourceSet(QObject *parent)
    : CaptureSource(parent), settings_(std::make_unique<Settings>(*this)) {}

// Defined here, where Settings is a complete type; the unique_ptr in the header could not delete
// it from the forward declaration alone.
CaptureSourceSet::~CaptureSourceSet() = default;

// Brings the source up to the settings made so far, then connects its signals. The list keeps a
// plain pointer, so the source must live as long as the set may use it.
void CaptureSourceSet::Add(CaptureSource *source) {
  sources_.append(source);
  CameraSettingsTarget &target = source->CameraSettings();
  target.SetVideoProcessing_FlipVertical(flipV_);
  target.SetVideoProcessing_FlipHorizontal(flipH_);
  if (!settings_->folder_.isEmpty()) target.UseProfilesIn(settings_->folder_);
  // Only the selected device's source speaks for the set; a list that
  // changes is news whichever source it comes from.
  connect(source, &CaptureSource::DevicesChanged, this, &CaptureSource::DevicesChanged);
  // Connects one signal of the source to the same signal of the set, whatever its arguments. The
  // comparison with `active_` is made at each emission, not at connection, so selecting another
  // source needs no reconnecting.
  auto forward = [this, source](auto signal) {
    connect(source, signal, this, [this, source, signal](auto &&...args) {
      if (source == active_) emit(this->*signal)(args...);
    });
  };
  forward(&CaptureSource::VideoDeviceSelected);
  forward(&CaptureSource::FrameArrived);
  forward(&CaptureSource::FrameCaptureCompleted);
  forward(&CaptureSource::DeviceLost);
  forward(&CaptureSource::ErrorOccurred);
  forward(&CaptureSource::StreamChanged);
  forward(&CaptureSource::NoFrames);
  forward(&CaptureSource::StreamEnded);
}

// Sums the device counts of the sources before this one: with sources of 2 and 3 devices the
// second starts at 2. The counts are read anew on each call, so the result follows lists that
// change. A source not in the list gives the total count.
int CaptureSourceSet::Offset(const CaptureSource *source) const {
  int at = 0;
  for (const CaptureSource *s : sources_) {
    if (s == source) return at;
    at += int(s->VideoDevices().size());
  }
  return at;
}

void CaptureSourceSet::RefreshDevices() {
  for (CaptureSource *s : sources_) s->RefreshDevices();
}

QStringList CaptureSourceSet::VideoDevices() const {
  QStringList all;
  for (const CaptureSource *s : sources_) all += s->VideoDevices();
  return all;
}

int CaptureSourceSet::VideoDevice() const {
  // An active source may still have no device open; adding its -1 to the offset would name a
  // device of the source before.
  if (!active_ || active_->VideoDevice() < 0) return -1;
  return Offset(active_) + active_->VideoDevice();
}

// Turns an index of the joined list into a source and its local index. With sources of 2 and 3
// devices, index 3 fails the first source, becomes 1 and selects the second device of the second
// source. Index 5 goes 5, 3, 0 and runs out of sources; a negative index only falls further and
// matches none.
bool CaptureSourceSet::SetVideoDevice(int index) {
  CaptureSource *target = nullptr;
  int local = index;
  for (CaptureSource *s : sources_) {
    const int n = int(s->VideoDevices().size());
    if (local >= 0 && local < n) {
      target = s;
      break;
    }
    local -= n;
  }
  if (active_ && active_ != target) {
    // The device of the source before closes unheard: the set tells once,
    // for the device that follows it.
    CaptureSource *before = active_;
    // Cleared before the two calls below, because the forwarding from Add tests `active_` as each
    // signal arrives; otherwise the closing device would still be heard.
    active_ = nullptr;
    before->StopPreview();
    before->SetVideoDevice(-1);
  }
  // Reached for -1 and for an index past the end alike: the old device is already closed and the
  // set raises the signal itself, as no source can pass the filter now. Only the result differs,
  // true for a negative index and false for one past the end.
  if (!target) {
    active_ = nullptr;
    emit VideoDeviceSelected();
    return index < 0;
  }
  // Set before the call, since the source raises VideoDeviceSelected from within SetVideoDevice
  // and the filter would drop it. It stays set if the opening fails; VideoDevice then relies on
  // the index the source reports.
  active_ = target;
  return target->SetVideoDevice(local);
}

QString CaptureSourceSet::DeviceKey() const { return active_ ? active_->DeviceKey() : QString(); }
QStringList CaptureSourceSet::VideoSizes() const { return active_ ? active_->VideoSizes() : QStringList(); }
int CaptureSourceSet::VideoSize() const { return active_ ? active_->VideoSize() : -1; }
bool CaptureSourceSet::SetVideoSize(int index) { return active_ && active_->SetVideoSize(index); }
QStringList CaptureSourceSet::VideoInputs() const { return active_ ? active_->VideoInputs() : QStringList(); }
int CaptureSourceSet::VideoInput() const { return active_ ? active_->VideoInput() : -1; }
bool CaptureSourceSet::SetVideoInput(int index) { return active_ && active_->SetVideoInput(index); }

QStringList CaptureSourceSet::AnalogVideoStandards() const {
  return active_ ? active_->AnalogVideoStandards() : QStringList();
}

int CaptureSourceSet::AnalogVideoStandard() const { return active_ ? active_->AnalogVideoStandard() : -1; }

bool CaptureSourceSet::SetAnalogVideoStandard(int index) {
  return active_ && active_->SetAnalogVideoStandard(index);
}

bool CaptureSourceSet::GetIsAnalogVideoDecoderAvailable() const {
  return active_ && active_->GetIsAnalogVideoDecoderAvailable();
}

bool CaptureSourceSet::GetIsVideoCrossbarAvailable() const {
  return active_ && active_->GetIsVideoCrossbarAvailable();
}

QSize CaptureSourceSet::FrameSize() const { return active_ ? active_->FrameSize() : QSize(); }
bool CaptureSourceSet::StartPreview() { return active_ && active_->StartPreview(); }

void CaptureSourceSet::StopPreview() {
  // Stops the sources that are not selected too, whereas StartPreview starts only the active one.
  for (CaptureSource *s : sources_) s->StopPreview();
}

bool CaptureSourceSet::IsPreviewing() const { return active_ && active_->IsPreviewing(); }
bool CaptureSourceSet::IsDeviceLost() const { return active_ && active_->IsDeviceLost(); }

void CaptureSourceSet::CaptureFrameTo(FrameDestination dest, const QString &fileName) {
  // With no source the request is answered at once, inside this call, with a null image and
  // success false, so a caller waiting for FrameCaptureCompleted is not left without an answer.
  if (active_)
    active_->CaptureFrameTo(dest, fileName);
  else
    emit FrameCaptureCompleted(QImage(), 0, 0, 0, 0, dest, fileName, false, 0);
}

void CaptureSourceSet::SetStoragePath(const QString &path) {
  for (CaptureSource *s : sources_) s->SetStoragePath(path);
}

QImage CaptureSourceSet::LatestFrame() { return active_ ? active_->LatestFrame() : QImage(); }

imagelib::DeepFrame CaptureSourceSet::LastCaptureAtDepth() const {
  return active_ ? active_->LastCaptureAtDepth() : imagelib::DeepFrame();
}

// The same object whichever device is selected, so a window may keep the reference across a change
// of device; Settings looks up `active_` on each call.
CameraSettingsTarget &CaptureSourceSet::CameraSettings() { return *settings_; }
