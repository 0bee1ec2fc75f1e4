#pragma once
// One opened scanner as the dialog model and the scan loop see it: the SANE
// calls on a handle, behind an interface so that tests (and the fuzzer) can
// put a device with odd or hostile descriptors in its place.

#include <sane/sane.h>

#include <QByteArray>
#include <memory>
#include <mutex>
#include <vector>

class SaneLibrary;

class ScanDevice {
public:
  virtual ~ScanDevice() = default;
  // Null past the last option, or when the backend has no descriptor there.
  virtual const SANE_Option_Descriptor *Descriptor(int index) = 0;
  virtual SANE_Status Control(int index, SANE_Action action, void *value, SANE_Int *info) = 0;
  virtual SANE_Status Parameters(SANE_Parameters *params) = 0;
  virtual SANE_Status Start() = 0;
  virtual SANE_Status Read(SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) = 0;
  // May be called from another thread while Read blocks (SANE allows it).
  virtual void Cancel() = 0;
};

// A device of a loaded library; closed when destroyed (before the library).
class SaneDevice : public ScanDevice {
public:
  // Null and `status` when the backend refuses to open `name`.
  static std::unique_ptr<SaneDevice> Open(SaneLibrary &lib, const QByteArray &name,
                                          SANE_Status *status = nullptr);
  ~SaneDevice() override;
  const SANE_Option_Descriptor *Descriptor(int index) override;
  SANE_Status Control(int index, SANE_Action action, void *value, SANE_Int *info) override;
  SANE_Status Parameters(SANE_Parameters *params) override;
  SANE_Status Start() override;
  SANE_Status Read(SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) override;
  void Cancel() override;
  const QByteArray &Name() const { return name_; }

private:
  SaneDevice(SaneLibrary &lib, SANE_Handle h, QByteArray name) : lib_(lib), handle_(h), name_(std::move(name)) {}
  void ReleasePipes();
  SaneLibrary &lib_;
  SANE_Handle handle_;
  QByteArray name_;
  // Copies of the read ends of the pipes a scan's start opened, held until
  // the backend has ended its reader (see Start).
  std::mutex pipesLock_;
  std::vector<int> heldPipes_;
  // The threads the backend started with the scan (its readers).
  std::vector<int> readers_;
};
