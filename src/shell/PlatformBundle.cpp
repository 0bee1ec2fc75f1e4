/*
 * Fills the bundle with the real devices' access points.
 */
#include "shell/PlatformBundle.h"

#include <QPrinter>

#include "acquire/genicam/GenicamSource.h"
#include "acquire/scan/ScanHelper.h"
#include "acquire/video/V4l2Calls.h"

PlatformBundle PlatformBundle::Real() {
  // Static because the bundle keeps only a pointer to it, which must outlive this call.
  static const ScanLauncher realSane;
  PlatformBundle b;
  b.VideoCalls = &RealV4l2Calls();
  b.MakeCameraSource = [](QObject *owner) { return new GenicamSource(owner); };
  b.Scanner = &realSane;
  b.MakePrinter = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };
  return b;
}
