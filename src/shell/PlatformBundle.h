#pragma once
// What the windows use to reach the machine: the video system-call table,
// the GenICam cameras, the loader of the scanner library, the printer. The
// program entry hands the real ones to CreateWindows; a test hands fakes, so
// that no test opens a device of the machine or prints on its printer. Nothing here is opened
// or loaded by itself: a device is opened only when the user asks for it.

#include <functional>
#include <memory>

#include <QPrinter>

struct V4l2Calls;
class CaptureSource;
class QObject;
class ScanLauncher;

struct PlatformBundle {
  // The video devices' system calls (open, ioctl, mmap, poll, the node list).
  const V4l2Calls *VideoCalls = nullptr;
  // Makes the source of the cameras beyond the video devices (GenICam
  // cameras), owned by `owner`; none while empty. Its search for cameras
  // starts only when the capture window opens.
  std::function<CaptureSource *(QObject *owner)> MakeCameraSource;
  // Starts the scanner helper (which loads libsane) for one scan or one
  // source selection.
  const ScanLauncher *Scanner = nullptr;
  // Makes the program's printer, once, when the windows are created.
  std::function<std::unique_ptr<QPrinter>()> MakePrinter;

  // The machine's own: the C library's calls, the cameras Aravis finds on
  // the network and the USB buses, libsane.so.1, the default printer of the
  // print service.
  static PlatformBundle Real();
};
