#pragma once
// Delimited text read back by a reader that is not ours: Python's csv module
// (RFC 4180 quoting, the dialect a spreadsheet writes), so that a mistake in
// our quoting cannot hide behind the same mistake in a parser of our own.

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace immtest {

// The rows of `bytes` as Python's csv.reader sees them with this delimiter
// (a leading UTF-8 byte-order mark is taken off first, as a spreadsheet
// does). Fails the test, giving no rows, when python3 is missing or fails.
QList<QStringList> readDelimitedWithPython(const QByteArray &bytes, char delimiter);

}  // namespace immtest
