// TVersionInfo over files made by the test, over this test program's own
// file (which carries the program's version section) and over Ludrix.dll.
#include "VersionFixtures.h"
#include "about/VersionResource.h"
#include "about/versioninfocomponent.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

namespace {

// GoogleTest makes a new fixture object for each test, so each test gets its own folder, which is
// deleted with its files when the test ends.
class VersionInfoFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir;

  // Writes `block` inside a PE image and returns the path.
  QString WritePe(const QByteArray &block, const QString &name = QStringLiteral("probe.dll")) {
    // The same name is overwritten by the next call, so a test that needs two files at once has to
    // give the second its own name.
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is closed on return, so the bytes are on disk before a reader gets the path.
    f.write(fixture::BuildPe(block, false));
    return path;
  }

  // A reader that has read `block`.
  std::unique_ptr<TVersionInfo> Read(const QByteArray &block) {
    auto info = std::make_unique<TVersionInfo>();
    // The name is set before enabling: a reader enabled without a name would first read this test
    // program's own file.
    info->SetFileName(WritePe(block));
    info->SetEnabled(true);
    return info;
  }
};

}  // namespace

// The four numbers of the version the build gives the program.
static QList<uint> ProjectVersionParts() {
  // Missing numbers count as zero, so a version "1.2" gives 1, 2, 0, 0, as the version block
  // always has four.
  QList<uint> parts;
  for (const QString &n : QStringLiteral(IMM_PROJECT_VERSION).split(QLatin1Char('.'))) parts << n.toUInt();
  while (parts.size() < 4) parts << 0;
  return parts;
}

TEST(VersionInfoOwnFile, ReadsTheProgramsVersionSection) {
  TVersionInfo info;
  info.SetEnabled(true);  // no file name: the running program's own file
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.GetVersionString(), QStringLiteral("Vizorta Mensur " IMM_PROJECT_VERSION));
  EXPECT_EQ(info.FileDescription(), QStringLiteral("Программа для съемки и измерений"));
  EXPECT_EQ(info.CompanyName(), QStringLiteral("KORVANE"));
  EXPECT_EQ(info.Comments(), QString());
  EXPECT_EQ(info.Translations(), QStringList{QStringLiteral("041904E3")});
  // File and product version are both expected to be the build's version, so the expected list is
  // that version twice.
  EXPECT_EQ(QList<uint>({info.FileVersionMajor(), info.FileVersionMinor(), info.FileVersionRelease(),
                         info.FileVersionBuild(), info.ProductVersionMajor(), info.ProductVersionMinor(),
                         info.ProductVersionRelease(), info.ProductVersionBuild()}),
            ProjectVersionParts() + ProjectVersionParts());
  EXPECT_FALSE(info.IsDll());
  // The section holds the generated block byte for byte.
  const QByteArray generated = immtest::readFileOrFail(QStringLiteral(IMM_VERSION_BIN));
  auto r = versionres::ReadVersionBlockFromFile(QCoreApplication::applicationFilePath());
  // Compared as hex, so that a mismatch prints readable text instead of raw bytes.
  EXPECT_EQ(r.block.toHex(), generated.toHex());
}

// The blank stands between product and version only when both are there; with one of them empty,
// the other comes out alone, with nothing before or after it.
TEST_F(VersionInfoFiles, VersionStringHasNoStrayBlank) {
  struct Case {
    QString product, version, expected;
  } cases[] = {
      {"", "1.0.0.34", "1.0.0.34"},
      {"Vizorta Mensur", "", "Vizorta Mensur"},
      {"Vizorta Mensur", "1.0.0.34", "Vizorta Mensur 1.0.0.34"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    auto info = Read(fixture::SimpleBlock({{"ProductName", c.product}, {"FileVersion", c.version}}));
    EXPECT_EQ(info->GetVersionString(), c.expected);
  }
}

TEST_F(VersionInfoFiles, AboutTextJoinsTheNonEmptyEntriesWithLineFeeds) {
  struct Case {
    QList<QPair<QString, QString>> entries;
    QString expected;
  } cases[] = {
      {{{"FileDescription", "A"}, {"CompanyName", ""}, {"LegalTrademarks", "T"}}, "A\nT"},
      {{{"CompanyName", "C"}}, "\nC"},
      {{{"Comments", "M"}, {"LegalTrademarks", "T"}, {"LegalCopyright", "L"}, {"CompanyName", "C"},
        {"FileDescription", "D"}},
       "D\nC\nL\nT\nM"},
      {{}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    EXPECT_EQ(Read(fixture::SimpleBlock(c.entries))->GetAboutBoxString(), c.expected);
  }
}

// Without a translation table the reader falls back to the key 000004B0. The table under 041904E3
// comes first in the block, so a reader that simply took the first table would return the wrong
// product name.
TEST_F(VersionInfoFiles, WithoutTranslationTableReadsUnderLanguageNeutralUnicode) {
  fixture::Block b;
  b.translations.reset();
  b.tables = {{"041904E3", {{"ProductName", "Не та"}}}, {"000004B0", {{"ProductName", "Та"}}}};
  auto info = Read(fixture::BuildVersionBlock(b));
  EXPECT_EQ(info->Translations(), QStringList{QStringLiteral("000004B0")});
  EXPECT_EQ(info->LanguageCharsetIndex(), 0);
  EXPECT_EQ(info->ProductName(), QStringLiteral("Та"));
}

// The index counts the entries of the translation table, and the chosen entry forms the key of the
// string table. Index 0 is in force after reading.
TEST_F(VersionInfoFiles, TranslationIndexChoosesTheStringTable) {
  fixture::Block b;
  b.translations = QList<QPair<quint16, quint16>>{{0x0409, 0x04B0}, {0x0419, 0x04E3}};
  b.tables = {{"040904B0", {{"ProductName", "Measure"}}}, {"041904E3", {{"ProductName", "Мера"}}}};
  auto info = Read(fixture::BuildVersionBlock(b));
  EXPECT_EQ(info->Translations(), QStringList({"040904B0", "041904E3"}));
  EXPECT_EQ(info->ProductName(), QStringLiteral("Measure"));
  info->SetLanguageCharsetIndex(1);
  EXPECT_EQ(info->ProductName(), QStringLiteral("Мера"));
  // One past the last translation: texts come back empty instead of keeping those of the previous
  // choice.
  info->SetLanguageCharsetIndex(2);
  EXPECT_EQ(info->ProductName(), QString());
}

TEST_F(VersionInfoFiles, ReadsOnlyWhileEnabled) {
  // The high word is the major and the low word the minor number, so 0x00020003 is version 2.3.
  const QString path = WritePe(fixture::SimpleBlock({{"ProductName", "Первый"}}, {.fileMS = 0x00020003}));
  const QString other = WritePe(fixture::SimpleBlock({{"ProductName", "Второй"}}), "other.dll");
  TVersionInfo info;
  // Blanks and tabs around the name are trimmed. While disabled the name is only remembered: no
  // version data, and a language index of -1.
  info.SetFileName("  " + path + "\t");
  EXPECT_EQ(info.FileName(), path);
  EXPECT_FALSE(info.HasVersionInfo());
  EXPECT_EQ(info.LanguageCharsetIndex(), -1);
  EXPECT_EQ(info.ProductName(), QString());

  info.SetEnabled(true);
  EXPECT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.LanguageCharsetIndex(), 0);
  EXPECT_EQ(info.ProductName(), QStringLiteral("Первый"));
  EXPECT_EQ(info.FileVersionMajor(), 2u);
  EXPECT_EQ(info.FileVersionMinor(), 3u);

  info.SetFileName(other);  // enabled: read at once
  EXPECT_EQ(info.ProductName(), QStringLiteral("Второй"));

  // Disabling drops what was read, so texts, numbers and translations are all empty again.
  info.SetEnabled(false);
  EXPECT_FALSE(info.HasVersionInfo());
  EXPECT_EQ(info.ProductName(), QString());
  EXPECT_EQ(info.FileVersionMajor(), 0u);
  EXPECT_TRUE(info.Translations().isEmpty());
}

TEST_F(VersionInfoFiles, NoVersionDataGivesEmptyTextsAndZeros) {
  const QString text = dir.filePath("plain.txt");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an executable");
  }
  fixture::PeLayout at;
  QByteArray spoilt = fixture::BuildPe(fixture::SimpleBlock({{"ProductName", "X"}}), true, &at);
  // A zero address in the resource directory means that the image has no resources; the rest of
  // the file stays as built.
  fixture::PutLE32(spoilt, at.resourceDirectory, 0);  // a PE image without resources
  const QString bare = dir.filePath("bare.dll");
  {
    QFile f(bare);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(spoilt);
  }
  // First a good read, so that stale data would show.
  TVersionInfo info;
  info.SetFileName(WritePe(fixture::SimpleBlock({{"ProductName", "X"}})));
  info.SetEnabled(true);
  ASSERT_TRUE(info.HasVersionInfo());
  // The reader is still enabled, so each new name is read at once and has to clear the result of
  // the good read above.
  for (const QString &path : {dir.filePath("missing.exe"), text, bare}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_NO_THROW(info.SetFileName(path));
    EXPECT_FALSE(info.HasVersionInfo());
    EXPECT_EQ(info.GetVersionString(), QString());
    EXPECT_EQ(info.GetAboutBoxString(), QString());
    // The version numbers are 16-bit halves, so their sum is zero only when each of them is.
    EXPECT_EQ(info.FileVersionMajor() + info.FileVersionBuild() + info.ProductVersionMajor(), 0u);
    EXPECT_EQ(info.LanguageCharsetIndex(), -1);
  }
}

// One flag at a time shows that each bit drives its own answer and no other. 0x10 belongs to none
// of the five, and 0x2F = 0x01 + 0x02 + 0x04 + 0x08 + 0x20 sets them all.
TEST_F(VersionInfoFiles, FlagsAndFileTypeComeFromTheFixedPart) {
  struct Case {
    quint32 flags;
    bool debug, pre, patched, priv, special;
  } cases[] = {
      {0x01, true, false, false, false, false}, {0x02, false, true, false, false, false},
      {0x04, false, false, true, false, false}, {0x08, false, false, false, true, false},
      {0x20, false, false, false, false, true}, {0x10, false, false, false, false, false},
      {0x2F, true, true, true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    // The mask says nothing about the flags themselves.
    auto info = Read(fixture::SimpleBlock({}, {.flagsMask = 0, .flags = c.flags, .type = 2}));
    EXPECT_EQ(info->IsDebugBuild(), c.debug);
    EXPECT_EQ(info->IsPreRelease(), c.pre);
    EXPECT_EQ(info->IsPatched(), c.patched);
    EXPECT_EQ(info->IsPrivateBuild(), c.priv);
    EXPECT_EQ(info->IsSpecialBuild(), c.special);
    EXPECT_TRUE(info->IsDll());
  }
  // The PE image around the block is built the same way as in the loop; only the type in the fixed
  // part differs, so the answer must come from there.
  EXPECT_FALSE(Read(fixture::SimpleBlock({}, {.type = 1}))->IsDll());
}

TEST_F(VersionInfoFiles, FileDateIsTheFileTimeWithoutTimeZoneShift) {
  // Far from UTC, so that a conversion to local time would show.
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Asia/Vladivostok");
  // The C library takes over a changed TZ only with this call, so it follows the restoring below
  // as well.
  tzset();
  // 2000-01-01 00:00:00 is 125911584000000000 file-time ticks; add
  // 13:45:30.250 (495302500000 ticks of 100 ns).
  const quint64 ticks = 125911584000000000ull + 495302500000ull;
  // The 64-bit tick count is split into its high and low 32 bits, as the fixed part stores it.
  auto info = Read(fixture::SimpleBlock({}, {.dateMS = quint32(ticks >> 32), .dateLS = quint32(ticks)}));
  // The date has to be fetched while the distant time zone is in force; the checks can wait until
  // the old one is back.
  const QDateTime date = info->FileDate();
  // A null array means that the variable was not set, which differs from set but empty, so it is
  // removed rather than set. Later tests in this process then run in the former time zone.
  if (oldTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
  tzset();
  EXPECT_EQ(date.date(), QDate(2000, 1, 1));
  EXPECT_EQ(date.time(), QTime(13, 45, 30, 250));
}

namespace {
// A display object that writes what it is told into a shared log.
class Listener : public QObject {
 public:
  Listener(QString name, QStringList &log, QObject *expectedSender)
      : name_(std::move(name)), log_(log), sender_(expectedSender) {}

 protected:
  bool event(QEvent *e) override {
    // Qt sends objects other events too; those go to the base class and leave no trace in the log.
    if (e->type() != VersionInfoChangedEvent) return QObject::event(e);
    auto *changed = dynamic_cast<TVersionInfoEvent *>(e);
    // A "?" after the name marks a notice that has the wrong event class or names another sender,
    // so the comparison of the log fails visibly.
    log_ << (changed && changed->Object() == sender_ ? name_ : name_ + "?");
    return true;
  }

 private:
  QString name_;
  // A reference, so the log has to outlive the listener; the test declares it first.
  QStringList &log_;
  QObject *sender_;
};
}  // namespace

TEST(VersionInfoNotices, AttachedObjectsHearEachChangeInOrderThenOnChange) {
  TVersionInfo info;
  QStringList log;
  // Connected before any object is attached, yet expected last in the log: the order comes from
  // the notifying, not from who registered first.
  QObject::connect(&info, &TVersionInfo::OnChange, [&](QObject *sender) { log << (sender == &info ? "OnChange" : "?"); });
  Listener a("A", log, &info), c("C", log, &info);
  // Held by pointer so that it can be destroyed in mid-test while the others live on.
  auto b = std::make_unique<Listener>("B", log, &info);
  // Attached as C, A, B, neither by name nor in order of creation, so the log shows that the order
  // of attaching decides.
  info.AttachObject(&c);
  info.AttachObject(&a);
  info.AttachObject(b.get());
  info.AttachObject(&c);  // already there: keeps its place

  // The reader is disabled and the file need not exist: the change of name alone is announced,
  // once to each listener.
  info.SetFileName(QStringLiteral("nothing.exe"));
  EXPECT_EQ(log, QStringList({"C", "A", "B", "OnChange"}));

  log.clear();
  info.DetachObject(&a);
  info.SetEnabled(true);
  EXPECT_EQ(log, QStringList({"C", "B", "OnChange"}));

  log.clear();
  b.reset();  // an object that goes away is not told any more
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack,
  // and the detaching is done before DoChanged runs.
  TVersionInfoEvent detachByMessage(VersionInfoDetachEvent, &c);
  QCoreApplication::sendEvent(&info, &detachByMessage);
  info.DoChanged();
  EXPECT_EQ(log, QStringList({"OnChange"}));
}

TEST(VersionInfoLanguages, NamesComeFromTheLocaleData) {
  // The low 10 bits of an id are the language, the upper 6 the country variant: 0x0809 is language
  // 9, variant 2. Variant 0 (0x0019) gives the language alone. An unknown variant (0x7C19) or
  // language (0x03FF) gives an empty name, with no fallback to the part that is known.
  struct Case {
    quint16 id;
    const char *name;
  } cases[] = {
      {0x0419, "Russian (Russia)"}, {0x0409, "English (United States)"}, {0x0809, "English (United Kingdom)"},
      {0x0407, "German (Germany)"}, {0x0019, "Russian"},                   {0x0000, ""},
      {0x7C19, ""},                 {0x03FF, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(TVersionInfo::TranslateVersionLanguageName(c.id), QString::fromUtf8(c.name));
  }
}

// The 32-bit DLL built by the MinGW cross compiler.
TEST(VersionInfoLudrix, ReadsTheCrossBuiltDll) {
  const QString path = QStringLiteral(IMM_LUDRIX_DLL);
  // The DLL needs a cross compiler, so its absence skips the test instead of failing it.
  if (!QFile::exists(path)) GTEST_SKIP() << "Ludrix.dll not built on this machine: " << path.toStdString();
  TVersionInfo info;
  info.SetFileName(path);
  info.SetEnabled(true);
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(QList<uint>({info.FileVersionMajor(), info.FileVersionMinor(), info.FileVersionRelease(),
                         info.FileVersionBuild(), info.ProductVersionMajor(), info.ProductVersionMinor(),
                         info.ProductVersionRelease(), info.ProductVersionBuild()}),
            QList<uint>({1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_FALSE(info.Translations().isEmpty());
}

// Real PE files made by the toolchain, cut short or pointed outside themselves.
TEST(VersionInfoRealFiles, SpoiltCopiesReadAsNoData) {
  QTemporaryDir dir;
  int tried = 0;
  for (const QString &path : {QStringLiteral(IMM_PROBE_DLL), QStringLiteral(IMM_LUDRIX_DLL)}) {
    if (path.isEmpty() || !QFile::exists(path)) continue;
    SCOPED_TRACE(path.toStdString());
    ++tried;
    const QByteArray file = immtest::readFileOrFail(path);
    auto good = versionres::ReadVersionBlockFromFile(path);
    // The untouched file must read well first; otherwise the failed reads below would prove
    // nothing about the damage.
    ASSERT_EQ(good.status, versionres::ReadStatus::Found);
    // The block is found by its content, so the test needs no knowledge of how the toolchain laid
    // out the file.
    const qsizetype blockAt = file.indexOf(good.block);
    ASSERT_GT(blockAt, 0);
    const qsizetype peAt = qsizetype(fixture::GetLE32(file, 0x3C));
    // The optional header starts 24 bytes after the PE signature begins (4 for the signature, 20
    // for the COFF header). Its first word is 0x20B in PE32+, stored as 0B 02, and decides whether
    // the data directories start at 112 or 96.
    const bool plus = quint8(file[peAt + 24]) == 0x0B && quint8(file[peAt + 25]) == 0x02;
    const qsizetype resourceRva = peAt + 24 + (plus ? 112 : 96) + 16;

    // Ends in the middle of the block, so the size given for it reaches past the end of the file.
    QByteArray truncated = file.left(blockAt + good.block.size() / 2);
    QByteArray badOffset = file;
    // Only the address of the resource directory changes, to one far outside the image; its size
    // stays as it was.
    fixture::PutLE32(badOffset, resourceRva, 0x7FFFFFF0);
    for (const auto &[name, bytes] : {std::pair{"truncated.dll", truncated}, std::pair{"badoffset.dll", badOffset}}) {
      const QString copy = dir.filePath(name);
      QFile f(copy);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
      // Closed before the reader opens the copy, so that all bytes have been written out.
      f.close();
      TVersionInfo info;
      info.SetFileName(copy);
      EXPECT_NO_THROW(info.SetEnabled(true));
      EXPECT_FALSE(info.HasVersionInfo()) << name;
      EXPECT_EQ(info.FileVersionMajor() + info.ProductVersionMajor(), 0u) << name;
    }
  }
  // One file found is enough for the test to count; it is skipped only when neither was there.
  if (tried == 0) GTEST_SKIP() << "no toolchain-made PE file on this machine";
}
