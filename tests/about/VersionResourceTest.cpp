// The portable reader of version resources: PE32 / PE32+ resource trees, the
// ELF section of our executables, the block queries, and files that are cut
// short, point outside themselves or are no executables at all.
#include "VersionFixtures.h"
#include "about/VersionResource.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

using namespace versionres;
using immtest::PutLE16;
using immtest::PutLE32;

namespace {

// Runs the reader over bytes in memory through an open read-only QBuffer, which lets the tests
// below patch or cut a file without touching the disk.
ReadResult ReadBytes(const QByteArray &bytes) {
  // QBuffer keeps a pointer to this array rather than its contents, so the array must be declared
  // first and destroyed last.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return ReadVersionBlock(buffer);
}

// The two strings sit in the table 041904E3, as the query in the next test shows. The Cyrillic
// product name makes a reader that handles nothing but Latin text fail.
QByteArray TestBlock() {
  return fixture::SimpleBlock({{"ProductName", "Проба"}, {"FileVersion", "1.2.3.4"}});
}

// Pairs a label for the failure trace with a function that wraps a version block in one kind of
// executable.
struct Container {
  const char *name;
  std::function<QByteArray(const QByteArray &)> build;
};

const Container Containers[] = {
    {"PE32", [](const QByteArray &b) { return fixture::BuildPe(b, false); }},
    {"PE32+", [](const QByteArray &b) { return fixture::BuildPe(b, true); }},
    {"ELF32", [](const QByteArray &b) { return fixture::BuildElf(b, false); }},
    {"ELF64", [](const QByteArray &b) { return fixture::BuildElf(b, true); }},
};

}  // namespace

// The shorter copies run from 0 bytes up to one byte less than the file. This works only while the
// fixtures put the block last: with padding after it, a copy cut inside the padding would still
// read and the test would fail.
TEST(VersionResource, FindsTheBlockInEveryContainerAndNoShorterCopy) {
  const QByteArray block = TestBlock();
  for (const Container &c : Containers) {
    SCOPED_TRACE(c.name);
    const QByteArray file = c.build(block);
    ReadResult r = ReadBytes(file);
    ASSERT_EQ(r.status, ReadStatus::Found);
    EXPECT_EQ(r.block, block);
    EXPECT_EQ(QueryString(r.block, u"\\StringFileInfo\\041904E3\\ProductName"), QStringLiteral("Проба"));
    // The block ends the file: every shorter copy lacks part of it or of the
    // headers that lead to it.
    for (qsizetype n = 0; n < file.size(); ++n) {
      ReadResult cut = ReadBytes(file.left(n));
      if (cut.status == ReadStatus::Found) {
        ADD_FAILURE() << "a copy cut to " << n << " of " << file.size() << " bytes still reads";
        // One report per container is enough, as a reader that misses a bound would probably fail
        // at many lengths in a row.
        break;
      }
    }
  }
}

// Each case damages one field of a good PE32 file. In an RT_VERSION entry the top bit marks a
// subdirectory and the other 31 bits are its offset from the resource root. So 0x80000000 alone
// leads back to the root, and 144 without that bit is a data entry where a directory is expected.
TEST(VersionResource, PeWithBadOffsetsReadsAsNoData) {
  const QByteArray block = TestBlock();
  // BuildPe fills in these file offsets, and the lambdas below capture them by reference. The
  // entry count of the data directories lies 4 bytes before their table, and the resource entry
  // has index 2 at 8 bytes each, hence the offset of minus 16 minus 4. A count of 2 leaves just
  // entries 0 and 1.
  fixture::PeLayout at;
  const QByteArray good = fixture::BuildPe(block, false, &at);
  struct Case {
    const char *what;
    std::function<void(QByteArray &)> spoil;
  } cases[] = {
      {"resource directory outside every section", [&](QByteArray &f) { PutLE32(f, at.resourceDirectory, 0x7FFFFFF0); }},
      {"RT_VERSION subdirectory beyond the file",
       [&](QByteArray &f) { PutLE32(f, at.versionTypeEntry + 4, 0x80000000u | 0x7FFFFFF0); }},
      {"RT_VERSION pointing back at the root", [&](QByteArray &f) { PutLE32(f, at.versionTypeEntry + 4, 0x80000000u); }},
      {"RT_VERSION entry is data, not a directory", [&](QByteArray &f) { PutLE32(f, at.versionTypeEntry + 4, 144); }},
      {"block RVA beyond the section", [&](QByteArray &f) { PutLE32(f, at.dataEntry, 0x3000 + 0x10000); }},
      {"block size beyond the file", [&](QByteArray &f) { PutLE32(f, at.dataEntry + 4, 0xFFFFFFF0u); }},
      {"block size zero", [&](QByteArray &f) { PutLE32(f, at.dataEntry + 4, 0); }},
      {"section raw data beyond the file", [&](QByteArray &f) { PutLE32(f, at.sectionHeader + 20, 0x7FFFFF00); }},
      {"PE header offset beyond the file", [&](QByteArray &f) { PutLE32(f, 0x3C, 0xFFFFFFF0u); }},
      {"no room for the resource directory entry",
       [&](QByteArray &f) { PutLE32(f, at.resourceDirectory - 16 - 4, 2); }},
      {"block is not a version node", [&](QByteArray &f) { PutLE16(f, at.block, 3); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps the damage from adding up. Writing to it detaches it from
    // the shared data, so the good file stays as built.
    QByteArray file = good;
    c.spoil(file);
    ReadResult r = ReadBytes(file);
    // The exact status is left open, because the cases break different stages of the lookup. What
    // matters is that bad contents are not taken for a device failure.
    EXPECT_NE(r.status, ReadStatus::Found);
    EXPECT_NE(r.status, ReadStatus::ReadError);
    EXPECT_TRUE(r.block.isEmpty());
  }
}

// The same damage is done to both ELF classes, whose header fields lie at different offsets: the
// section table offset is at 0x28 in ELF64 and at 0x20 in ELF32. Where the ELF64 field is 8 bytes
// wide, PutLE32 replaces its low half. Section type 8 is the one that takes no room in the file,
// and byte 5 of the file gives the byte order.
TEST(VersionResource, ElfWithBadSectionReadsAsNoData) {
  const QByteArray block = TestBlock();
  struct Case {
    const char *what;
    // The layout and class come in as arguments, not captures, since this table is built once and
    // then used for two files with different offsets.
    std::function<void(QByteArray &, const fixture::ElfLayout &, bool)> spoil;
  } cases[] = {
      {"section table beyond the file",
       [](QByteArray &f, const fixture::ElfLayout &, bool is64) { PutLE32(f, is64 ? 0x28 : 0x20, 0x7FFFFFF0); }},
      {"names index past the table",
       [](QByteArray &f, const fixture::ElfLayout &, bool is64) { PutLE16(f, is64 ? 0x3E : 0x32, 7); }},
      {"header entries too small",
       [](QByteArray &f, const fixture::ElfLayout &, bool is64) { PutLE16(f, is64 ? 0x3A : 0x2E, 16); }},
      {"section holds no file bytes",
       [](QByteArray &f, const fixture::ElfLayout &l, bool) { PutLE32(f, l.versionHeader + 4, 8); }},
      {"section bytes beyond the file",
       [](QByteArray &f, const fixture::ElfLayout &l, bool is64) { PutLE32(f, l.versionHeader + (is64 ? 24 : 16), 0x7FFFFFF0); }},
      {"section size beyond the file",
       [](QByteArray &f, const fixture::ElfLayout &l, bool is64) { PutLE32(f, l.versionHeader + (is64 ? 32 : 20), 0xFFFFFFF0u); }},
      {"name offset beyond the names", [](QByteArray &f, const fixture::ElfLayout &l, bool) { PutLE32(f, l.versionHeader, 0xFFFF); }},
      {"big-endian file", [](QByteArray &f, const fixture::ElfLayout &, bool) { f[5] = 2; }},
  };
  for (bool is64 : {false, true}) {
    fixture::ElfLayout layout;
    // Fills the layout that the cases use to find their fields, so it has to run before any of
    // them.
    const QByteArray good = fixture::BuildElf(block, is64, ".immver", &layout);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (is64 ? " (ELF64)" : " (ELF32)"));
      QByteArray file = good;
      c.spoil(file, layout, is64);
      ReadResult r = ReadBytes(file);
      EXPECT_NE(r.status, ReadStatus::Found);
      EXPECT_NE(r.status, ReadStatus::ReadError);
    }
  }
  // Another section name is not ours, even when it starts like ours.
  EXPECT_EQ(ReadBytes(fixture::BuildElf(block, true, ".immverx")).status, ReadStatus::NoVersionResource);
  // This file holds a good block too: the section is chosen by its name, not by what is in it.
  EXPECT_EQ(ReadBytes(fixture::BuildElf(block, true, ".data")).status, ReadStatus::NoVersionResource);
}

TEST(VersionResource, FilesThatAreNoExecutablesReadQuietly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath("notes.txt");
  {
    // The inner scope closes the file, so its text is written out before the reader opens it.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The note starts with the MZ signature but is 20 bytes long, so it ends before offset 0x3C,
    // where the position of the PE header would be.
    f.write("MZ, but only a note\n");
  }
  const QString fifo = dir.filePath("pipe");
  // The owner may read the pipe, so a refused permission can't be what keeps the reader from
  // blocking on it.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A pipe would block an open for reading until someone writes to it.
  for (const QString &path : {dir.filePath("missing.exe"), dir.path(), text, fifo, QString()}) {
    SCOPED_TRACE(path.toStdString());
    ReadResult r = ReadVersionBlockFromFile(path);
    EXPECT_NE(r.status, ReadStatus::Found);
    EXPECT_NE(r.status, ReadStatus::ReadError);
  }
  EXPECT_EQ(ReadBytes(QByteArray()).status, ReadStatus::NotExecutable);
  // Long enough to hold file headers, so the missing signature decides here and not the length.
  EXPECT_EQ(ReadBytes(QByteArray(4096, 'x')).status, ReadStatus::NotExecutable);
}

namespace {
// A device that says it holds `size` bytes but fails every read past `good`.
class FailingDevice : public QIODevice {
 public:
  // The good length must not exceed the data: the check in readData is also what keeps its memcpy
  // inside the array.
  FailingDevice(QByteArray data, qint64 good) : data_(std::move(data)), good_(good) {}
  // Random access lets the reader seek, and makes pos() the offset that readData works from.
  bool isSequential() const override { return false; }
  // Reports the full length, so bounds checks against the size pass and the failure shows up in
  // the read itself.
  qint64 size() const override { return data_.size(); }

 protected:
  // A request that crosses the good length fails as a whole, with no short read: with 100 good
  // bytes, 16 bytes asked for at 90 end at 106 and give -1.
  qint64 readData(char *out, qint64 max) override {
    const qint64 at = pos();
    if (at + max > good_) {
      setErrorString(QStringLiteral("ошибка чтения"));
      return -1;
    }
    memcpy(out, data_.constData() + at, size_t(max));
    return max;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

 private:
  QByteArray data_;
  qint64 good_;
};
}  // namespace

// The good part ends where the block starts, so the headers can be read and a read reaching into
// the block fails. The reader must pass on the device's own error text.
TEST(VersionResource, DeviceFailureIsAnErrorNotMissingData) {
  fixture::PeLayout at;
  const QByteArray file = fixture::BuildPe(TestBlock(), false, &at);
  FailingDevice dev(file, at.block);
  // With Qt's buffering on, a small header read could ask the device for a much larger chunk,
  // cross the limit and fail too early.
  ASSERT_TRUE(dev.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
  ReadResult r = ReadVersionBlock(dev);
  EXPECT_EQ(r.status, ReadStatus::ReadError);
  EXPECT_EQ(r.error, QStringLiteral("ошибка чтения"));
}

// The writers of such blocks disagree on whether a string's value length counts characters or
// bytes, so both forms must give the same answers. The table key is stored with a small "e3" and
// asked for with a capital one.
TEST(VersionResource, QueriesMatchKeysWithoutCaseAndReadEitherValueLength) {
  for (bool inBytes : {false, true}) {
    SCOPED_TRACE(inBytes ? "value length in bytes" : "value length in characters");
    fixture::Block b;
    b.tables = {{"041904e3", {{"Comments", ""}, {"ProductName", "Vizorta"}, {"LegalTrademarks", "ТМ"}}}};
    b.valueLengthInBytes = inBytes;
    const QByteArray block = fixture::BuildVersionBlock(b);
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\041904E3\\productname"), QStringLiteral("Vizorta"));
    EXPECT_EQ(QueryString(block, u"\\STRINGFILEINFO\\041904E3\\LegalTrademarks"), QStringLiteral("ТМ"));
    // Qt compares a null and an empty string as equal, so this accepts either for a key whose
    // value is empty.
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\041904E3\\Comments"), QString());
    EXPECT_FALSE(QueryValue(block, u"\\StringFileInfo\\041904E3\\FileVersion"));
    EXPECT_FALSE(QueryValue(block, u"\\StringFileInfo\\040904B0\\ProductName"));
    auto fixed = QueryValue(block, u"\\");
    ASSERT_TRUE(fixed);
    ASSERT_EQ(fixed->size(), 52);
    EXPECT_EQ(fixture::GetLE32(*fixed, 0), 0xFEEF04BDu);
    auto table = QueryValue(block, u"\\VarFileInfo\\Translation");
    ASSERT_TRUE(table);
    // Two little-endian words, 0x0419 and 0x04E3, which together spell the table key 041904E3.
    EXPECT_EQ(*table, QByteArray("\x19\x04\xE3\x04", 4));
  }
}

TEST(VersionResource, MalformedNodesEndTheWalk) {
  const QByteArray good = fixture::SimpleBlock({{"ProductName", "Vizorta"}});
  // Offsets in the block: root header 0, fixed part 40..92, StringFileInfo at 92,
  // its table at 128, the string at 152.
  ASSERT_EQ(QueryString(good, u"\\StringFileInfo\\041904E3\\ProductName"), QStringLiteral("Vizorta"));
  // Each case overwrites the 16-bit length that opens a node. The offsets follow from a 6-byte
  // header, the key with its terminator, and padding to 4 bytes: the root takes 6 + 32 = 38, so
  // 40, and the 52-byte fixed part ends at 92. A child of length zero would hold a careless walk
  // on one spot for ever.
  struct Case {
    const char *what;
    qsizetype at;
    quint16 value;
  } cases[] = {
      {"child of length zero", 92, 0},
      {"child longer than its parent", 128, 0xFFF0},
      {"root longer than the block", 0, 0xFFFF},
      {"root too short for a header", 0, 4},
      {"key runs into the end of its node", 152, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray block = good;
    PutLE16(block, c.at, c.value);
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\041904E3\\ProductName"), QString());
  }
  EXPECT_FALSE(QueryValue(QByteArray(), u"\\"));
  // The length word claims 6 bytes, but the block has 2, too few even for a node header.
  EXPECT_FALSE(QueryValue(QByteArray("\x06\x00", 2), u"\\"));
}

// The toolchain's own resource compiler and linker, given the resource
// script made with the program's block, must store the very bytes we embed.
TEST(VersionResource, ToolchainDllHoldsTheGeneratedBlock) {
  const QString probe = QStringLiteral(IMM_PROBE_DLL);
  // The probe DLL depends on the tools at hand, so its absence skips the test instead of failing
  // it.
  if (probe.isEmpty() || !QFile::exists(probe)) GTEST_SKIP() << "no MinGW resource compiler on this machine";
  const QByteArray generated = immtest::readFileOrFail(QStringLiteral(IMM_VERSION_BIN));
  // Without this, an empty generated file would say nothing about the toolchain's bytes.
  ASSERT_FALSE(generated.isEmpty());
  ReadResult r = ReadVersionBlockFromFile(probe);
  ASSERT_EQ(r.status, ReadStatus::Found);
  // Compared as hex so that a mismatch prints as readable text.
  EXPECT_EQ(r.block.toHex(), generated.toHex());
}
