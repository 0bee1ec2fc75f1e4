#pragma once
// Writing a user's file so that it is either wholly replaced or left as it
// was. QSaveFile alone is not enough: it buffers, and on Qt 6.4 a flush that
// fails inside commit() still renames the short file into place. Here every
// write, the flush and the sync are checked before the rename, and any
// failure cancels the new file.

#include <QByteArray>
#include <QString>
#include <functional>

class QFileDevice;
class QSaveFile;

namespace base {

struct WriteOutcome {
  bool ok = false;
  QString error;  // why it failed, in Russian where the reason is known; empty on success
  explicit operator bool() const { return ok; }
};

// Fills the open file. Returns false to give up; may then set *error (else
// the file's own error, or a general text, is reported).
using FileFiller = std::function<bool(QSaveFile &file, QString *error)>;

// Replaces the file at `path` with `bytes`.
WriteOutcome WriteFileSafely(const QString &path, const QByteArray &bytes);
// Replaces the file at `path` with what `fill` writes into it.
WriteOutcome WriteFileSafely(const QString &path, const FileFiller &fill);

// The reason of the file's last error as a user should read it: the system's
// own reasons (no space, too large, no permission, ...) in Russian, anything
// else as the file reports it.
QString FileErrorText(const QFileDevice &file);
// The same for a system error number.
QString SystemErrorText(int code);

}  // namespace base
