// The scale catalogue: units, numbers, names, operations and "Mast.dat".

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <latch>
#include <limits>
#include <thread>

#include "scales/Mastmetods.h"
#include "support/DiskLimits.h"
#include "support/ScaleFixtures.h"
#include "support/TestSupport.h"

namespace {

const QLocale kRussian(QLocale::Russian, QLocale::Russia);



void WriteAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file image written by hand, not by the code under test: header values
// as given, `capacity` blank slots.
QByteArray HandMadeFile(quint16 capacity, quint16 count = 0, quint16 current = 0) {
  QByteArray b(20 + 140 * capacity, '\0');
  b[0] = 'M';
  b[1] = 'S';
  b[2] = 'D';
  b[3] = 0;
  b[4] = 1;
  immtest::PutLE16(b, 6, 355);
  immtest::PutLE16(b, 8, capacity);
  immtest::PutLE16(b, 10, count);
  immtest::PutLE16(b, 12, current);
  b[14] = 1;
  b[15] = 0;
  b[16] = char(255);
  for (int i = 0; i < capacity; ++i) {
    const int at = 20 + 140 * i;
    immtest::PutLEFloat(b, at + 128, 1.0f);
    immtest::PutLE32(b, at + 132, 10);
    immtest::PutLEFloat(b, at + 136, 100.0f);
  }
  return b;
}

void PutSlot(QByteArray &b, int slot, const QByteArray &name1251, float upp, qint32 code, float bar) {
  const int at = 20 + 140 * slot;
  for (int k = 0; k < 128; ++k) b[at + k] = k < name1251.size() ? name1251[k] : '\0';
  immtest::PutLEFloat(b, at + 128, upp);
  immtest::PutLE32(b, at + 132, quint32(code));
  immtest::PutLEFloat(b, at + 136, bar);
}

bool IsBlankEntry(const ScaleEntry &e) {
  return e.Name[0] == 0 && e.UnitsPerPixel == 1.0f && e.UnitCode == 10 && e.BarLength == 100.0f;
}

// ---------------------------------------------------------------------------

TEST(LengthUnits, PositionsCodesAndNames) {
  struct Row {
    int position, code;
    const char *listName, *textName;
    double metres;
  };
  const Row rows[] = {
      {1, -10, "А", "A", 1e-10}, {2, -8, "нм", "нм", 1e-9}, {3, -6, "мкм", "мкм", 1e-6},
      {4, -3, "мм", "мм", 1e-3}, {5, -2, "см", "см", 1e-2},  {6, -1, "дм", "дм", 1e-1},
      {7, 0, "м", "м", 1.0},      {8, 3, "км", "км", 1e3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.position);
    EXPECT_EQ(UnitCodeOfIndex(r.position), r.code);
    EXPECT_EQ(IndexOfUnitCode(r.code), r.position);
    EXPECT_EQ(UnitListName(r.position), QString::fromUtf8(r.listName));
    EXPECT_EQ(UnitCodeName(r.code), QString::fromUtf8(r.textName));
    EXPECT_EQ(MetresPerUnit(r.code), r.metres);
  }
  // The Angstrom differs between lists (Cyrillic) and texts (Latin).
  EXPECT_EQ(UnitListName(1), QString(QChar(0x0410)));
  EXPECT_EQ(UnitCodeName(-10), QStringLiteral("A"));
  for (int position : {0, -1, 9, 100}) EXPECT_EQ(UnitCodeOfIndex(position), 10) << position;
  for (int code : {10, 5, -9, 1, -3000}) {
    EXPECT_EQ(IndexOfUnitCode(code), 0) << code;
    EXPECT_EQ(UnitCodeName(code), QStringLiteral("пикс")) << code;
  }
  EXPECT_EQ(UnitListNames().size(), 9);
  EXPECT_EQ(UnitListNames().first(), QStringLiteral("пикс"));
}

// What the editor names before a scale is applied: each character the code
// page lacks, once, in order; what it has (Cyrillic, €, µ, №) is not named.
TEST(ScaleEntry, CharactersLostInTheScaleFileAreNamedOnce) {
  const struct { QString name, lost; } cases[] = {
      {QStringLiteral("Объектив 40×"), QStringLiteral("×")},
      {QStringLiteral("40×, 60× и 100×"), QStringLiteral("×")},
      {QStringLiteral("Объектив §10, ёЁ № € µ"), QString()},
      {QStringLiteral("Zeiss Ä 漢×"), QStringLiteral("Ä漢×")},
      {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b") +
           QString::fromUcs4(U"\U0001F600"),
       QString::fromUcs4(U"\U0001F600")},
      {QString(), QString()},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CharactersLostInScaleName(c.name), c.lost) << c.name.toStdString();
    // The named characters are exactly those stored as '?'.
    ScaleEntry e;
    e.SetName(c.name);
    EXPECT_EQ(e.NameText().count(QLatin1Char('?')) > 0, !c.lost.isEmpty()) << c.name.toStdString();
  }
}

TEST(ScaleEntry, NamesInWindows1251) {
  ScaleEntry e;
  e.SetName(QStringLiteral("Объектив §10, ёЁ № €"));
  EXPECT_EQ(e.NameText(), QStringLiteral("Объектив §10, ёЁ № €"));
  EXPECT_EQ(uchar(e.Name[0]), 0xCE);  // О
  EXPECT_EQ(uchar(e.Name[19]), 0x88);  // €

  // Characters the code page lacks become one '?' each, also outside the BMP.
  e.SetName(QStringLiteral("a漢b×") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("c"));
  EXPECT_EQ(QByteArray(e.Name), QByteArray("a?b??c"));

  // Cut to 127 bytes and terminated; the rest zeroed.
  std::memset(e.Name, 'x', sizeof e.Name);
  e.SetName(QString(200, QChar(0x0416)));
  EXPECT_EQ(e.NameText(), QString(127, QChar(0x0416)));
  EXPECT_EQ(e.Name[127], 0);

  // A name without its zero byte reads as all 128 bytes.
  std::memset(e.Name, 'z', sizeof e.Name);
  EXPECT_EQ(e.NameText(), QString(128, QLatin1Char('z')));
}

// ---------------------------------------------------------------------------
// Operations

class MastOps : public ::testing::Test {
 protected:
  void SetUp() override { base.SetDefaults(); }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) base.AddEntry(immtest::MakeScale(QStringLiteral("М%1").arg(i), float(i + 1), -6));
  }
  QStringList Names() const { return base.NameList(); }
  MastBase base;
};

TEST_F(MastOps, AddEntryRespectsCapacity) {
  Fill(99);
  EXPECT_EQ(base.Count, 99);
  EXPECT_EQ(base.Current, 98);
  Fill(1);
  ASSERT_EQ(base.Count, 100);
  base.Current = 5;
  const QByteArray before = base.ToBytes();
  base.AddEntry(immtest::MakeScale(QStringLiteral("лишний"), 2.0f, -3));
  EXPECT_EQ(base.ToBytes(), before);

  // A file with other capacities: the file says how many slots there are.
  for (quint16 capacity : {quint16(3), quint16(120)}) {
    MastBase other;
    ASSERT_EQ(other.FromBytes(HandMadeFile(capacity)).outcome, MastLoadStatus::Loaded);
    for (int i = 0; i < capacity + 5; ++i) other.AddEntry(immtest::MakeScale(QStringLiteral("x"), 1.0f, 0));
    EXPECT_EQ(other.Count, capacity);
    EXPECT_EQ(other.Items.size(), size_t(capacity));
    EXPECT_EQ(other.ToBytes().size(), 20 + 140 * capacity);
  }
}

TEST_F(MastOps, DeleteCurrent) {
  Fill(5);
  base.Current = 2;
  base.DeleteCurrent();
  EXPECT_EQ(base.Count, 4);
  EXPECT_EQ(base.Current, 1);
  EXPECT_EQ(Names(), QStringList({"М0", "М1", "М3", "М4"}));
  EXPECT_TRUE(IsBlankEntry(base.GetEntry(4)));

  base.Current = 0;  // deleting the first makes the new first active
  base.DeleteCurrent();
  EXPECT_EQ(Names(), QStringList({"М1", "М3", "М4"}));
  EXPECT_EQ(base.Current, 0);

  MastBase one;
  one.SetDefaults();
  one.AddEntry(immtest::MakeScale(QStringLiteral("единственный"), 0.5f, -3));
  one.DeleteCurrent();
  EXPECT_EQ(one.Count, 0);
  EXPECT_EQ(one.Current, 0);
  EXPECT_TRUE(IsBlankEntry(one.GetEntry(0)));
  EXPECT_EQ(one.LabelText(-1), QString());
  const QByteArray empty = one.ToBytes();
  one.DeleteCurrent();  // nothing to delete
  EXPECT_EQ(one.ToBytes(), empty);
}

TEST_F(MastOps, SwapAndReplace) {
  Fill(3);
  base.SwapEntries(1, 2);
  EXPECT_EQ(Names(), QStringList({"М0", "М2", "М1"}));
  EXPECT_EQ(base.Current, 2);
  base.SwapEntries(-1, 1);  // the active scale up
  EXPECT_EQ(Names(), QStringList({"М0", "М1", "М2"}));
  EXPECT_EQ(base.Current, 1);
  const QByteArray before = base.ToBytes();
  base.SwapEntries(2, 3);  // beyond Count: nothing
  base.ReplaceEntry(immtest::MakeScale(QStringLiteral("нет"), 1, 0), 3);
  EXPECT_EQ(base.ToBytes(), before);
  base.ReplaceEntry(immtest::MakeScale(QStringLiteral("новый"), 7, 0), 0);
  EXPECT_EQ(Names().first(), QStringLiteral("новый"));
  EXPECT_EQ(base.Current, 0);
}

TEST_F(MastOps, SortsByPhysicalPixelSize) {
  base.AddEntry(immtest::MakeScale(QStringLiteral("2 мкм"), 2.0f, -6));
  base.AddEntry(immtest::MakeScale(QStringLiteral("1 пикс"), 1.0f, 10));
  base.AddEntry(immtest::MakeScale(QStringLiteral("0,001 мм"), 0.001f, -3));
  base.AddEntry(immtest::MakeScale(QStringLiteral("2 мкм б"), 2.0f, -6));  // equal key keeps its place
  base.SortByPixelSizeAscending();
  EXPECT_EQ(Names(), QStringList({"0,001 мм", "2 мкм", "2 мкм б", "1 пикс"}));
  EXPECT_EQ(base.Current, 0);
  base.Current = 3;
  base.SortByPixelSizeDescending();
  EXPECT_EQ(Names(), QStringList({"1 пикс", "2 мкм", "2 мкм б", "0,001 мм"}));
  EXPECT_EQ(base.Current, 0);
}

// A full file's worth of scales, many with equal keys and some not numbers
// (a damaged file): both sorts give the stable order, the non-numbers last.
TEST(MastSort, AFullCatalogueSortsStablyWithNonNumbersLast) {
  MastBase base;
  base.Capacity = 65535;
  base.Items.assign(base.Capacity, ScaleEntry());
  const int codes[] = {10, -10, -8, -6, -3, -2, -1, 0, 3};
  struct Key {
    bool nan;
    double key;
    int index;
  };
  std::vector<Key> keys;
  unsigned seed = 12345;
  for (int i = 0; i < base.Capacity; ++i) {
    seed = seed * 1103515245u + 12345u;
    const bool nan = (seed >> 8) % 97 == 0;
    const float upp = nan ? std::numeric_limits<float>::quiet_NaN() : float((seed >> 12) % 50) * 0.5f;
    const int code = codes[(seed >> 20) % 9];
    base.AddEntry(immtest::MakeScale(QString::number(i), upp, code));
    const double factor = MetresPerUnit(code);
    keys.push_back({nan, double(upp) * (factor == 0.0 ? 1e10 : factor), i});
  }
  ASSERT_EQ(base.Count, 65535);
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    MastBase sorted = base;
    sorted.Current = 700;
    if (ascending) sorted.SortByPixelSizeAscending();
    else sorted.SortByPixelSizeDescending();
    std::vector<Key> want = keys;
    // Equal keys ordered by their place before the sort: the stable order.
    std::sort(want.begin(), want.end(), [&](const Key &a, const Key &b) {
      if (a.nan != b.nan) return b.nan;
      if (!a.nan && a.key != b.key) return ascending ? a.key < b.key : a.key > b.key;
      return a.index < b.index;
    });
    const QStringList names = sorted.NameList();
    ASSERT_EQ(names.size(), 65535);
    int mismatches = 0;
    for (int i = 0; i < 65535; ++i)
      if (names[i] != QString::number(want[size_t(i)].index) && mismatches++ < 5)
        ADD_FAILURE() << "place " << i << ": " << names[i].toStdString() << " instead of "
                      << want[size_t(i)].index;
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(sorted.Current, 0);
    EXPECT_TRUE(std::isnan(sorted.GetEntry(65534).UnitsPerPixel));
    EXPECT_FALSE(std::isnan(sorted.GetEntry(0).UnitsPerPixel));
  }
}

TEST_F(MastOps, TextsAndFactors) {
  immtest::LocaleScope locale;
  EXPECT_EQ(base.LabelText(-1), QString());  // empty catalogue
  EXPECT_EQ(base.UnitText(-1), QStringLiteral("пикс"));
  EXPECT_EQ(base.UnitsPerPixelOf(-1), 1.0f);
  EXPECT_EQ(base.MetresPerPixel(-1), 1.0);

  base.AddEntry(immtest::MakeScale(QStringLiteral("а"), 0.5f, -6));
  base.AddEntry(immtest::MakeScale(QStringLiteral("б"), 0.5f, -3));
  base.AddEntry(immtest::MakeScale(QStringLiteral("в"), 2.0f, -8));
  base.AddEntry(immtest::MakeScale(QStringLiteral("г"), 2.0f, 10));
  base.AddEntry(immtest::MakeScale(QStringLiteral("д"), 3.0f, 5));
  base.AddEntry(immtest::MakeScale(QString(), 1.0f, 10));
  EXPECT_EQ(base.LabelText(0), QStringLiteral("1 : 0,5000 мкм"));
  EXPECT_EQ(base.LabelText(4), QStringLiteral("1 : 3,0000 пикс"));
  EXPECT_EQ(base.LabelText(-1), QStringLiteral("1 : 1,0000 пикс"));
  EXPECT_EQ(base.LabelText(6), QString());
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(base.LabelText(0), QStringLiteral("1 : 0.5000 мкм"));

  EXPECT_DOUBLE_EQ(base.MetresPerPixel(1), 0.0005);
  EXPECT_DOUBLE_EQ(base.MetresPerPixel(2), 2e-9);
  EXPECT_EQ(base.MetresPerPixel(3), 2.0);
  EXPECT_EQ(base.MetresPerPixel(4), 3.0);  // an unknown code counts as pixels
  // Indexes at or beyond Count fall back to slot 0.
  EXPECT_EQ(base.UnitText(50), QStringLiteral("мкм"));
  EXPECT_EQ(base.UnitsPerPixelOf(50), 0.5f);
  base.Current = 2;
  EXPECT_EQ(base.UnitText(-1), QStringLiteral("нм"));
}

// ---------------------------------------------------------------------------
// The file

class MastFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = immtest::freshProgramFolder();
    path = dir + "/Mast.dat";
  }
  QStringList Files() const { return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
  QString dir, path;
};

TEST_F(MastFile, NoFileGivesDefaultsAndTheFirstSaveWritesTheBlankFile) {
  MastBase base;
  const MastLoadStatus st = base.Load(path);
  EXPECT_EQ(st.outcome, MastLoadStatus::Missing);
  EXPECT_EQ(LoadMessageText(st, path), QString());
  EXPECT_TRUE(Files().isEmpty());  // nothing written yet
  EXPECT_TRUE(base.NameList().isEmpty());
  EXPECT_EQ(base.LabelText(-1), QString());

  const MastSaveStatus saved = base.Save(path);
  ASSERT_TRUE(saved.ok) << saved.reason.toStdString();
  const QByteArray bytes = immtest::readFileOrFail(path);
  ASSERT_EQ(bytes.size(), 14020);
  QByteArray expected;
  expected.append("MSD\0", 4);
  expected.append(char(1)).append(char(0));
  expected.append(char(0x63)).append(char(0x01));  // 355
  expected.append(char(100)).append(char(0));
  expected.append(4, '\0');                         // count, current
  expected.append(char(1)).append(char(0));         // segment, hidden
  expected.append(char(0xff)).append(char(0)).append(char(0)).append(char(0));
  for (int i = 0; i < 100; ++i) {
    expected.append(128, '\0');
    expected.append("\x00\x00\x80\x3f", 4);  // 1.0f
    expected.append("\x0a\x00\x00\x00", 4);  // 10
    expected.append("\x00\x00\xc8\x42", 4);  // 100.0f
  }
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(Files(), QStringList({"Mast.dat"}));
}

TEST_F(MastFile, RoundTripKeepsEveryByte) {
  MastBase base;
  base.Load(path);
  QStringList names;
  for (int p = 0; p < 9; ++p) {
    names << QStringLiteral("Объектив %1 — %2").arg(p).arg(UnitListName(p));
    base.AddEntry(immtest::MakeScale(names.last(), 0.25f * (p + 1), UnitCodeOfIndex(p), 10.0f + p));
  }
  names << QStringLiteral("Код пять");
  base.AddEntry(immtest::MakeScale(names.last(), 3.0f, 5));
  base.Current = 2;
  base.ScreenDiagonal = 430;
  base.Overlay = okGrid;
  base.OverlayVisible = 1;
  base.OverlayRed = 1;
  base.OverlayGreen = 2;
  base.OverlayBlue = 3;
  ASSERT_TRUE(base.Save(path).ok);
  const QByteArray first = immtest::readFileOrFail(path);
  ASSERT_EQ(first.size(), 14020);
  // The nanometre (position 2) is stored as -8.
  EXPECT_EQ(first.mid(20 + 140 * 2 + 132, 4), QByteArray("\xf8\xff\xff\xff", 4));

  MastBase back;
  ASSERT_EQ(back.Load(path).outcome, MastLoadStatus::Loaded);
  EXPECT_EQ(back.NameList(), names);
  EXPECT_EQ(back.Current, 2);
  EXPECT_EQ(back.UnitText(-1), QStringLiteral("нм"));
  EXPECT_EQ(back.LabelText(-1), QStringLiteral("1 : 0,7500 нм"));
  EXPECT_EQ(back.LabelText(1), QStringLiteral("1 : 0,5000 A"));
  EXPECT_EQ(back.UnitText(9), QStringLiteral("пикс"));
  EXPECT_EQ(back.GetEntry(9).UnitCode, 5);  // kept as stored
  for (int p = 0; p < 9; ++p) EXPECT_EQ(IndexOfUnitCode(back.GetEntry(p).UnitCode), p);
  EXPECT_EQ(back.ScreenDiagonal, 430);
  EXPECT_EQ(back.Overlay, okGrid);
  EXPECT_EQ(back.OverlayColor(), QColor(1, 2, 3));
  ASSERT_TRUE(back.Save(path).ok);
  EXPECT_EQ(immtest::readFileOrFail(path), first);

  // Bytes after a name's zero, the reserved bytes and a larger capacity are
  // all kept as read.
  QByteArray odd = HandMadeFile(130, 1, 0);
  odd[5] = char(0x5a);
  odd[19] = char(0xa5);
  QByteArray name = QByteArray("\xcc\xe0\xf1\xf8\xf2\xe0\xe1", 7) + '\0' + QByteArray(20, char(0xee));
  PutSlot(odd, 0, name, 0.5f, -6, 50.0f);
  WriteAll(path, odd);
  MastBase oddBase;
  ASSERT_EQ(oddBase.Load(path).outcome, MastLoadStatus::Loaded);
  EXPECT_EQ(oddBase.NameList(), QStringList({"Масштаб"}));
  ASSERT_TRUE(oddBase.Save(path).ok);
  EXPECT_EQ(immtest::readFileOrFail(path), odd);
}

TEST_F(MastFile, DamagedFileIsKeptAsideAndNeverOverwritten) {
  struct Case {
    const char *what;
    QByteArray bytes;
  };
  QByteArray good = HandMadeFile(100, 2, 1);
  PutSlot(good, 0, "A", 1.0f, -6, 10.0f);
  PutSlot(good, 1, "B", 2.0f, -6, 10.0f);
  auto with = [&](auto change) {
    QByteArray b = good;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"magic", with([](QByteArray &b) { b[2] = 'X'; })},
      {"magic zero", with([](QByteArray &b) { b[3] = 'x'; })},
      {"version", with([](QByteArray &b) { b[4] = 2; })},
      {"one byte short", good.left(good.size() - 1)},
      {"header only", good.left(20)},
      {"shorter than a header", good.left(19)},
      {"empty", QByteArray()},
      {"capacity 0", with([](QByteArray &b) { immtest::PutLE16(b, 8, 0); })},
      {"count above capacity", with([](QByteArray &b) { immtest::PutLE16(b, 10, 101); })},
      {"capacity beyond the bytes", with([](QByteArray &b) { immtest::PutLE16(b, 8, 101); })},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    WriteAll(path, c.bytes);
    WriteAll(path + ".bad", "older copy");  // an earlier damaged file stays

    MastBase base;
    const MastLoadStatus st = base.Load(path);
    EXPECT_EQ(st.outcome, MastLoadStatus::Damaged);
    EXPECT_EQ(st.keptCopy, path + ".bad.1");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(immtest::readFileOrFail(path + ".bad.1"), c.bytes);
    EXPECT_EQ(immtest::readFileOrFail(path + ".bad"), QByteArray("older copy"));
    const QString message = LoadMessageText(st, path);
    EXPECT_TRUE(message.contains(path + ".bad.1")) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Файл масштабов"))) << message.toStdString();
    // Defaults.
    EXPECT_EQ(base.Count, 0);
    EXPECT_EQ(base.Capacity, 100);
    EXPECT_EQ(base.Items.size(), 100u);
    EXPECT_EQ(base.Overlay, okSegment);
    EXPECT_EQ(base.OverlayColor(), QColor(255, 0, 0));
    // The next save writes a fresh file and leaves the copies alone.
    ASSERT_TRUE(base.Save(path).ok);
    EXPECT_EQ(immtest::readFileOrFail(path).size(), 14020);
    EXPECT_EQ(immtest::readFileOrFail(path + ".bad.1"), c.bytes);
  }
}

TEST_F(MastFile, DamagedFileThatCannotBeKeptIsNotWritten) {
  // Every name for the copy is taken, so the damaged file stays where it is.
  WriteAll(path, "damaged");
  for (int n = 0; n <= 9999; ++n) {
    QFile f(n == 0 ? path + ".bad" : path + ".bad." + QString::number(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  MastBase base;
  const MastLoadStatus st = base.Load(path);
  EXPECT_EQ(st.outcome, MastLoadStatus::Damaged);
  EXPECT_TRUE(st.keptCopy.isEmpty());
  EXPECT_TRUE(LoadMessageText(st, path).contains(QStringLiteral("не будет перезаписан")));
  const MastSaveStatus saved = base.Save(path);
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(saved.reason.isEmpty());
  EXPECT_EQ(immtest::readFileOrFail(path), QByteArray("damaged"));
  // Elsewhere the catalogue saves as usual, and so it does here once the
  // damaged file is gone.
  EXPECT_TRUE(base.Save(dir + "/other.dat").ok);
  QFile::remove(path);
  EXPECT_TRUE(base.Save(path).ok);
  EXPECT_EQ(immtest::readFileOrFail(path).size(), 14020);
}

TEST_F(MastFile, OutOfRangeCurrentAndOverlayAreRepaired) {
  struct Case {
    const char *what;
    quint16 count, current;
    quint8 overlay, visible;
    quint16 expectCurrent;
    quint8 expectOverlay, expectVisible;
    bool garbageFreeSlot;
    int trailing = 0;  // bytes after the last slot
    const char *told = "";  // a word of the problem the message names
  };
  const Case cases[] = {
      {"current at count", 3, 3, 2, 1, 2, 2, 1, false, 0, "3"},
      {"current far beyond", 3, 900, 3, 0, 2, 3, 0, false, 0, "900"},
      {"current with no scales", 0, 4, 1, 0, 0, 1, 0, false, 0, "4"},
      {"overlay 0", 3, 1, 0, 1, 1, 1, 1, false, 0, "наложения 0"},
      {"overlay 4", 3, 1, 4, 0, 1, 1, 0, false, 0, "наложения 4"},
      {"visible 7", 3, 1, 2, 7, 1, 2, 0, false, 0, "7"},
      {"free slot not blank", 3, 1, 2, 0, 1, 2, 0, true, 0, "свободные"},
      {"one byte too many", 3, 1, 2, 0, 1, 2, 0, false, 1, "лишние байты (1)"},
      {"a slot's worth too many", 2, 0, 3, 1, 0, 3, 1, false, 140, "лишние байты (140)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = HandMadeFile(100, c.count, c.current);
    bytes[14] = char(c.overlay);
    bytes[15] = char(c.visible);
    for (int i = 0; i < c.count; ++i) PutSlot(bytes, i, QByteArray(1, char('a' + i)), 1.0f + i, -3, 5.0f);
    if (c.garbageFreeSlot) PutSlot(bytes, 50, "old", 7.0f, -6, 1.0f);
    bytes.append(QByteArray(c.trailing, 'x'));
    QFile::remove(path + ".bad");
    WriteAll(path, bytes);
    MastBase base;
    const MastLoadStatus st = base.Load(path);
    EXPECT_EQ(st.outcome, MastLoadStatus::Repaired);
    // Repaired, not silently: the file as found is kept and the message
    // says what was wrong and where the copy is.
    EXPECT_EQ(st.keptCopy, path + ".bad");
    const QString message = LoadMessageText(st, path);
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(path + ".bad")) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.told))) << message.toStdString();
    EXPECT_EQ(immtest::readFileOrFail(path + ".bad"), bytes);
    EXPECT_EQ(base.Count, c.count);
    EXPECT_EQ(base.Current, c.expectCurrent);
    EXPECT_EQ(base.Overlay, c.expectOverlay);
    EXPECT_EQ(base.OverlayVisible, c.expectVisible);
    EXPECT_EQ(base.NameList().size(), c.count);
    for (int i = c.count; i < 100; ++i) EXPECT_TRUE(IsBlankEntry(base.GetEntry(i))) << i;
    EXPECT_EQ(immtest::readFileOrFail(path), bytes);  // not written by loading
    EXPECT_EQ(Files(), QStringList({"Mast.dat", "Mast.dat.bad"}));
    // The next save writes the repaired catalogue, which reads back clean.
    ASSERT_TRUE(base.Save(path).ok);
    MastBase again;
    EXPECT_EQ(again.Load(path).outcome, MastLoadStatus::Loaded);
    EXPECT_EQ(again.ToBytes(), base.ToBytes());
  }
}

TEST_F(MastFile, SaveFailureIsReported) {
  MastBase base;
  base.Load(path);
  const QString nowhere = dir + "/no such folder/Mast.dat";
  const MastSaveStatus st = base.Save(nowhere);
  EXPECT_FALSE(st.ok);
  EXPECT_FALSE(st.reason.isEmpty());
  const QString message = SaveMessageText(st, nowhere);
  EXPECT_TRUE(message.contains(nowhere));
  EXPECT_TRUE(message.contains(st.reason));
  MastSaveStatus done;
  done.ok = true;
  EXPECT_EQ(SaveMessageText(done, nowhere), QString());
}

// A disk that runs full while the catalogue is written: the file on disk
// stays the one of before, and the failure is told with the system's reason.
TEST_F(MastFile, AFailedWriteKeepsTheOldFileAndTellsWhy) {
  MastBase base;
  base.Load(path);
  base.AddEntry(immtest::MakeScale(QStringLiteral("Объектив 10x"), 0.5f, -3));
  ASSERT_TRUE(base.Save(path).ok);
  const QByteArray before = immtest::readFileOrFail(path);
  base.AddEntry(immtest::MakeScale(QStringLiteral("Объектив 40x"), 0.125f, -3));
  const QByteArray answer = immtest::runUnderFileSizeLimit(8192, [&] {
    const MastSaveStatus st = base.Save(path);
    return (st.ok ? "1" : "0") + st.reason.toUtf8();
  });
  EXPECT_EQ(answer, QStringLiteral("0файл превышает допустимый размер").toUtf8());
  EXPECT_EQ(immtest::readFileOrFail(path), before);
  EXPECT_EQ(Files(), QStringList({"Mast.dat"}));
}

// Two copies of the program on one folder, each with its own catalogue.
// Whatever the order of their changes and saves, no saved catalogue is
// replaced without the question; replacing keeps the other version beside.
TEST_F(MastFile, TwoCopiesNeverReplaceEachOthersFileUnasked) {
  MastBase a, b;
  a.Load(path);
  b.Load(path);
  // The first save in an empty folder: the whole file, no question.
  a.AddEntry(immtest::MakeScale(QStringLiteral("A"), 0.5f, -6));
  ASSERT_TRUE(a.Save(path).ok);
  const QByteArray aBytes = a.ToBytes();
  ASSERT_EQ(aBytes.size(), 14020);
  // The same copy saves again as often as it likes.
  a.Current = 0;
  ASSERT_TRUE(a.Save(path).ok);

  // The other copy, started before, finds a file that is not what it read.
  b.AddEntry(immtest::MakeScale(QStringLiteral("B"), 2.0f, -3));
  MastSaveStatus st = b.Save(path);
  EXPECT_FALSE(st.ok);
  EXPECT_TRUE(st.changedOnDisk);
  EXPECT_EQ(SaveMessageText(st, path), QString());
  EXPECT_TRUE(ChangedOnDiskQuestionText(path, true).contains(path + ".other"));
  EXPECT_EQ(immtest::readFileOrFail(path), aBytes);
  EXPECT_EQ(Files(), QStringList({"Mast.dat"}));
  // Replaced on request, the other version kept.
  st = b.Save(path, true);
  ASSERT_TRUE(st.ok) << st.reason.toStdString();
  EXPECT_EQ(st.keptOther, path + ".other");
  EXPECT_EQ(immtest::readFileOrFail(path), b.ToBytes());
  EXPECT_EQ(immtest::readFileOrFail(path + ".other"), aBytes);

  // Now the first copy is the one that is behind; its kept version takes
  // the next free name.
  st = a.Save(path);
  EXPECT_TRUE(st.changedOnDisk);
  EXPECT_TRUE(ChangedOnDiskQuestionText(path, false).contains(path + ".other.1"));
  st = a.Save(path, true);
  ASSERT_TRUE(st.ok);
  EXPECT_EQ(st.keptOther, path + ".other.1");
  EXPECT_EQ(immtest::readFileOrFail(path + ".other.1"), b.ToBytes());
  EXPECT_EQ(immtest::readFileOrFail(path + ".other"), aBytes);
  EXPECT_EQ(immtest::readFileOrFail(path), aBytes);
}

TEST_F(MastFile, AnotherCopysSaveThatLosesNothingIsNoQuestion) {
  struct Case {
    const char *what;
    std::function<void(MastBase &other)> other;
  };
  const Case cases[] = {
      // Both started in an empty folder and changed nothing.
      {"the same catalogue written", [&](MastBase &o) { ASSERT_TRUE(o.Save(path).ok); }},
      // The file this copy read is gone.
      {"the file removed", [&](MastBase &o) {
         ASSERT_TRUE(o.Save(path).ok);
         QFile::remove(path);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    MastBase mine, other;
    mine.Load(path);
    other.Load(path);
    c.other(other);
    const MastSaveStatus st = mine.Save(path);
    EXPECT_TRUE(st.ok);
    EXPECT_FALSE(st.changedOnDisk);
    EXPECT_EQ(immtest::readFileOrFail(path), mine.ToBytes());
    EXPECT_EQ(Files(), QStringList({"Mast.dat"}));
  }
}

// Two copies closing at the same moment: each one's check of the file and its
// write are one step under the lock, so whichever saves second sees the
// first one's file and is asked, in every round.
TEST_F(MastFile, TwoCopiesSavingAtTheSameMomentNeverLoseAChangeUnasked) {
  constexpr int kRounds = 60;
  int asked = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    QFile::remove(path);
    for (const QString &side : QDir(dir).entryList({"Mast.dat.*"}, QDir::Files)) QFile::remove(dir + '/' + side);
    MastBase a, b;
    a.Load(path);
    b.Load(path);
    a.AddEntry(immtest::MakeScale(QStringLiteral("A"), 0.5f, -6));
    b.AddEntry(immtest::MakeScale(QStringLiteral("B"), 2.0f, -3));
    MastSaveStatus stA, stB;
    std::latch start(2);
    std::thread ta([&] {
      start.arrive_and_wait();
      stA = a.Save(path);
    });
    std::thread tb([&] {
      start.arrive_and_wait();
      stB = b.Save(path);
    });
    ta.join();
    tb.join();
    // One wrote, the other was stopped with the question; never both.
    ASSERT_NE(stA.ok, stB.ok) << stA.reason.toStdString() << " / " << stB.reason.toStdString();
    const MastSaveStatus &loser = stA.ok ? stB : stA;
    const MastBase &winner = stA.ok ? a : b;
    EXPECT_TRUE(loser.changedOnDisk);
    EXPECT_EQ(immtest::readFileOrFail(path), winner.ToBytes());
    EXPECT_EQ(Files(), QStringList({"Mast.dat"}));  // no lock file left behind
    asked += loser.changedOnDisk ? 1 : 0;
  }
  EXPECT_EQ(asked, kRounds);
}

// When the other version cannot be kept, nothing is replaced.
TEST_F(MastFile, AnOtherVersionThatCannotBeKeptIsNotReplaced) {
  MastBase a, b;
  a.Load(path);
  b.Load(path);
  a.AddEntry(immtest::MakeScale(QStringLiteral("A"), 0.5f, -6));
  ASSERT_TRUE(a.Save(path).ok);
  b.AddEntry(immtest::MakeScale(QStringLiteral("B"), 2.0f, -3));
  const QByteArray answer = immtest::runUnderFileSizeLimit(8192, [&] {
    const MastSaveStatus st = b.Save(path, true);
    return (st.ok ? "1" : "0") + st.reason.toUtf8();
  });
  EXPECT_TRUE(answer.startsWith("0")) << answer.toStdString();
  EXPECT_TRUE(QString::fromUtf8(answer).contains(QStringLiteral("файл превышает допустимый размер")));
  EXPECT_EQ(immtest::readFileOrFail(path), a.ToBytes());
  EXPECT_EQ(Files(), QStringList({"Mast.dat"}));
}

}  // namespace
