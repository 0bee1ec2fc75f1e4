/*
 * Checks that a file is replaced either wholly or not at all. Each failing case over an existing
 * file first writes known old bytes, then makes the write fail through a size limit, a writer that
 * returns false or a full disk. It then expects the reason in Russian, the old bytes unchanged and
 * no extra file in the folder. Writers get the open save file and a place for their reason, and
 * their return value says whether to go on.
 */
#include "base/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/DiskLimits.h"
#include "support/TestSupport.h"

namespace {

QByteArray pattern(int size, char seed) {
  QByteArray b(size, Qt::Uninitialized);
  // The cast wraps the sum into one byte. Two seeds differ at every index, so an old byte left in
  // a new file, or the reverse, shows up in the comparison.
  for (int i = 0; i < size; ++i) b[i] = char(seed + i * 7);
  return b;
}

// A failed ASSERT here leaves only this helper, and the calling test runs on. The file is closed
// when f goes out of scope, before the caller uses the path.
void writePlain(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The limited run hands back plain bytes, so the outcome travels as one digit followed by the
// UTF-8 reason: a failure with reason abc becomes 0abc.
QByteArray encode(const base::WriteOutcome &o) { return (o.ok ? "1" : "0") + o.error.toUtf8(); }
// An empty array decodes as a failure with no reason, so a run that returned nothing cannot pass
// for a success.
base::WriteOutcome decode(const QByteArray &b) {
  base::WriteOutcome o;
  o.ok = b.startsWith('1');
  o.error = QString::fromUtf8(b.mid(1));
  return o;
}

TEST(SafeWrite, ReplacesTheFileWhollyAndLeavesNothingBeside) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Mast.dat");
  writePlain(path, pattern(30000, 'a'));
  const QByteArray fresh = pattern(14020, 'b');
  const base::WriteOutcome o = base::WriteFileSafely(path, fresh);
  EXPECT_TRUE(o.ok) << o.error.toStdString();
  EXPECT_TRUE(o.error.isEmpty());
  EXPECT_EQ(immtest::readFileOrFail(path), fresh);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Mast.dat"});
}

// A file size limit fails the writes the way a full disk does. Below the save
// file's 16 KiB buffer every write() succeeds and only the flush fails; above
// it the writes themselves fail. A writer may also ignore what write() says.
TEST(SafeWrite, KeepsTheOldFileByteForByteWhenTheWriteFails) {
  struct Case {
    const char *what;
    int size;
    int chunk;         // bytes per write()
    bool checkWrites;  // the writer looks at each write's result
  };
  const Case cases[] = {
      {"small file, one write, the flush fails", 14020, 14020, true},
      {"large file, one write", 40000, 40000, true},
      {"large file, many writes", 40000, 100, true},
      {"writer ignores the write results", 40000, 100, false},
      {"writer ignores one short write", 40000, 40000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath("target.bin");
    const QByteArray old = pattern(3000, 'o');
    writePlain(path, old);
    const QByteArray fresh = pattern(c.size, 'n');
    // The limit of 8192 bytes lies below both new sizes, 14020 and 40000. The old file of 3000
    // bytes is written before the limit applies.
    const base::WriteOutcome o = decode(immtest::runUnderFileSizeLimit(8192, [&] {
      return encode(base::WriteFileSafely(path, [&](QSaveFile &f, QString *) {
        for (int at = 0; at < fresh.size(); at += c.chunk) {
          const QByteArray part = fresh.mid(at, c.chunk);
          // Without checkWrites a short write goes unnoticed here and the writer still returns
          // true, so WriteFileSafely has to find the failure by itself.
          if (f.write(part) != part.size() && c.checkWrites) return false;
        }
        return true;
      }));
    }));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("файл превышает допустимый размер"));
    EXPECT_EQ(immtest::readFileOrFail(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"target.bin"});
  }
}

TEST(SafeWrite, AWriterThatGivesUpKeepsTheOldFileAndItsReasonIsTold) {
  QTemporaryDir dir;
  const QString path = dir.filePath("picture.png");
  const QByteArray old = pattern(500, 'p');
  writePlain(path, old);
  struct Case {
    QString reason, expected;
  };
  const Case cases[] = {
      {QStringLiteral("кодек отказал"), QStringLiteral("кодек отказал")},
      {QString(), QStringLiteral("файл не удалось записать")},
  };
  for (const Case &c : cases) {
    const base::WriteOutcome o = base::WriteFileSafely(path, [&](QSaveFile &f, QString *r) {
      // Some bytes go in before the writer gives up, so the test would notice if they reached the
      // old file.
      f.write("partial");
      *r = c.reason;
      return false;
    });
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, c.expected);
    EXPECT_EQ(immtest::readFileOrFail(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"picture.png"});
  }
}

TEST(SafeWrite, AFolderThatIsNotThereIsToldInRussian) {
  QTemporaryDir dir;
  const base::WriteOutcome o = base::WriteFileSafely(dir.filePath("нет/Mast.dat"), QByteArray("x"));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, QStringLiteral("нет такого файла или папки"));
}

// The real thing: a small RAM disk, filled. Needs the right to mount.
TEST(SafeWrite, AFullDiskKeepsTheOldFileAndSaysWhy) {
  immtest::SmallDisk disk(64 * 1024);
  if (disk.path().isEmpty()) GTEST_SKIP() << "cannot mount a small disk here";
  // With 0 bytes left there is no room at all; 8192 leaves some, but less than the 14020 bytes
  // needed. The old file and the filler of the previous round go first, so that the old file fits
  // again before the disk is filled.
  for (qint64 leave : {qint64(0), qint64(8192)}) {
    SCOPED_TRACE(leave);
    const QString path = disk.path() + "/Mast.dat";
    QFile::remove(path);
    QFile::remove(disk.path() + "/filler");
    const QByteArray old = pattern(14020, 'o');
    writePlain(path, old);
    disk.fill(leave);
    const base::WriteOutcome o = base::WriteFileSafely(path, pattern(14020, 'n'));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, QStringLiteral("на диске нет свободного места"));
    EXPECT_EQ(immtest::readFileOrFail(path), old);
    // QDir sorts names without regard to case, hence filler before Mast.dat. The outer parentheses
    // keep the macro from splitting the list at its comma.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), (QStringList{"filler", "Mast.dat"}));
  }
}

}  // namespace
