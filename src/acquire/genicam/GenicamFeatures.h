#pragma once
// The camera's own GenICam feature tree, read and written by feature name:
// categories with their features, each with its type, range and access as
// the camera states them now. No Aravis type appears here. Each read and
// write goes to the camera (a network round trip for GigE Vision), so a
// window reads what it shows, not more.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

class GenicamCamera;

namespace genicam {

enum class FeatureKind { Category, Integer, Float, Enumeration, Boolean, Command, String, Other };

struct Feature {
  QString name;
  QString displayName;  // the camera's, else the name
  QString description;  // the tooltip, else the description
  FeatureKind kind = FeatureKind::Other;
  bool readable = false;
  bool writable = false;  // implemented, available, not locked, and RW or WO
  // The value: qint64 for integers, double for floats, the entry's name for
  // an enumeration, bool, QString; invalid where it cannot be read.
  QVariant value;
  // Integers: the range and step; floats: the range (step 0 when free).
  qint64 intMin = 0, intMax = 0, intStep = 1;
  double floatMin = 0.0, floatMax = 0.0, floatStep = 0.0;
  int decimals = -1;  // of a float as the camera would show it; -1 when not said
  QString unit;
  // Enumerations: the entries available now, by name and as shown.
  QStringList entries, entryNames;
  // Categories: the features they hold, in the camera's order.
  QStringList children;
  // Why the last read failed, when it did.
  QString error;
};

class FeatureTree {
 public:
  // Over the camera's device as it is open now. The tree holds the device,
  // so it stays valid when the camera is closed or let go meanwhile (its
  // reads then fail, or wait for a lost camera's time-outs).
  explicit FeatureTree(const GenicamCamera &camera);
  ~FeatureTree();
  FeatureTree(const FeatureTree &) = delete;
  FeatureTree &operator=(const FeatureTree &) = delete;

  bool IsValid() const { return genicam_ != nullptr; }
  // The name of the top category.
  static QString RootName() { return QStringLiteral("Root"); }

  // The feature now, read from the camera; kind Other for an unknown name.
  // Features the camera marks invisible are left out of `children`.
  Feature Read(const QString &name) const;

  // Writes an integer, float, enumeration entry (its name), boolean or
  // string; false with `why` when the camera refuses it.
  bool Write(const QString &name, const QVariant &value, QString *why = nullptr);
  // Runs a command.
  bool Execute(const QString &name, QString *why = nullptr);

 private:
  void *device_ = nullptr;   // an ArvDevice, referenced
  void *genicam_ = nullptr;  // the device's ArvGc, owned by the device
};

}  // namespace genicam
