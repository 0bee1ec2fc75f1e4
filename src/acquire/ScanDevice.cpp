/*
 * Owns one open SANE handle: Open obtains it, the other methods pass it to the library and hand
 * back its status unchanged, and the destructor closes it.
 */
#include "ScanDevice.h"

#include "SaneLibrary.h"

std::unique_ptr<SaneDevice> SaneDevice::Open(SaneLibrary &lib, const QByteArray &name, SANE_Status *status) {
  SANE_Handle h = nullptr;
  const SANE_Status st = lib.open(name.constData(), &h);
  // Stored before the check, so the caller learns the status even when null is returned.
  if (status) *status = st;
  if (st != SANE_STATUS_GOOD || !h) return nullptr;
  // Blocking reads: the scan runs on a thread of its own.
  lib.set_io_mode(h, SANE_FALSE);
  return std::unique_ptr<SaneDevice>(new SaneDevice(lib, h, name));
}

SaneDevice::~SaneDevice() { lib_.close(handle_); }

const SANE_Option_Descriptor *SaneDevice::Descriptor(int index) {
  return lib_.get_option_descriptor(handle_, index);
}

SANE_Status SaneDevice::Control(int index, SANE_Action action, void *value, SANE_Int *info) {
  return lib_.control_option(handle_, index, action, value, info);
}

SANE_Status SaneDevice::Parameters(SANE_Parameters *params) { return lib_.get_parameters(handle_, params); }
SANE_Status SaneDevice::Start() { return lib_.start(handle_); }
// SANE ends a frame with SANE_STATUS_EOF, so callers loop until the status is no longer good.
SANE_Status SaneDevice::Read(SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) {
  return lib_.read(handle_, data, maxLength, length);
}
void SaneDevice::Cancel() { lib_.cancel(handle_); }
