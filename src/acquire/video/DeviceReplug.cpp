/*
 * Records the key and the chosen settings of a camera when it is lost, then waits for that key to
 * turn up again. Each change of the watched folder restarts a one-shot timer, and its expiry
 * refreshes the device list and searches it. On a match the device is opened, the settings are put
 * back and Reopened is emitted. A non-empty lostKey_ is what marks a wait in progress.
 */
#include "acquire/video/DeviceReplug.h"

#include "acquire/video/VideoGrabber.h"

DeviceReplug::DeviceReplug(VideoGrabber &grabber, const QString &deviceFolder, QObject *parent)
    : QObject(parent), g_(grabber), folder_(deviceFolder) {
  settle_.setSingleShot(true);
  settle_.setInterval(500);
  connect(&settle_, &QTimer::timeout, this, &DeviceReplug::LookAgain);
  // Starting a running timer restarts it, so a burst of changes leads to one look after the last.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
  connect(&g_, &VideoGrabber::DeviceLost, this, &DeviceReplug::OnLost);
}

void DeviceReplug::OnLost() {
  lostKey_ = g_.DeviceKey();
  if (lostKey_.isEmpty())
    return;
  // What the user had chosen, to have it again on the same camera.
  const QSize size = g_.FrameSize();
  lostWidth_ = size.width();
  lostHeight_ = size.height();
  lostInput_ = g_.VideoInput();
  lostStandard_ = g_.AnalogVideoStandard();
  wasStreaming_ = true;
  if (!IsWatching())
    watcher_.addPath(folder_);
}

void DeviceReplug::Cancel() {
  lostKey_.clear();
  settle_.stop();
  if (IsWatching())
    watcher_.removePath(folder_);
}

void DeviceReplug::LookAgain() {
  if (lostKey_.isEmpty() || !g_.IsDeviceLost())
    return Cancel();
  g_.RefreshDevices();
  const int index = int(g_.DeviceKeys().indexOf(lostKey_));
  if (index < 0)
    return;  // not (yet) this camera; the next change looks again
  // Copied because Cancel clears the key, and a failed opening needs it to go on waiting.
  const QString key = lostKey_;
  Cancel();
  if (!g_.SetVideoDevice(index)) {
    // Made but not yet openable (permissions still being set): wait on.
    lostKey_ = key;
    watcher_.addPath(folder_);
    return;
  }
  const QStringList sizes = g_.VideoSizes();
  const int size = int(sizes.indexOf(QStringLiteral("%1 x %2").arg(lostWidth_).arg(lostHeight_)));
  if (size >= 0 && size != g_.VideoSize())
    g_.SetVideoSize(size);
  if (lostInput_ >= 0 && lostInput_ != g_.VideoInput())
    g_.SetVideoInput(lostInput_);
  if (lostStandard_ >= 0 && lostStandard_ != g_.AnalogVideoStandard())
    g_.SetAnalogVideoStandard(lostStandard_);
  const bool streaming = wasStreaming_ && g_.StartPreview();
  emit Reopened(streaming);
}
