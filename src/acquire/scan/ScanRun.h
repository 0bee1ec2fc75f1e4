#pragma once
// One scan on an opened device: sane_start, the parameters of each frame,
// sane_read into the picture until the last frame has ended, sane_cancel at
// the end. Runs on the scan thread; Cancel() may come from any thread.

#include <sane/sane.h>

#include <QImage>
#include <QString>
#include <atomic>
#include <functional>

class ScanDevice;

struct ScanOutcome {
  enum Kind { Done, Cancelled, Failed };
  Kind kind = Failed;
  QImage image;          // when Done
  SANE_Status status = SANE_STATUS_GOOD;  // the status that ended a failed scan
  QString message;       // for the user, in Russian; empty when nothing needs telling
                         // (a driver's crash or time-out is told also for a cancelled scan)
};

// The Russian text for a status that asks the user to act (no paper, jam,
// cover open, device busy); empty for the others.
QString ScanStatusAdvice(SANE_Status status);
// The status as SANE names it ("SANE_STATUS_IO_ERROR"), for messages.
QString ScanStatusName(SANE_Status status);
// The message for a scan that a status ended: what happened in Russian (the
// advice where there is one) and the status's name.
QString ScanFailureText(SANE_Status status);

class ScanRun {
public:
  explicit ScanRun(ScanDevice &device) : device_(device) {}
  // Called after every piece read: permille of the whole picture, or -1 while
  // the height is unknown.
  std::function<void(int permille)> progress;
  ScanOutcome Run();
  // Asks the device to stop; Run() then ends as Cancelled.
  void Cancel();
  // Bytes asked of sane_read at a time.
  int chunkSize = 256 * 1024;

private:
  ScanDevice &device_;
  std::atomic<bool> cancelled_{false};
};
