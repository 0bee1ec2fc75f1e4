/*
 * Builds version blocks and the PE and ELF files around them as byte arrays, so that tests can
 * read, and spoil, files whose every offset is known. A block is first put together as a tree of
 * nodes, which is then serialized from the root down, each node filling in its length once its
 * children are written. The PE and ELF builders take the finished block as plain bytes and place
 * it behind headers written field by field. On request they also report file offsets, which a test
 * can use to damage one chosen field.
 */
#include "VersionFixtures.h"

namespace fixture {


namespace {

// The value length is kept apart from the value because its unit varies: bytes for binary values,
// characters or bytes for text. Serialize writes it as given and does not check it against the
// value.
struct Node {
  QString key;
  quint16 type = 1;
  QByteArray value;
  quint16 valueLength = 0;
  QList<Node> children;
};

void Pad(QByteArray &b) {
  while (b.size() % 4) b.append('\0');
}

// Little-endian UTF-16 with a two-byte terminator: "A" becomes 41 00 00 00, and an empty text is
// the terminator alone.
QByteArray Utf16z(const QString &s) {
  QByteArray out;
  for (QChar c : s) {
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  out.append(2, '\0');
  return out;
}

// Every node starts on a 32-bit boundary of the block, so padding relative
// to the node is padding relative to the block. A node's length ends with
// its last child, before that child's padding.
QByteArray Serialize(const Node &n) {
  // Room for length, value length and type, 16 bits each. They are written last, because the
  // length is known only when the children are in.
  QByteArray out(6, '\0');
  out.append(Utf16z(n.key));
  // Brings the value to a 32-bit boundary: the key "Translation" ends at 6 + 24 = 30, so its value
  // starts at 32.
  Pad(out);
  out.append(n.value);
  for (qsizetype i = 0; i < n.children.size(); ++i) {
    Pad(out);
    out.append(Serialize(n.children[i]));
  }
  // The length counts the six header bytes and is stored in 16 bits, so a node has to stay below
  // 65536 bytes.
  PutLE16(out, 0, quint16(out.size()));
  PutLE16(out, 2, n.valueLength);
  PutLE16(out, 4, n.type);
  return out;
}

}  // namespace

QByteArray BuildVersionBlock(const Block &block) {
  // 52 is the size of the fixed part in bytes: the 13 words of 4 bytes added below.
  Node root{QStringLiteral("VS_VERSION_INFO"), 0, {}, 52, {}};
  const Fixed &f = block.fixed;
  for (quint32 w : {0xFEEF04BDu, 0x00010000u, f.fileMS, f.fileLS, f.productMS, f.productLS, f.flagsMask, f.flags,
                    f.os, f.type, f.subtype, f.dateMS, f.dateLS})
    PutLE32(root.value, root.value.size(), w);

  // Without tables the block has no StringFileInfo node at all, rather than an empty one.
  if (!block.tables.isEmpty()) {
    Node info{QStringLiteral("StringFileInfo"), 1, {}, 0, {}};
    for (const StringTable &t : block.tables) {
      Node table{t.key, 1, {}, 0, {}};
      for (const auto &[name, text] : t.entries) {
        QByteArray v = Utf16z(text);
        // The terminator is counted: "A" takes 4 bytes, so its length is 2 characters, or 4 when
        // lengths are in bytes.
        const quint16 length = quint16(block.valueLengthInBytes ? v.size() : v.size() / 2);
        table.children.append(Node{name, 1, v, length, {}});
      }
      info.children.append(table);
    }
    root.children.append(info);
  }
  // An empty list differs from nullopt: it still gives a VarFileInfo node, whose Translation value
  // has length 0.
  if (block.translations) {
    Node var{QStringLiteral("Translation"), 0, {}, 0, {}};
    for (const auto &[language, codePage] : *block.translations) {
      PutLE16(var.value, var.value.size(), language);
      PutLE16(var.value, var.value.size(), codePage);
    }
    var.valueLength = quint16(var.value.size());
    root.children.append(Node{QStringLiteral("VarFileInfo"), 1, {}, 0, {var}});
  }
  return Serialize(root);
}

QByteArray SimpleBlock(const QList<QPair<QString, QString>> &entries, Fixed fixed) {
  Block b;
  b.fixed = fixed;
  // The key matches the default translation of Block, 0x0419 with code page 1251 = 0x04E3, so a
  // reader that follows the translation finds this table.
  b.tables = {{QStringLiteral("041904E3"), entries}};
  return BuildVersionBlock(b);
}

QByteArray BuildPe(const QByteArray &block, bool pe32plus, PeLayout *layout) {
  constexpr quint32 rsrcVa = 0x3000, rsrcRaw = 0x400, sub = 0x80000000u, named = 0x80000000u;
  // The resource tree, offsets from its start. Besides RT_VERSION it holds a
  // named type and RT_ICON, and the version type has a named entry before
  // id 1, so that a reader taking the first entry it meets goes wrong.
  QByteArray r(192, '\0');
  // A directory is a 16-byte header with its two entry counts at 12 and 14, followed by 8-byte
  // entries; the root's three entries thus fill 16 to 40.
  auto dir = [&](qsizetype at, quint16 namedCount, quint16 idCount) {
    PutLE16(r, at + 12, namedCount);
    PutLE16(r, at + 14, idCount);
  };
  auto entry = [&](qsizetype at, quint32 name, quint32 data) {
    PutLE32(r, at, name);
    PutLE32(r, at + 4, data);
  };
  dir(0, 1, 2);
  entry(16, named | 176, sub | 40);
  entry(24, 3, sub | 40);
  // The right way to the block runs through this entry: directory 88, its entry at 112, directory
  // 120, its entry at 136, data entry 144. The other branches end at data entry 160, which points
  // to the dummy bytes.
  entry(32, 16, sub | 88);
  dir(40, 0, 1);
  entry(56, 1, sub | 64);
  dir(64, 0, 1);
  entry(80, 0x0409, 160);
  dir(88, 1, 1);
  entry(104, named | 176, sub | 64);
  entry(112, 1, sub | 120);
  dir(120, 0, 1);
  entry(136, 0x0419, 144);
  // Unlike the offsets inside the tree, a data entry holds an address in the loaded image: 0x3000
  // + 192 = 0x30C0, which is file offset 0x400 + 192 = 0x4C0.
  PutLE32(r, 144, rsrcVa + 192);
  PutLE32(r, 148, quint32(block.size()));
  PutLE32(r, 160, rsrcVa + 184);
  PutLE32(r, 164, 8);
  PutLE16(r, 176, 3);
  // A resource name is preceded by its length and has no terminator, so the last two bytes are cut
  // off.
  r.replace(178, 6, Utf16z(QStringLiteral("PNG")).left(6));
  r.replace(184, 8, "dummy!!!");
  r.append(block);

  // The fixed fields plus 16 data directories of 8 bytes: 112 + 128 = 240 or 96 + 128 = 224.
  const quint32 optSize = pe32plus ? 240 : 224;
  const qsizetype peAt = 0x80, coff = peAt + 4, opt = coff + 20, sections = opt + optSize;
  QByteArray f(rsrcRaw, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  PutLE32(f, 0x3C, quint32(peAt));
  f.replace(peAt, 4, QByteArray("PE\0\0", 4));
  PutLE16(f, coff, pe32plus ? 0x8664 : 0x014C);
  PutLE16(f, coff + 2, 2);
  PutLE16(f, coff + 16, quint16(optSize));
  PutLE16(f, coff + 18, pe32plus ? 0x2022 : 0x2102);
  PutLE16(f, opt, pe32plus ? 0x20B : 0x10B);
  PutLE32(f, opt + 32, 0x1000);  // section alignment
  PutLE32(f, opt + 36, 0x200);   // file alignment
  PutLE32(f, opt + 60, 0x200);   // size of headers
  const qsizetype dirs = opt + (pe32plus ? 112 : 96);
  PutLE32(f, dirs - 4, 16);
  // The resource directory is number 2, so it lies 2 x 8 = 16 bytes into the table.
  PutLE32(f, dirs + 16, rsrcVa);
  PutLE32(f, dirs + 20, quint32(r.size()));
  f.replace(sections, 8, QByteArray(".text\0\0\0", 8));
  PutLE32(f, sections + 8, 0x10);
  PutLE32(f, sections + 12, 0x1000);
  PutLE32(f, sections + 16, 0x200);
  PutLE32(f, sections + 20, 0x200);
  f.replace(sections + 40, 8, QByteArray(".rsrc\0\0\0", 8));
  PutLE32(f, sections + 48, quint32(r.size()));
  PutLE32(f, sections + 52, rsrcVa);
  PutLE32(f, sections + 56, quint32(r.size()));
  PutLE32(f, sections + 60, rsrcRaw);
  // The array is exactly rsrcRaw bytes long here, so the tree lands at the offset the section
  // header names.
  f.append(r);
  if (layout) {
    layout->resourceDirectory = dirs + 16;
    layout->versionTypeEntry = rsrcRaw + 32;
    layout->dataEntry = rsrcRaw + 144;
    layout->sectionHeader = sections + 40;
    layout->block = rsrcRaw + 192;
  }
  return f;
}

QByteArray BuildElf(const QByteArray &data, bool is64, const QByteArray &name, ElfLayout *layout) {
  const qsizetype header = is64 ? 64 : 52, entry = is64 ? 64 : 40;
  QByteArray f(header, '\0');
  f.replace(0, 4, "\x7F" "ELF");
  f[4] = char(is64 ? 2 : 1);
  f[5] = 1;  // little-endian
  f[6] = 1;
  PutLE16(f, 16, 2);                      // executable
  PutLE16(f, 18, is64 ? 62 : 3);          // x86-64 / i386
  PutLE32(f, 20, 1);
  const qsizetype dataAt = f.size();
  f.append(data);
  const qsizetype namesAt = f.size();
  // The leading zero byte is the empty name of the null section; the given name starts at 1 and
  // .shstrtab at name.size() + 2, which is 9 for ".immver".
  const QByteArray names = QByteArray(1, '\0') + name + QByteArray(1, '\0') + QByteArray(".shstrtab", 10);
  f.append(names);
  while (f.size() % 8) f.append('\0');
  const qsizetype tableAt = f.size();
  f.append(QByteArray(3 * entry, '\0'));
  // Section 0 is left all zero, as ELF requires. In the 64-bit form only the low half of the wide
  // fields is written; the high half stays zero.
  auto section = [&](int i, quint32 nameAt, quint32 type, quint32 flags, qsizetype at, qsizetype size) {
    const qsizetype h = tableAt + i * entry;
    PutLE32(f, h, nameAt);
    PutLE32(f, h + 4, type);
    if (is64) {
      PutLE32(f, h + 8, flags);
      PutLE32(f, h + 24, quint32(at));
      PutLE32(f, h + 32, quint32(size));
      PutLE32(f, h + 48, 4);
    } else {
      PutLE32(f, h + 8, flags);
      PutLE32(f, h + 16, quint32(at));
      PutLE32(f, h + 20, quint32(size));
      PutLE32(f, h + 32, 4);
    }
  };
  section(1, 1, 1, 2, dataAt, data.size());
  section(2, quint32(name.size() + 2), 3, 0, namesAt, names.size());
  if (is64) {
    PutLE32(f, 0x28, quint32(tableAt));
    PutLE16(f, 0x34, quint16(header));
    PutLE16(f, 0x3A, quint16(entry));
    PutLE16(f, 0x3C, 3);
    // The index of the section that holds the names; a reader needs it to find a section by name.
    PutLE16(f, 0x3E, 2);
  } else {
    PutLE32(f, 0x20, quint32(tableAt));
    PutLE16(f, 0x28, quint16(header));
    PutLE16(f, 0x2E, quint16(entry));
    PutLE16(f, 0x30, 3);
    PutLE16(f, 0x32, 2);
  }
  if (layout) {
    layout->sectionTable = tableAt;
    layout->versionHeader = tableAt + entry;
    layout->data = dataAt;
  }
  return f;
}

}  // namespace fixture
