/*
 * Runs the settings store on real files in temporary folders, checking what is on disk as well as
 * what a handle returns. Values go in through SetValue, and are then read through a second handle
 * or as raw bytes, so an answer from memory alone would not pass. Handles on one folder share
 * nothing but the file, so each has to notice the writes of the others. The last tests put
 * obstacles in the way of the file and expect defaults on reading and a stated reason on writing.
 */
#include "base/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/DiskLimits.h"
#include "support/TestSupport.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AppSettings, LivesInConfigAsReadableTextAndReadsBackInAFreshHandle) {
  QTemporaryDir dir;
  {
    base::AppSettings s(dir.path());
    EXPECT_EQ(s.Path(), dir.filePath("Config/ImMensur.ini"));
    EXPECT_TRUE(s.ReadError().isEmpty());
    EXPECT_EQ(s.Value("Scales/FollowPicture", false).toBool(), false);
    ASSERT_TRUE(s.SetValue("Scales/FollowPicture", true).ok);
    ASSERT_TRUE(s.SetValue("CaptureScale/cam/1280x720", QStringLiteral("Объектив 10x")).ok);
    ASSERT_TRUE(s.SetValue("Window/Zoom", 3).ok);
  }
  // Read as UTF-8, so the Cyrillic name is found only if it was stored as plain text and not as
  // escape codes.
  const QString text = QString::fromUtf8(readAll(dir.filePath("Config/ImMensur.ini")));
  EXPECT_TRUE(text.contains("[Scales]")) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Объектив 10x"))) << text.toStdString();
  base::AppSettings again(dir.path() + "/");
  EXPECT_TRUE(again.Value("Scales/FollowPicture").toBool());
  EXPECT_EQ(again.Value("CaptureScale/cam/1280x720").toString(), QStringLiteral("Объектив 10x"));
  EXPECT_EQ(again.Value("Window/Zoom").toInt(), 3);
  EXPECT_EQ(again.ChildGroups("CaptureScale"), QStringList{"cam"});
  EXPECT_EQ(again.ChildKeys("CaptureScale/cam"), QStringList{"1280x720"});
}

TEST(AppSettings, TwoHandlesSeeEachOthersWritesAndLoseNone) {
  QTemporaryDir dir;
  base::AppSettings a(dir.path()), b(dir.path());
  EXPECT_FALSE(b.Contains("x/one"));  // b has looked before a writes
  ASSERT_TRUE(a.SetValue("x/one", 1).ok);
  EXPECT_EQ(b.Value("x/one").toInt(), 1);
  ASSERT_TRUE(b.SetValue("x/two", 2).ok);
  // If `a` wrote back only what it knew from its own first write, x/two would vanish here.
  ASSERT_TRUE(a.SetValue("x/one", 11).ok);  // a's write must keep b's key
  base::AppSettings c(dir.path());
  EXPECT_EQ(c.Value("x/one").toInt(), 11);
  EXPECT_EQ(c.Value("x/two").toInt(), 2);
  ASSERT_TRUE(c.Remove("x").ok);
  EXPECT_FALSE(a.Contains("x/one"));
  EXPECT_FALSE(b.Contains("x/two"));
}

TEST(AppSettings, KeyPartsOfOutsideTextStayOnePartAndDistinct) {
  // "a/b" and "a%2Fb" are here together because escaping the slash but not the percent sign would
  // make them equal. The empty text must still give a part that works as a group name.
  const QString texts[] = {"usb-0000:00:14.0-1", "a/b", "a%2Fb", "a\\b", "", "%", QStringLiteral("Камера | 2")};
  QTemporaryDir dir;
  base::AppSettings s(dir.path());
  QStringList parts;
  int i = 0;
  for (const QString &t : texts) {
    const QString part = base::AppSettings::KeyPart(t);
    EXPECT_FALSE(part.contains('/')) << t.toStdString();
    EXPECT_FALSE(part.contains('\\')) << t.toStdString();
    EXPECT_FALSE(parts.contains(part)) << t.toStdString();
    parts << part;
    ASSERT_TRUE(s.SetValue("Dev/" + part + "/v", i++).ok);
  }
  base::AppSettings again(dir.path());
  // Seven texts must give seven groups: a slash left in a part would nest a group, and two equal
  // parts would merge.
  EXPECT_EQ(again.ChildGroups("Dev").size(), int(std::size(texts)));
  i = 0;
  for (const QString &t : texts)
    EXPECT_EQ(again.Value("Dev/" + base::AppSettings::KeyPart(t) + "/v", -1).toInt(), i++) << t.toStdString();
}

TEST(AppSettings, AFifoOrFolderWhereTheFileShouldBeIsNeitherWaitedOnNorReplaced) {
  for (const bool fifo : {true, false}) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Config"));
    const QString path = dir.filePath("Config/ImMensur.ini");
    // Opening a FIFO for reading normally blocks until a writer appears, so a careless read would
    // hang the test instead of failing it.
    if (fifo) ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else ASSERT_TRUE(QDir().mkpath(path));
    base::AppSettings s(dir.path());
    EXPECT_EQ(s.Value("a/b", 7).toInt(), 7);
    EXPECT_FALSE(s.ReadError().isEmpty());
    const base::WriteOutcome o = s.SetValue("a/b", 8);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.error.isEmpty());
    const QFileInfo info(path);
    EXPECT_TRUE(fifo ? !info.isFile() && info.exists() : info.isDir()) << "fifo " << fifo;
  }
}

TEST(AppSettings, AWriteThatCannotReachTheDiskSaysSoAndKeepsTheOldFile) {
  QTemporaryDir dir;
  base::AppSettings s(dir.path());
  ASSERT_TRUE(s.SetValue("a/b", "old").ok);
  const QByteArray before = readAll(s.Path());
  // The value of 20000 characters cannot fit under the limit of 4096 bytes, so the write fails
  // partway. The result packs the outcome into bytes: '0' or '1' first, then the error text, which
  // is why a size above 1 means that a reason was given.
  const QByteArray result = immtest::runUnderFileSizeLimit(4096, [&] {
    base::AppSettings child(dir.path());
    const base::WriteOutcome o = child.SetValue("a/big", QString(20000, QChar('x')));
    return QByteArray(o.ok ? "1" : "0") + o.error.toUtf8();
  });
  ASSERT_FALSE(result.isEmpty());
  EXPECT_EQ(result.at(0), '0');
  EXPECT_GT(result.size(), 1) << "no reason given";
  EXPECT_EQ(readAll(s.Path()), before);
  EXPECT_EQ(s.Value("a/b").toString(), "old");
  EXPECT_FALSE(s.Contains("a/big"));
}

}  // namespace
