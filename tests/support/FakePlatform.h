#pragma once
// The machine as the window tests see it: no video device (every call is
// counted and refused), a scanner library that never loads (counted), and a
// printer that is "no printer" (Qt's PDF printer without a file) until a
// test points it at a file of its own.

#include <QPrinter>
#include <sys/mman.h>

#include <cerrno>

#include "shell/PlatformBundle.h"
#include "acquire/scan/ScanHelper.h"
#include "acquire/video/V4l2Calls.h"

class FakePlatform {
public:
  int videoCalls = 0;  // open, ioctl, mmap, poll, node lists
  mutable int saneLoads = 0;

  FakePlatform() {
    calls_.ctx = this;
    calls_.open = [](void *ctx, const char *, int) { return Refuse(ctx); };
    calls_.close = [](void *ctx, int) { return Refuse(ctx); };
    calls_.ioctl = [](void *ctx, int, unsigned long, void *) { return Refuse(ctx); };
    calls_.mmap = [](void *ctx, void *, size_t, int, int, int, off_t) -> void * {
      Refuse(ctx);
      return MAP_FAILED;
    };
    calls_.munmap = [](void *ctx, void *, size_t) { return Refuse(ctx); };
    calls_.poll = [](void *ctx, struct pollfd *, nfds_t, int) { return Refuse(ctx); };
    calls_.listNodes = [](void *ctx) {
      ++static_cast<FakePlatform *>(ctx)->videoCalls;
      return std::vector<std::string>();
    };
    sane_.owner = this;
  }
  FakePlatform(const FakePlatform &) = delete;
  FakePlatform &operator=(const FakePlatform &) = delete;

  PlatformBundle Bundle() const {
    PlatformBundle b;
    b.VideoCalls = &calls_;
    b.Scanner = &sane_;
    b.MakePrinter = [] {
      auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
      p->setOutputFormat(QPrinter::PdfFormat);  // and no file: no printer
      return p;
    };
    return b;
  }

private:
  static int Refuse(void *ctx) {
    ++static_cast<FakePlatform *>(ctx)->videoCalls;
    errno = ENODEV;
    return -1;
  }
  struct CountingSane : ScanLauncher {
    const FakePlatform *owner = nullptr;
    std::unique_ptr<ScanHelper> Start(const QString &, ScanHelper::StartResult *result, QString *why) const override {
      ++owner->saneLoads;
      if (result) *result = ScanHelper::StartResult::NoLibrary;
      if (why) *why = QStringLiteral("no scanner library in the tests");
      return nullptr;
    }
  };
  V4l2Calls calls_;
  CountingSane sane_;
};
