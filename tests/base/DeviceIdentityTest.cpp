/*
 * Compares device keys only with each other, so their exact format stays free apart from two
 * demands: no line break, and the card name readable inside. Each video case builds two keys from
 * plain strings and expects equality just where the records mean one device. The second test puts
 * keys of several device kinds into one list and expects no two alike.
 */
#include "base/DeviceIdentity.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

struct Video {
  const char *driver, *card, *bus, *serial;
};

TEST(DeviceIdentity, VideoKeysTellDevicesApartAndFollowASerialAcrossPorts) {
  // Pairs of capability records and whether they are one device.
  struct Case {
    Video a, b;
    bool same;
  } cases[] = {
      {{"uvcvideo", "USB Camera", "usb-0000:00:14.0-1", ""}, {"uvcvideo", "USB Camera", "usb-0000:00:14.0-1", ""}, true},
      {{"uvcvideo", "USB Camera", "usb-0000:00:14.0-1", ""}, {"uvcvideo", "USB Camera", "usb-0000:00:14.0-2", ""}, false},
      {{"uvcvideo", "USB Camera", "usb-0000:00:14.0-1", "A1B2"}, {"uvcvideo", "USB Camera", "usb-0000:00:14.0-2", "A1B2"}, true},
      {{"uvcvideo", "USB Camera", "usb-1", "A1B2"}, {"uvcvideo", "USB Camera", "usb-1", "A1B3"}, false},
      {{"uvcvideo", "USB Camera  ", "usb-1", ""}, {"uvcvideo", "USB Camera", "usb-1", ""}, true},
      {{"uvcvideo", "Cam A", "usb-1", ""}, {"gspca", "Cam A", "usb-1", ""}, false},
      {{"drv", "a|b", "c", ""}, {"drv", "a", "b|c", ""}, false},
  };
  // In the last row the bar sits in a different field: joined plainly with '|', both records would
  // read drv|a|b|c, so the key must keep the borders of its fields.
  for (const Case &c : cases) {
    const QString ka = base::VideoDeviceKey(c.a.driver, c.a.card, c.a.bus, c.a.serial);
    const QString kb = base::VideoDeviceKey(c.b.driver, c.b.card, c.b.bus, c.b.serial);
    EXPECT_EQ(ka == kb, c.same) << ka.toStdString() << " / " << kb.toStdString();
    EXPECT_FALSE(ka.contains('\n'));
  }
  // The key names the camera so that a settings file can be read by a person.
  EXPECT_TRUE(base::VideoDeviceKey("uvcvideo", "USB Camera", "usb-1").contains("USB Camera"));
}

TEST(DeviceIdentity, KindsOfDeviceNeverShareAKey) {
  // The first three keys carry the same test, x and y, so the kind of device has to tell them
  // apart.
  const QString keys[] = {base::VideoDeviceKey("test", "x", "y"), base::GenICamDeviceKey("test", "x", "y"),
                          base::SaneDeviceKey("test:x:y"), base::SaneDeviceKey("test:0"),
                          base::SaneDeviceKey("test:1"), base::GenICamDeviceKey("V", "M", "1"),
                          base::GenICamDeviceKey("V", "M", "2")};
  // Starting j at i + 1 keeps a key from meeting itself; seven keys give 21 pairs.
  for (size_t i = 0; i < std::size(keys); ++i)
    for (size_t j = i + 1; j < std::size(keys); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
  EXPECT_EQ(base::SaneDeviceKey("test:0"), base::SaneDeviceKey("test:0"));
}

}  // namespace
