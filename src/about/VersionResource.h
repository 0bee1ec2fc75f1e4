#pragma once
// Reader of the version resource (the VS_VERSIONINFO block) of an executable
// file, in portable C++. Windows PE images, PE32 and PE32+, keep it in their
// resource tree (type RT_VERSION). Our own Linux executables keep the same
// block, byte for byte, in an ELF section of their own, so that the program
// can show its version texts read from its own file on every system.
//
// Every offset and length found in the file is checked against the file
// before it is used: the reader reads nothing outside it, and loops only
// over counts bounded by the file size.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

class QIODevice;

namespace versionres {

// The ELF section that carries the version block of our executables.
inline constexpr char ElfSectionName[] = ".immver";

// Nothing addressable lies beyond the root's 16-bit length.
inline constexpr qint64 MaxBlockSize = 0x10000;

enum class ReadStatus {
  Found,              // `block` holds the version resource
  NotExecutable,      // neither a PE image nor an ELF file
  NoVersionResource,  // an executable without a (well-formed) version resource
  ReadError,          // the file said the bytes are there but reading them failed
};

struct ReadResult {
  ReadStatus status = ReadStatus::NotExecutable;
  QByteArray block;
  QString error;  // the device's message, for ReadError
};

// `file` must be open for reading and allow random access.
ReadResult ReadVersionBlock(QIODevice &file);
// A path that is not a regular file (missing, a folder, a pipe) or cannot be
// opened reads as NotExecutable.
ReadResult ReadVersionBlockFromFile(const QString &path);

// The value at `path` in a version block, as the resource paths name it:
// "\" is the root's value (the fixed part), "\VarFileInfo\Translation" the
// translation table, "\StringFileInfo\041904E3\ProductName" a string entry.
// Keys compare without regard to case. nullopt when the path is not there.
std::optional<QByteArray> QueryValue(const QByteArray &block, QStringView path);

// The string entry at `path`: its UTF-16LE text up to the first NUL, or
// empty when the entry is missing.
QString QueryString(const QByteArray &block, QStringView path);

}  // namespace versionres
