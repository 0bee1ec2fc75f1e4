#pragma once
// Little-endian fields put into a record written by hand (not by the code
// under test) at byte offset `at`; the array grows with zero bytes as needed.
// No test framework here, so fuzz targets and fixtures libraries use it too.

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

namespace immtest {

inline void PutLE16(QByteArray &b, qsizetype at, quint16 v) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}

inline void PutLE32(QByteArray &b, qsizetype at, quint32 v) {
  PutLE16(b, at, quint16(v & 0xFFFF));
  PutLE16(b, at + 2, quint16(v >> 16));
}

inline void PutLEFloat(QByteArray &b, qsizetype at, float v) {
  quint32 bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutLE32(b, at, bits);
}

inline quint16 GetLE16(const QByteArray &b, qsizetype at) {
  return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

inline quint32 GetLE32(const QByteArray &b, qsizetype at) {
  return GetLE16(b, at) | quint32(GetLE16(b, at + 2)) << 16;
}

}  // namespace immtest
