#pragma once
// One opened scanner as the dialog model and the scan loop see it: the SANE
// calls on a handle, behind an interface so that tests (and the fuzzer) can
// put a device with odd or hostile descriptors in its place. The program's
// own devices live in the scanner helper (ScanHelper.h).

#include <sane/sane.h>

#include <QString>

class ScanDevice {
public:
  virtual ~ScanDevice() = default;
  // Null past the last option, or when the backend has no descriptor there.
  virtual const SANE_Option_Descriptor *Descriptor(int index) = 0;
  virtual SANE_Status Control(int index, SANE_Action action, void *value, SANE_Int *info) = 0;
  virtual SANE_Status Parameters(SANE_Parameters *params) = 0;
  virtual SANE_Status Start() = 0;
  virtual SANE_Status Read(SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) = 0;
  // The next piece of data where it lies, for devices that hold it already
  // (the scanner helper's shared ring): `*data` points at `*length` bytes that
  // stay valid until the next call. By default a Read into `buffer`.
  virtual SANE_Status ReadInPlace(const SANE_Byte **data, SANE_Byte *buffer, SANE_Int maxLength, SANE_Int *length) {
    *data = buffer;
    return Read(buffer, maxLength, length);
  }
  // May be called from another thread while Read blocks (SANE allows it).
  virtual void Cancel() = 0;
  // Why the device stopped working for good (its driver crashed or hung), in
  // Russian for the user; empty while it works.
  virtual QString Fault() const { return {}; }
};
