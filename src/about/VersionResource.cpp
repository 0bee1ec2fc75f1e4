/*
 * Finds the version block in a PE or ELF executable and looks up values in it. ReadVersionBlock
 * tells the format by the first bytes and hands over to the PE or the ELF reader, which follow the
 * file's own tables to the block; both read through FileBytes, which checks every range and
 * remembers I/O errors. The block is accepted only if its root node parses, and is returned as
 * plain bytes. QueryValue and QueryString then walk these bytes anew for each path, with the same
 * node parser and without the file.
 */
#include "about/VersionResource.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <vector>

namespace versionres {

namespace {

// The caller must have checked that both bytes exist. The step through quint8 matters where char
// is signed: a byte of 0xFF would otherwise spread ones over the upper bits. The bytes 34 12 give
// 0x1234.
quint32 le16(const QByteArray &b, quint64 at) {
  return quint32(quint8(b[qsizetype(at)])) | quint32(quint8(b[qsizetype(at + 1)])) << 8;
}
quint32 le32(const QByteArray &b, quint64 at) { return le16(b, at) | le16(b, at + 2) << 16; }
quint64 le64(const QByteArray &b, quint64 at) { return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32; }

// Checked random access to the file: a range outside the file is refused
// before anything is read or allocated.
class FileBytes {
 public:
  // A sequential device cannot seek, so it counts as empty and every read of a byte or more is
  // refused; a negative size counts as 0 too.
  explicit FileBytes(QIODevice &dev) : dev_(dev), size_(dev.isSequential() ? 0 : quint64(qMax<qint64>(0, dev.size()))) {}

  quint64 size() const { return size_; }
  // Subtracts instead of adding, because at + len could wrap with values from a damaged file. With
  // size 100, 8 bytes at 96 are refused, since only 4 remain.
  bool contains(quint64 at, quint64 len) const { return at <= size_ && len <= size_ - at; }
  bool failed() const { return failed_; }
  QString error() const { return error_; }

  // False has two meanings: a range outside the file leaves failed() unset, while a failed seek or
  // a short read sets it together with the error text. failure() below tells a malformed file from
  // an unreadable one by this. `out` holds usable data only after true.
  bool read(quint64 at, quint64 len, QByteArray &out) {
    if (!contains(at, len)) return false;
    out.resize(qsizetype(len));
    if (len == 0) return true;
    if (!dev_.seek(qint64(at)) || dev_.read(out.data(), qint64(len)) != qint64(len)) {
      failed_ = true;
      error_ = dev_.errorString();
      return false;
    }
    return true;
  }
  bool u16(quint64 at, quint32 &v) { return get(at, 2, v); }
  bool u32(quint64 at, quint32 &v) { return get(at, 4, v); }
  bool u64(quint64 at, quint64 &v) {
    QByteArray b;
    if (!read(at, 8, b)) return false;
    v = le64(b, 0);
    return true;
  }

 private:
  // `n` is 2 or 4. On failure `v` keeps its old value, so callers test the result before they use
  // it.
  bool get(quint64 at, int n, quint32 &v) {
    QByteArray b;
    if (!read(at, quint64(n), b)) return false;
    v = n == 2 ? le16(b, 0) : le32(b, 0);
    return true;
  }

  QIODevice &dev_;
  quint64 size_;
  bool failed_ = false;
  QString error_;
};

// The next multiple of four: 38 becomes 40, and 40 stays.
quint64 align4(quint64 v) { return (v + 3) & ~quint64(3); }

// One node of a version block: wLength, wValueLength, wType, the key
// (UTF-16, NUL-terminated), padding to 32 bits, the value, padding, children.
struct Node {
  // All offsets count from the start of the block, not of the node, with valueAt + valueSize <=
  // childrenAt <= end. The children fill the space from childrenAt to end.
  quint64 end = 0;
  quint64 valueAt = 0;
  quint64 valueSize = 0;
  quint64 childrenAt = 0;
  QString key;
};

// Parses the node at `at`, which must lie wholly before `limit`.
std::optional<Node> parseNode(const QByteArray &b, quint64 at, quint64 limit) {
  // The order matters: the numbers are unsigned, so limit - at would wrap if `at` were past the
  // limit. Six bytes are the three 16-bit fields before the key.
  if (at > limit || limit - at < 6) return std::nullopt;
  const quint32 length = le16(b, at), valueLength = le16(b, at + 2), type = le16(b, at + 4);
  // A length under 6 would put the end before the key and make n.end - p wrap below; it would also
  // let a walk over children stand still.
  if (length < 6 || length > limit - at) return std::nullopt;
  Node n;
  n.end = at + length;
  quint64 p = at + 6;
  for (;;) {
    if (n.end - p < 2) return std::nullopt;  // key without its terminator
    const quint32 c = le16(b, p);
    p += 2;
    if (c == 0) break;
    n.key.append(QChar(char16_t(c)));
  }
  // Padding may be missing at the end of a node, so each aligned offset is held at the end. The
  // usual root key VS_VERSION_INFO takes 32 bytes with its NUL: 6 + 32 = 38, and the value starts
  // at 40.
  n.valueAt = qMin(align4(p), n.end);
  // Text values count 16-bit characters, binary ones bytes.
  const quint64 valueBytes = type == 1 ? quint64(valueLength) * 2 : valueLength;
  // A text length of 5 means 10 bytes. A value that claims more than the node holds is cut short
  // and the node still accepted.
  n.valueSize = qMin(valueBytes, n.end - n.valueAt);
  n.childrenAt = qMin(align4(n.valueAt + n.valueSize), n.end);
  return n;
}

// Checks the root node alone; damaged children show up only when QueryValue walks them.
bool isValidBlock(const QByteArray &block) { return parseNode(block, 0, quint64(block.size())).has_value(); }

ReadResult result(ReadStatus status, QByteArray block = {}) {
  ReadResult r;
  r.status = status;
  r.block = std::move(block);
  return r;
}

// Both readers cut the data at MaxBlockSize, so a root node whose length goes past the cut is
// refused here as well.
ReadResult found(QByteArray block) {
  if (!isValidBlock(block)) return result(ReadStatus::NoVersionResource);
  return result(ReadStatus::Found, std::move(block));
}

// Picks the status after a failed step: ReadError with the device's text if the device failed,
// otherwise `quiet`, the caller's verdict on a malformed file.
ReadResult failure(const FileBytes &f, ReadStatus quiet) {
  if (!f.failed()) return result(quiet);
  ReadResult r = result(ReadStatus::ReadError);
  r.error = f.error();
  return r;
}

// ---- PE images ----------------------------------------------------------

struct Section {
  quint32 va, extent, rawPointer;
};

constexpr quint32 ResourceSubdirectory = 0x80000000u;
constexpr quint32 ResourceNamed = 0x80000000u;
constexpr quint32 RtVersion = 16;
constexpr quint32 VsVersionInfoId = 1;

class PeImage {
 public:
  PeImage(FileBytes &f, std::vector<Section> sections, quint32 resourceRva)
      : f_(f), sections_(std::move(sections)), resourceRva_(resourceRva) {}

  // The file offset of `len` bytes at `rva`, when they lie in the file part
  // of one section.
  std::optional<quint64> offsetOf(quint64 rva, quint64 len) const {
    // With a section at 0x1000, extent 0x200 and file position 0x400, the address 0x1010 gives
    // 0x410, and at most 0x1F0 bytes may be asked for there. A range that runs over the section's
    // end is refused. The result may still lie past the end of the file, which FileBytes checks.
    for (const Section &s : sections_) {
      if (rva < s.va) continue;
      const quint64 into = rva - s.va;
      if (into > s.extent || len > s.extent - into) continue;
      return quint64(s.rawPointer) + into;
    }
    return std::nullopt;
  }

  bool readRva(quint64 rva, quint64 len, QByteArray &out) {
    auto at = offsetOf(rva, len);
    return at && f_.read(*at, len, out);
  }

  // The entries (name or id, data or subdirectory offset) of the resource
  // directory at `offset` from the resource root.
  bool directory(quint64 offset, std::vector<std::pair<quint32, quint32>> &entries) {
    QByteArray head;
    if (!readRva(resourceRva_ + offset, 16, head)) return false;
    // The header counts named and numbered entries apart, and the entries follow it at 8 bytes
    // each. Two 16-bit counts give at most 131070 entries, about 1 MB, so a damaged count cannot
    // ask for much memory.
    const quint64 count = quint64(le16(head, 12)) + le16(head, 14);
    QByteArray raw;
    if (!readRva(resourceRva_ + offset + 16, count * 8, raw)) return false;
    entries.clear();
    for (quint64 i = 0; i < count; ++i) entries.emplace_back(le32(raw, i * 8), le32(raw, i * 8 + 4));
    return true;
  }

  // Descends three directory levels, type, name and language, to a data entry that gives the
  // block's address and size. Offsets within the directories count from the resource root, but the
  // address in the data entry is an RVA of the image and goes through offsetOf by itself.
  ReadResult versionBlock() {
    std::vector<std::pair<quint32, quint32>> entries;
    // Type level: RT_VERSION, by id.
    if (!directory(0, entries)) return failure(f_, ReadStatus::NoVersionResource);
    std::optional<quint32> next;
    for (auto [name, data] : entries)
      if (!(name & ResourceNamed) && name == RtVersion) next = data;
    // The high bit of an entry's offset marks a subdirectory. It must be set on the two upper
    // levels and is masked off before use; on the language level it must be clear, as a data entry
    // is expected there.
    if (!next || !(*next & ResourceSubdirectory)) return result(ReadStatus::NoVersionResource);
    // Name level: VS_VERSION_INFO, id 1.
    if (!directory(*next & ~ResourceSubdirectory, entries)) return failure(f_, ReadStatus::NoVersionResource);
    next.reset();
    for (auto [name, data] : entries)
      if (!(name & ResourceNamed) && name == VsVersionInfoId) next = data;
    if (!next || !(*next & ResourceSubdirectory)) return result(ReadStatus::NoVersionResource);
    // Language level: the first language.
    if (!directory(*next & ~ResourceSubdirectory, entries) || entries.empty())
      return failure(f_, ReadStatus::NoVersionResource);
    const quint32 dataEntry = entries.front().second;
    if (dataEntry & ResourceSubdirectory) return result(ReadStatus::NoVersionResource);
    QByteArray entry;
    if (!readRva(resourceRva_ + dataEntry, 16, entry)) return failure(f_, ReadStatus::NoVersionResource);
    const quint32 dataRva = le32(entry, 0), dataSize = le32(entry, 4);
    auto at = offsetOf(dataRva, dataSize);
    // offsetOf relies on the section table alone, so the range is also held against the real file
    // size. The full size is checked even though the read below may take less.
    if (dataSize == 0 || !at || !f_.contains(*at, dataSize)) return result(ReadStatus::NoVersionResource);
    QByteArray block;
    if (!f_.read(*at, qMin<quint64>(dataSize, MaxBlockSize), block)) return failure(f_, ReadStatus::NoVersionResource);
    return found(std::move(block));
  }

 private:
  FileBytes &f_;
  std::vector<Section> sections_;
  // Kept in 64 bits so that adding a 32-bit offset from the file cannot wrap round to a low
  // address.
  quint64 resourceRva_;
};

ReadResult readPe(FileBytes &f) {
  quint32 peAt = 0, signature = 0;
  // The field at 0x3C gives the place of the PE signature. A file that fails here, such as a plain
  // DOS program, is NotExecutable; from here on malformed tables mean NoVersionResource.
  if (!f.u32(0x3C, peAt) || !f.u32(peAt, signature) || signature != 0x00004550u)
    return failure(f, ReadStatus::NotExecutable);
  const quint64 coff = quint64(peAt) + 4, optional = coff + 20;
  quint32 sectionCount = 0, optionalSize = 0, magic = 0;
  if (!f.u16(coff + 2, sectionCount) || !f.u16(coff + 16, optionalSize) || !f.u16(optional, magic))
    return failure(f, ReadStatus::NoVersionResource);
  // Where the data directories start within the optional header; their count stands in the 4 bytes
  // before. For PE32 that is the count at 92 and the resource entry at 96 + 2 * 8 = 112.
  quint64 directories;
  if (magic == 0x10B) directories = 96;        // PE32
  else if (magic == 0x20B) directories = 112;  // PE32+
  else return result(ReadStatus::NoVersionResource);
  quint32 directoryCount = 0, resourceRva = 0;
  // The resource directory is the third entry of the data directories.
  if (directories + 3 * 8 > optionalSize || !f.u32(optional + directories - 4, directoryCount) ||
      directoryCount < 3 || !f.u32(optional + directories + 2 * 8, resourceRva))
    return failure(f, ReadStatus::NoVersionResource);
  if (resourceRva == 0) return result(ReadStatus::NoVersionResource);

  QByteArray table;
  // The section table follows the optional header at its declared size, not at a size assumed from
  // the magic. Each header takes 40 bytes, so a 16-bit count asks for 2.6 MB at most.
  if (!f.read(optional + optionalSize, quint64(sectionCount) * 40, table))
    return failure(f, ReadStatus::NoVersionResource);
  std::vector<Section> sections;
  for (quint64 i = 0; i < sectionCount; ++i) {
    const quint64 s = i * 40;
    const quint32 virtualSize = le32(table, s + 8), va = le32(table, s + 12);
    const quint32 rawSize = le32(table, s + 16), rawPointer = le32(table, s + 20);
    // Only the part that stands in the file can be read; the loader maps no
    // more than the virtual size of it.
    const quint32 extent = virtualSize ? qMin(virtualSize, rawSize) : rawSize;
    sections.push_back({va, extent, rawPointer});
  }
  return PeImage(f, std::move(sections), resourceRva).versionBlock();
}

// ---- ELF files ----------------------------------------------------------

constexpr quint32 ShtNobits = 8;
constexpr quint32 ShnXindex = 0xFFFF;
// Bounds the memory taken for a table whose count comes from the file: at 64 bytes an entry,
// 262144 sections.
constexpr quint64 MaxSectionTable = 16u << 20;

ReadResult readElf(FileBytes &f, bool is64) {
  quint64 tableAt = 0;
  quint32 tableAt32 = 0, entrySize = 0, count = 0, namesIndex = 0;
  const bool headOk =
      is64 ? f.u64(0x28, tableAt) && f.u16(0x3A, entrySize) && f.u16(0x3C, count) && f.u16(0x3E, namesIndex)
           : f.u32(0x20, tableAt32) && f.u16(0x2E, entrySize) && f.u16(0x30, count) && f.u16(0x32, namesIndex);
  if (!headOk) return failure(f, ReadStatus::NoVersionResource);
  if (!is64) tableAt = tableAt32;
  const quint32 minEntry = is64 ? 64 : 40;
  // Entries may be larger than the known header: entrySize is the stride, minEntry the part that
  // is read. A smaller entry would let the field offsets run past it.
  if (tableAt == 0 || entrySize < minEntry) return result(ReadStatus::NoVersionResource);

  // Field readers for one section header.
  auto field = [is64](const QByteArray &h, int off64, int off32, bool wide) -> quint64 {
    // `wide` marks fields that grow to 8 bytes in 64-bit files, such as offsets and sizes; in
    // 32-bit files every field read here has 4.
    return is64 ? (wide ? le64(h, quint64(off64)) : le32(h, quint64(off64))) : le32(h, quint64(off32));
  };
  auto header = [&](quint64 index, QByteArray &h) { return f.read(tableAt + index * entrySize, minEntry, h); };

  // Past 0xFFFF sections the real count and names index sit in section 0.
  quint64 sections = count;
  quint64 names = namesIndex;
  if (count == 0 || namesIndex == ShnXindex) {
    QByteArray zero;
    if (!header(0, zero)) return failure(f, ReadStatus::NoVersionResource);
    // Section 0 describes no data, so its size field can carry the real count and its link field
    // the index of the names. Each is taken only if its own field in the file header says so.
    if (count == 0) sections = field(zero, 32, 20, true);
    if (namesIndex == ShnXindex) names = le32(zero, is64 ? 40 : 24);
  }
  // The division keeps the later product from wrapping, since the count may be any 64-bit number.
  // After this check each index below `sections`, the names' too, lies inside the table.
  if (sections == 0 || sections > MaxSectionTable / entrySize || !f.contains(tableAt, sections * entrySize) ||
      names >= sections)
    return result(ReadStatus::NoVersionResource);

  QByteArray table;
  if (!f.read(tableAt, sections * entrySize, table)) return failure(f, ReadStatus::NoVersionResource);
  auto at = [&](quint64 index) { return table.mid(qsizetype(index * entrySize), qsizetype(minEntry)); };

  const QByteArray namesHeader = at(names);
  // A section of this type takes no room in the file, so its offset and size describe nothing that
  // could be read.
  if (le32(namesHeader, 4) == ShtNobits) return result(ReadStatus::NoVersionResource);
  const quint64 namesAt = field(namesHeader, 24, 16, true), namesSize = field(namesHeader, 32, 20, true);
  if (!f.contains(namesAt, namesSize)) return result(ReadStatus::NoVersionResource);

  // Comparing the NUL as well makes the match exact: a longer name that begins with the same
  // letters differs at that byte.
  const QByteArray wanted(ElfSectionName, sizeof ElfSectionName);  // with its NUL
  for (quint64 i = 0; i < sections; ++i) {
    const QByteArray h = at(i);
    const quint64 nameAt = le32(h, 0);
    if (nameAt >= namesSize || namesSize - nameAt < quint64(wanted.size())) continue;
    QByteArray name;
    if (!f.read(namesAt + nameAt, quint64(wanted.size()), name)) return failure(f, ReadStatus::NoVersionResource);
    if (name != wanted) continue;
    // The first section with the name decides; if it has no usable data, the search does not go on
    // to another.
    const quint64 dataAt = field(h, 24, 16, true), dataSize = field(h, 32, 20, true);
    if (le32(h, 4) == ShtNobits || dataSize == 0 || !f.contains(dataAt, dataSize))
      return result(ReadStatus::NoVersionResource);
    QByteArray block;
    if (!f.read(dataAt, qMin<quint64>(dataSize, MaxBlockSize), block))
      return failure(f, ReadStatus::NoVersionResource);
    return found(std::move(block));
  }
  return result(ReadStatus::NoVersionResource);
}

}  // namespace

// Needs an open device that can seek; a sequential one ends as NotExecutable. The device is not
// closed here.
ReadResult ReadVersionBlock(QIODevice &file) {
  FileBytes f(file);
  QByteArray magic;
  if (!f.read(0, 2, magic)) return failure(f, ReadStatus::NotExecutable);
  if (magic == "MZ") return readPe(f);
  QByteArray ident;
  // The read of all 16 bytes must succeed before ident[4] and ident[5] are looked at below; a
  // shorter file stops here.
  if (!f.read(0, 16, ident) || !ident.startsWith("\x7F" "ELF")) return failure(f, ReadStatus::NotExecutable);
  // Little-endian files only: the block inside is little-endian anyway.
  if (ident[5] != 1 || (ident[4] != 1 && ident[4] != 2)) return result(ReadStatus::NotExecutable);
  return readElf(f, ident[4] == 2);
}

ReadResult ReadVersionBlockFromFile(const QString &path) {
  // Only regular files: opening a pipe would block.
  if (path.isEmpty() || !QFileInfo(path).isFile()) return result(ReadStatus::NotExecutable);
  QFile file(path);
  // A file that cannot be opened is reported as NotExecutable, like a missing one; ReadError is
  // left for failures after the opening.
  if (!file.open(QIODevice::ReadOnly)) return result(ReadStatus::NotExecutable);
  return ReadVersionBlock(file);
}

// Goes down one level for each part of the path, without regard to case:
// \StringFileInfo\040904B0\ProductName takes three steps from the root. Empty parts are skipped,
// so "\" or an empty path gives the root's own value. A part that is not found gives nullopt,
// which differs from a value of no bytes.
std::optional<QByteArray> QueryValue(const QByteArray &block, QStringView path) {
  std::optional<Node> node = parseNode(block, 0, quint64(block.size()));
  if (!node) return std::nullopt;
  for (QStringView key : path.split(u'\\', Qt::SkipEmptyParts)) {
    std::optional<Node> match;
    quint64 at = node->childrenAt;
    while (at < node->end) {
      std::optional<Node> child = parseNode(block, at, node->end);
      // A damaged child ends the walk, since its length is needed to find the next one; siblings
      // before it can still match, those after it cannot.
      if (!child) break;
      if (key.compare(child->key, Qt::CaseInsensitive) == 0) {
        match = std::move(child);
        break;
      }
      at = align4(child->end);  // a child is at least 6 bytes long: the walk always advances
    }
    if (!match) return std::nullopt;
    node = std::move(match);
  }
  return block.mid(qsizetype(node->valueAt), qsizetype(node->valueSize));
}

QString QueryString(const QByteArray &block, QStringView path) {
  const std::optional<QByteArray> value = QueryValue(block, path);
  QString text;
  if (!value) return text;
  // Stops at the first NUL and drops an odd last byte. A missing value and an empty one both come
  // back as an empty string; use QueryValue to tell them apart.
  for (qsizetype i = 0; i + 1 < value->size(); i += 2) {
    const quint32 c = le16(*value, quint64(i));
    if (c == 0) break;
    text.append(QChar(char16_t(c)));
  }
  return text;
}

}  // namespace versionres
