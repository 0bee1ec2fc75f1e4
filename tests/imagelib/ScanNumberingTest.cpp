// The first free number for a scan: from the counter on, past 65535 to 0,
// and none when every one of the 65536 names is taken.
#include <QFile>
#include <QTemporaryDir>

#include "imagelib/FileNumbering.h"
#include "support/TestSupport.h"

namespace {

bool Touch(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly);
}

TEST(FirstFreeScanName, SearchesFromTheCounterOnAndWrapsPast65535) {
  QTemporaryDir dir;
  const QString tmpl = dir.filePath(QStringLiteral("Кадр.jpg"));
  for (int n : {0, 1, 65534, 65535}) ASSERT_TRUE(Touch(MakeNumberedFileName(tmpl, n, true)));
  struct Case {
    quint16 counter;
    const char *name;
    quint16 after;
  } cases[] = {{0, "Кадр2.jpg", 2}, {2, "Кадр2.jpg", 2}, {65534, "Кадр2.jpg", 2}, {65533, "Кадр65533.jpg", 65533}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.counter);
    quint16 counter = c.counter;
    const std::optional<QString> name = FirstFreeScanName(tmpl, counter);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, dir.filePath(QString::fromUtf8(c.name)));
    EXPECT_EQ(counter, c.after);
  }
}

TEST(FirstFreeScanName, NoneWhenEveryNumberIsTaken) {
  QTemporaryDir dir;
  const QString tmpl = dir.filePath(QStringLiteral("s.bmp"));
  for (int n = 0; n < 65536; ++n) ASSERT_TRUE(Touch(MakeNumberedFileName(tmpl, n, true))) << n;
  quint16 counter = 123;
  EXPECT_FALSE(FirstFreeScanName(tmpl, counter).has_value());
  EXPECT_EQ(counter, 123);
  // One freed number is found, wherever the counter stands.
  ASSERT_TRUE(QFile::remove(MakeNumberedFileName(tmpl, 7, true)));
  EXPECT_EQ(FirstFreeScanName(tmpl, counter), MakeNumberedFileName(tmpl, 7, true));
  EXPECT_EQ(counter, 7);
}

}  // namespace
