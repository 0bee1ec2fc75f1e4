#pragma once
// Version resources and the executables that carry them, built byte by byte:
// VS_VERSIONINFO blocks, PE32 / PE32+ images with a resource tree, and small
// ELF files with a named section.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "support/LittleEndian.h"

namespace fixture {

struct Fixed {
  quint32 fileMS = 0x00010002, fileLS = 0x00030004;
  quint32 productMS = 0x00050006, productLS = 0x00070008;
  quint32 flagsMask = 0x3F, flags = 0, os = 0x40004, type = 1, subtype = 0;
  quint32 dateMS = 0, dateLS = 0;
};

struct StringTable {
  QString key;                              // e.g. "041904E3"
  QList<QPair<QString, QString>> entries;   // name, text
};

struct Block {
  Fixed fixed;
  QList<StringTable> tables;
  // nullopt: no VarFileInfo at all.
  std::optional<QList<QPair<quint16, quint16>>> translations = QList<QPair<quint16, quint16>>{{0x0419, 1251}};
  // String values with wValueLength in bytes instead of characters, as some
  // resource tools write it.
  bool valueLengthInBytes = false;
};

QByteArray BuildVersionBlock(const Block &block);

// A block with one string table under 041904E3 holding `entries`.
QByteArray SimpleBlock(const QList<QPair<QString, QString>> &entries, Fixed fixed = {});

struct PeLayout {
  qsizetype resourceDirectory = 0;  // file offset of the resource data directory (RVA, size)
  qsizetype versionTypeEntry = 0;   // file offset of the root entry for RT_VERSION
  qsizetype dataEntry = 0;          // file offset of the version data entry
  qsizetype sectionHeader = 0;      // file offset of the .rsrc section header
  qsizetype block = 0;              // file offset of the version block
};

// A PE image (a DLL) whose resource tree holds, besides other types, the
// version resource `block` under RT_VERSION / 1 / 0x0419. The block ends the
// file, so any shorter copy loses part of it.
QByteArray BuildPe(const QByteArray &block, bool pe32plus, PeLayout *layout = nullptr);

struct ElfLayout {
  qsizetype sectionTable = 0;   // file offset of the section header table
  qsizetype versionHeader = 0;  // file offset of the version section's header
  qsizetype data = 0;           // file offset of the section's bytes
};

// An ELF file with the sections null, `name` (holding `data`) and .shstrtab;
// the section headers end the file.
QByteArray BuildElf(const QByteArray &data, bool is64, const QByteArray &name = ".immver",
                    ElfLayout *layout = nullptr);

using immtest::GetLE32;
using immtest::PutLE16;
using immtest::PutLE32;

}  // namespace fixture
