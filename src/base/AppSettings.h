#pragma once
// The program's own settings: what the fixed records ("Mast.dat",
// "Capture.cfg", "Capture.stp", "Config/Scan.cfg") have no room for. One
// human-readable INI file, "Config/ImMensur.ini" in the program folder, read
// and written only through this class.
//
// Every handle onto the file sees what any other handle (or another copy of
// the program) wrote: each look reads the small file's bytes and parses them
// again when they changed, and a write starts from what the file holds then. A write replaces the whole file through WriteFileSafely,
// so a full disk leaves the old file whole, and says whether it reached the
// disk. Keys are QSettings keys: groups separated by '/'; a part made of
// outside text (a device name) goes through KeyPart first.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "base/SafeWrite.h"

namespace base {

class AppSettings {
 public:
  // The settings of the program folder `programFolder` (with or without its
  // trailing separator).
  explicit AppSettings(const QString &programFolder);

  // Where the settings of `programFolder` live.
  static QString PathIn(const QString &programFolder);
  QString Path() const { return path_; }

  // The stored value of `key`, or `fallback` when there is none. Values read
  // back from the file are texts; QVariant converts them (toInt, toBool, ...).
  QVariant Value(const QString &key, const QVariant &fallback = {}) const;
  bool Contains(const QString &key) const;
  // The keys directly under `group` (no sub-groups), and the sub-groups.
  QStringList ChildKeys(const QString &group) const;
  QStringList ChildGroups(const QString &group) const;

  // Stores `value` under `key` and writes the file.
  WriteOutcome SetValue(const QString &key, const QVariant &value);
  // Several keys in one write.
  WriteOutcome SetValues(const QMap<QString, QVariant> &values);
  // Removes `key` and everything under it when it is a group, and writes the
  // file (nothing is written when there was nothing to remove).
  WriteOutcome Remove(const QString &key);

  // Why the file could not be read at the last look (it is a folder, a fifo,
  // a device, unreadable, or not an INI file), empty when it was read or is
  // absent. A file that could not be read is never written over: writes fail
  // with this text, except a file that is merely not INI, which is kept
  // beside as "ImMensur.ini.unreadable" before the new one replaces it.
  QString ReadError() const;

  // `text` made safe as one part of a key: '/' and '\' would open groups,
  // '%' is the escape itself. The same text always gives the same part.
  static QString KeyPart(const QString &text);

 private:
  // Reads the file again when its bytes are not those last read.
  void Refresh() const;
  WriteOutcome Write(QMap<QString, QVariant> values);

  QString path_;
  mutable QMap<QString, QVariant> values_;
  mutable QByteArray lastBytes_;
  mutable bool lastExisted_ = false;
  mutable bool loaded_ = false;
  mutable QString readError_;
  mutable bool notIni_ = false;
};

}  // namespace base
