#pragma once
// libsane reached at run time: loaded with dlopen for one use (a scan, a
// source selection), every function looked up by name, sane_init on load and
// sane_exit before the library is closed again. Only the scanner code
// includes this header; the windows see none of SANE's types.

#include <sane/sane.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class SaneLibrary {
public:
  // The library's soname: the unversioned libsane.so comes only with the
  // development package.
  static constexpr const char *DefaultName = "libsane.so.1";

  // Loads the library at `path` (a soname or a file path), resolves every
  // function and calls sane_init. A library that cannot be loaded, lacks one
  // of the functions or does not initialise gives nullptr and `why`.
  static std::unique_ptr<SaneLibrary> Load(const QString &path, QString *why = nullptr);
  ~SaneLibrary();
  SaneLibrary(const SaneLibrary &) = delete;
  SaneLibrary &operator=(const SaneLibrary &) = delete;

  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) get_devices = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&::sane_control_option) control_option = nullptr;
  decltype(&::sane_get_parameters) get_parameters = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_cancel) cancel = nullptr;
  decltype(&::sane_set_io_mode) set_io_mode = nullptr;
  decltype(&::sane_strstatus) strstatus = nullptr;

private:
  SaneLibrary() = default;
  void *handle_ = nullptr;
  bool initialised_ = false;
};

// One device as sane_get_devices reports it, copied out of the library's
// list (which lives only until the next call).
struct ScanDeviceInfo {
  QByteArray name;
  QString vendor, model, type;
};

// Asks the library for its devices (may take seconds with network backends:
// call it off the GUI thread). False when the call fails.
bool ListScanDevices(SaneLibrary &lib, QList<ScanDeviceInfo> &devices);

// What the windows are given to reach SANE. Tests may hand in one that counts
// or refuses loads.
class SaneLoader {
public:
  virtual ~SaneLoader() = default;
  virtual std::unique_ptr<SaneLibrary> Load(const QString &path, QString *why) const {
    return SaneLibrary::Load(path, why);
  }
};
