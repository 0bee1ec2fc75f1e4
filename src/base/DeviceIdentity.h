#pragma once
// Stable keys for the cameras and scanners the program remembers things for
// (a scale per capture set-up, camera settings, scanner dialog state). The
// same device gives the same key after an unplug, a restart or the other
// device being plugged in first; two devices of one model give two keys
// where their bus places or serials differ. A key is one line of text, fit
// to be shown and to go through AppSettings::KeyPart into a settings key.

#include <QString>

namespace base {

// A Video4Linux2 device from its capability record (VIDIOC_QUERYCAP): the
// driver and card names and the bus place. Where the driver gives a serial
// number, the key holds it instead of the bus place, so that the camera
// keeps its key on another port.
QString VideoDeviceKey(const QString &driver, const QString &card, const QString &busInfo,
                       const QString &serial = {});
// A GenICam camera: vendor, model and serial number.
QString GenICamDeviceKey(const QString &vendor, const QString &model, const QString &serial);
// A scanner by its SANE device name ("test:0", "genesys:libusb:001:005").
QString SaneDeviceKey(const QString &saneName);

}  // namespace base
