#pragma once
// "Журнал.csv": every completed measurement appended as one CSV line the
// moment it completes, and on the disk before the append reports success,
// so a crash or a kill loses no finished measurement. The file only grows:
// the byte-order mark and the header are written when it is created, and
// nothing ever rewrites it.

#include <QList>
#include <QString>
#include <QStringList>

#include "measure/MensurLog.h"

// A journal's lines read back: the records of every whole line, in file
// order, for the log window (statistics, copying). Either separator; the
// byte-order mark is optional; a last line with no line end (cut short by a
// crash) and lines that are no record are left out and counted.
struct JournalReadBack {
  QList<MeasureRecord> Records;
  int Skipped = 0;  // lines that held no record
  bool TornTail = false;  // the last line had no end and was left out
};
JournalReadBack ReadJournal(const QByteArray &bytes);

class MeasureJournal {
 public:
  explicit MeasureJournal(const QString &path = QString()) : path_(path) {}
  const QString &Path() const { return path_; }
  void SetPath(const QString &path) { path_ = path; }

  // Appends the line of `record`. An existing file keeps its separator (a
  // file begun under another locale is not mixed), and a last line cut short
  // by a crash is ended first, so the new line stands on its own. On failure
  // the file is cut back to its former length, and `error` says why in
  // Russian.
  bool Append(const MeasureRecord &record, QString *error = nullptr);

  // The number of the last whole record in the file; 0 when there is none
  // or the file cannot be read.
  int LastNumber() const;


 private:
  QString path_;
};
