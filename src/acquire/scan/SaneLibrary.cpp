#include "acquire/scan/SaneLibrary.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

#include "acquire/scan/ScanOptions.h"

namespace {

// Backends end their reader threads with an asynchronous cancel, and some
// close the reader's pipe first, so the reader dies inside strerror() for its
// failed write, that is inside gettext. If gettext was loading a catalogue or
// adding a translation to its cache just then, its lock stays taken for good
// and the next error text or setlocale() anywhere in the program blocks the
// thread for ever. With every error text and the scanner catalogue already
// looked up here, before any backend thread exists, the reader only ever finds
// cached entries and takes no lock for writing.
void WarmUpMessageCatalogues() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int e = 0; e < 134; ++e) (void)std::strerror(e);
    (void)TranslateSane("Scan mode");  // also makes the Russian locale object now
  });
}

template <class F>
bool Resolve(void *handle, const char *name, F &target, QString *why) {
  dlerror();
  void *p = dlsym(handle, name);
  if (!p) {
    if (why) *why = QStringLiteral("в библиотеке нет функции %1").arg(QLatin1String(name));
    return false;
  }
  target = reinterpret_cast<F>(p);
  return true;
}

}  // namespace

std::unique_ptr<SaneLibrary> SaneLibrary::Load(const QString &path, QString *why) {
  // RTLD_LOCAL: the library's names stay out of the program's namespace, so
  // a second copy (the tests' own stubs) never gets bound by mistake.
  void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (why) *why = QString::fromLocal8Bit(dlerror());
    return nullptr;
  }
  std::unique_ptr<SaneLibrary> lib(new SaneLibrary);
  lib->handle_ = handle;
  const bool all = Resolve(handle, "sane_init", lib->init, why) &&
                   Resolve(handle, "sane_exit", lib->exit, why) &&
                   Resolve(handle, "sane_get_devices", lib->get_devices, why) &&
                   Resolve(handle, "sane_open", lib->open, why) &&
                   Resolve(handle, "sane_close", lib->close, why) &&
                   Resolve(handle, "sane_get_option_descriptor", lib->get_option_descriptor, why) &&
                   Resolve(handle, "sane_control_option", lib->control_option, why) &&
                   Resolve(handle, "sane_get_parameters", lib->get_parameters, why) &&
                   Resolve(handle, "sane_start", lib->start, why) &&
                   Resolve(handle, "sane_read", lib->read, why) &&
                   Resolve(handle, "sane_cancel", lib->cancel, why) &&
                   Resolve(handle, "sane_set_io_mode", lib->set_io_mode, why) &&
                   Resolve(handle, "sane_strstatus", lib->strstatus, why);
  if (!all) return nullptr;  // the destructor closes the handle
  WarmUpMessageCatalogues();
  SANE_Int version = 0;
  const SANE_Status st = lib->init(&version, nullptr);
  if (st != SANE_STATUS_GOOD) {
    if (why) *why = QStringLiteral("sane_init: %1").arg(QString::fromLocal8Bit(lib->strstatus(st)));
    return nullptr;
  }
  lib->initialised_ = true;
  return lib;
}

SaneLibrary::~SaneLibrary() {
  if (initialised_) exit();
  if (handle_) dlclose(handle_);
}

bool ListScanDevices(SaneLibrary &lib, QList<ScanDeviceInfo> &devices) {
  devices.clear();
  const SANE_Device **list = nullptr;
  if (lib.get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return false;
  auto text = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
  for (int i = 0; list[i]; ++i) {
    if (!list[i]->name || !*list[i]->name) continue;  // cannot be opened by name
    devices.append({QByteArray(list[i]->name), text(list[i]->vendor), text(list[i]->model),
                    text(list[i]->type)});
  }
  return true;
}
