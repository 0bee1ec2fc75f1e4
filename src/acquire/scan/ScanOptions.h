#pragma once
// The options of an opened scanner as the device dialog shows them: each
// descriptor checked and turned into plain values (titles translated into
// Russian, ranges in the option's own unit), values read and written through
// the device. A descriptor that makes no sense (no size, an empty list, a
// range the wrong way round, an unknown type, a string of megabytes) becomes
// an option that is shown for what it is and never offered for editing.

#include <sane/sane.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class ScanDevice;

struct ScanOption {
  enum Kind { Group, Bool, Int, Fixed, String, Button, Unusable };
  enum Constraint { None, Range, WordList, StringList };
  int index = 0;
  QByteArray name;
  QString title, description;  // translated
  Kind kind = Unusable;
  SANE_Unit unit = SANE_UNIT_NONE;
  SANE_Int cap = 0;
  int size = 0;   // bytes of the value
  int count = 0;  // elements of an integer or fixed value (more than 1: an array)
  Constraint constraint = None;
  double min = 0, max = 0, step = 0;  // a range in the option's unit; step 0: any value
  QList<double> words;
  QStringList strings;       // the values of a string list, as the backend knows them
  QStringList stringTitles;  // the same, translated for showing
  QString problem;           // why an option is Unusable

  bool Settable() const { return (cap & SANE_CAP_SOFT_SELECT) && kind != Unusable && !IsArray(); }
  bool Detectable() const { return cap & SANE_CAP_SOFT_DETECT; }
  bool Active() const { return !(cap & SANE_CAP_INACTIVE); }
  bool Advanced() const { return cap & SANE_CAP_ADVANCED; }
  bool Automatic() const { return cap & SANE_CAP_AUTOMATIC; }
  bool IsArray() const { return (kind == Int || kind == Fixed) && count > 1; }
  QString UnitText() const;
};

class ScanOptionModel {
public:
  explicit ScanOptionModel(ScanDevice &device) : device_(device) { Reload(); }
  // Reads every descriptor again (after the backend answered RELOAD_OPTIONS).
  void Reload();
  const QList<ScanOption> &Options() const { return options_; }
  // By the option's name; null when the device has none of that name.
  const ScanOption *Find(const char *name) const;

  // The current value: bool, int, double, QString, or a QVariantList of
  // doubles for an array. None for an option without a readable value
  // (inactive, not detectable, a button, a refused read).
  std::optional<QVariant> Value(const ScanOption &option) const;
  // Sets the value (or lets the backend choose, or presses a button); the
  // SANE_INFO_* flags of the answer, or -1 with `error` when refused.
  int SetValue(const ScanOption &option, const QVariant &value, QString *error = nullptr);
  int SetAuto(const ScanOption &option, QString *error = nullptr);
  int Press(const ScanOption &option, QString *error = nullptr);

  ScanDevice &Device() { return device_; }

  // Options beyond this many are not read (a backend claiming millions).
  static constexpr int MaxOptions = 4096;
  // String options may hold at most this many bytes.
  static constexpr int MaxStringSize = 65536;

private:
  int Control(const ScanOption &option, SANE_Action action, void *value, QString *error);
  ScanDevice &device_;
  QList<ScanOption> options_;
};

// A text of the backends translated through their message catalogue into
// Russian, whatever the language the program runs under.
QString TranslateSane(const char *text);

// The value of a fixed-point word in its unit, and back.
inline double FromSaneFixed(SANE_Word w) { return SANE_UNFIX(w); }
SANE_Word ToSaneFixed(double v);
