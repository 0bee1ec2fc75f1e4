#pragma once
// Reopens a camera that was unplugged while in use once the same camera
// (by its device identity) is back. The device folder is watched (inotify
// through QFileSystemWatcher), never the device polled: nothing happens
// between changes of the folder.
//
// The folder is "/dev" in the program; tests give a folder of their own and
// touch a file in it where udev would make the node.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class VideoGrabber;

class DeviceReplug : public QObject {
  Q_OBJECT
public:
  DeviceReplug(VideoGrabber &grabber, const QString &deviceFolder = QStringLiteral("/dev"),
               QObject *parent = nullptr);

  // The key of the camera waited for, empty when none is.
  QString Waiting() const { return lostKey_; }
  // Stops waiting (the user chose another device, the window closed).
  void Cancel();
  // How long a change of the folder must stay quiet before the devices are
  // looked at: udev makes the node first and sets its owner after.
  void SetSettleMs(int ms) { settle_.setInterval(ms); }
  bool IsWatching() const { return !watcher_.directories().isEmpty(); }

signals:
  // The camera is open again (its profile applied) and streams when `streaming`.
  void Reopened(bool streaming);

private:
  void OnLost();
  void LookAgain();

  VideoGrabber &g_;
  QString folder_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
  QString lostKey_;
  int lostWidth_ = 0, lostHeight_ = 0;
  int lostInput_ = -1, lostStandard_ = -1;
  bool wasStreaming_ = false;
};
