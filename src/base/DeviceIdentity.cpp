#include "base/DeviceIdentity.h"

#include <QStringList>

namespace base {

namespace {

// Fields are joined with '|'; a '|' inside a field is escaped so that two
// different devices never meet in one key. Outer blanks (drivers pad their
// fixed-size fields) are dropped.
QString Field(const QString &text) {
  QString t = text.trimmed();
  t.replace(QLatin1Char('%'), QStringLiteral("%25"));
  t.replace(QLatin1Char('|'), QStringLiteral("%7C"));
  return t;
}

QString Join(const QStringList &fields) {
  QStringList parts;
  for (const QString &f : fields) parts << Field(f);
  return parts.join(QLatin1Char('|'));
}

}  // namespace

QString VideoDeviceKey(const QString &driver, const QString &card, const QString &busInfo,
                       const QString &serial) {
  if (!serial.trimmed().isEmpty())
    return Join({QStringLiteral("v4l2"), driver, card, QStringLiteral("serial=") + serial.trimmed()});
  return Join({QStringLiteral("v4l2"), driver, card, busInfo});
}

QString GenICamDeviceKey(const QString &vendor, const QString &model, const QString &serial) {
  return Join({QStringLiteral("genicam"), vendor, model, serial});
}

QString SaneDeviceKey(const QString &saneName) { return Join({QStringLiteral("sane"), saneName}); }

}  // namespace base
