#pragma once
// Opening a file of settings or records that the program reads or appends.
// A named pipe or a device node in its place would block open() for ever
// (a fifo waits for a writer or a reader): the file is opened without
// blocking and refused unless it is a regular file.

#include <QFile>
#include <QString>

namespace base {

// Opens `file` (by its fileName()) for `mode`: ReadOnly, or WriteOnly with
// Append (created when missing), optionally Unbuffered. Never waits. Refuses
// anything but a regular file (or a link to one); `error` then says why in
// Russian.
bool OpenRegularFile(QFile &file, QIODevice::OpenMode mode, QString *error = nullptr);

// The Russian reason why the thing at `path` is not a regular file ("это
// именованный канал, а не файл", ...), or an empty text when it is one or
// nothing is there.
QString NotRegularFileText(const QString &path);

}  // namespace base
