#include "shell/PlatformBundle.h"

#include <QPrinter>

#include "acquire/scan/ScanHelper.h"
#include "acquire/video/V4l2Calls.h"

PlatformBundle PlatformBundle::Real() {
  static const ScanLauncher realSane;
  PlatformBundle b;
  b.VideoCalls = &RealV4l2Calls();
  b.Scanner = &realSane;
  b.MakePrinter = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };
  return b;
}
