// The camera settings record "Config/Capture.stp" and the state of a row.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "acquire/video/KorvaneCameraSettings.h"
#include "support/TestSupport.h"

namespace {

// 1288 bytes in which every field holds a value of its own, laid out by hand
// from the offsets of the record: a field read or written at the wrong place,
// in the wrong order of bytes or not at all changes some byte of it.
QByteArray HandBuiltRecord() {
  QByteArray b(CapSave::kSize, '\0');
  auto le32 = [&b](int at, quint32 v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 1;  // vertical mirror on
  b[1] = 0;  // horizontal mirror off
  for (int i = 2; i < 20; ++i)
    b[i] = char(0xA0 + i);
  for (int i = 0; i < 20; ++i)
    le32(20 + 4 * i, 0x01020304u * quint32(i + 1));
  le32(100, 0xDEADBEEFu);
  for (int i = 0; i < 20; ++i) {
    le32(104 + 8 * i, quint32(-1000 - i));
    le32(108 + 8 * i, 0x7F000000u + quint32(i));
  }
  const QByteArray text = "reserved text";
  b.replace(264, text.size(), text);
  b[264 + 1023] = 'Z';  // after the terminator: kept too
  return b;
}

void WriteAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class CapSaveFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    save.FilePath = dir.filePath("Config/Capture.stp");
  }
  QTemporaryDir dir;
  CapSave save;
};

TEST(CapSaveRecord, FieldsSitAtTheirOffsetsLittleEndian) {
  const QByteArray fixture = HandBuiltRecord();
  CapSave s;
  s.FromBytes(fixture);
  EXPECT_TRUE(s.FlipVertical());
  EXPECT_FALSE(s.FlipHorizontal());
  EXPECT_EQ(s.Flags[19], 0xA0 + 19);
  EXPECT_EQ(s.ReservedInts[0], 0x01020304);
  EXPECT_EQ(s.ReservedInts[19], int32_t(0x01020304u * 20u));
  EXPECT_EQ(s.Padding, 0xDEADBEEFu);
  EXPECT_EQ(s.ReservedPairs[0][0], -1000);
  EXPECT_EQ(s.ReservedPairs[19][0], -1019);
  EXPECT_EQ(s.ReservedPairs[19][1], 0x7F000013);
  EXPECT_STREQ(s.ReservedText.data(), "reserved text");
  EXPECT_EQ(s.ReservedText[1023], 'Z');
  EXPECT_EQ(s.ToBytes(), fixture);

  const QByteArray fresh = CapSave().ToBytes();
  EXPECT_EQ(fresh, QByteArray(CapSave::kSize, '\0'));
}

TEST_F(CapSaveFile, MissingFileIsCreatedAllZeroWithItsFolder) {
  const CapSave::LoadOutcome out = save.LoadFromFile();
  EXPECT_FALSE(out.existed);
  EXPECT_TRUE(out.created.ok) << out.created.error.toStdString();
  EXPECT_EQ(immtest::readFileOrFail(save.FilePath), QByteArray(CapSave::kSize, '\0'));
}

TEST_F(CapSaveFile, AMirrorChangeRewritesOnlyItsByte) {
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Config")));
  QByteArray fixture = HandBuiltRecord();
  WriteAll(save.FilePath, fixture);
  const CapSave::LoadOutcome out = save.LoadFromFile();
  EXPECT_TRUE(out.existed && out.readable);
  EXPECT_EQ(out.bytesRead, CapSave::kSize);

  save.SetFlipVertical(false);
  save.SetFlipHorizontal(true);
  ASSERT_TRUE(save.SaveToFile().ok);
  fixture[0] = 0;
  fixture[1] = 1;
  EXPECT_EQ(immtest::readFileOrFail(save.FilePath), fixture);
}

// A file cut short anywhere, inside a field or on its border, gives just the
// bytes it has; the rest is zero and the record is whole again when written.
// A longer file gives its first 1288 bytes.
TEST_F(CapSaveFile, ShortAndLongFilesUseOnlyTheBytesThatWereRead) {
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Config")));
  const QByteArray fixture = HandBuiltRecord();
  for (int length : {0, 1, 2, 19, 20, 22, 99, 100, 102, 104, 107, 263, 264, 300, 1287, 1300}) {
    SCOPED_TRACE(length);
    QByteArray bytes = fixture.left(length);
    if (length > CapSave::kSize)
      bytes.append(QByteArray(length - CapSave::kSize, 'x'));
    WriteAll(save.FilePath, bytes);
    save = CapSave{save.FilePath};
    save.Flags.fill(0x55);  // what an earlier read left must not survive
    const CapSave::LoadOutcome out = save.LoadFromFile();
    EXPECT_EQ(out.bytesRead, std::min(length, CapSave::kSize));
    EXPECT_EQ(save.FlipVertical(), length >= 1);
    ASSERT_TRUE(save.SaveToFile().ok);
    QByteArray expected = fixture.left(length);
    expected.append(QByteArray(CapSave::kSize - expected.size(), '\0'));
    EXPECT_EQ(immtest::readFileOrFail(save.FilePath), expected);
  }
}

TEST_F(CapSaveFile, AFileThatCannotBeOpenedGivesZerosAndAWriteErrorIsTold) {
  // A folder where the file should be: neither read nor replaced.
  ASSERT_TRUE(QDir().mkpath(save.FilePath));
  save.Flags.fill(1);
  const CapSave::LoadOutcome out = save.LoadFromFile();
  EXPECT_TRUE(out.existed);
  EXPECT_EQ(out.bytesRead, 0);
  EXPECT_EQ(save.ToBytes(), QByteArray(CapSave::kSize, '\0'));

  save.SetFlipVertical(true);
  const base::WriteOutcome w = save.SaveToFile();
  EXPECT_FALSE(w.ok);
  EXPECT_FALSE(w.error.isEmpty());
  EXPECT_TRUE(QFileInfo(save.FilePath).isDir());
}

TEST(RowStateForProperty, FollowsWhatTheDeviceReports) {
  const RowState neutral{false, 0, 1, 0, 1, false, false, false};
  const struct {
    const char *what;
    PropertyState p;
    RowState row;
  } rows[] = {
      {"brightness 0..255 at 128, no automatic",
       {true, 0, 255, 1, 128, 128, false, false, false},
       {true, 0, 255, 1, 128, false, false, true}},
      {"not offered", {false, 10, 20, 1, 15, 15, true, true, false}, neutral},
      {"automatic on", {true, 2800, 6500, 10, 4600, 4600, true, true, true},
       {false, 2800, 6500, 10, 4600, true, true, false}},
      {"automatic off", {true, 0, 250, 5, 40, 0, true, false, false},
       {true, 0, 250, 5, 40, true, false, true}},
      // A device that says automatic is on but has no automatic control
      // cannot be switched back: the box is not offered.
      {"auto state without a control", {true, 0, 7, 1, 3, 3, false, true, false},
       {true, 0, 7, 1, 3, false, false, true}},
      {"inactive while automatic is off", {true, 3, 2047, 1, 250, 250, true, false, true},
       {false, 3, 2047, 1, 250, true, false, false}},
      {"value above the range", {true, 0, 255, 1, 300, 128, false, false, false},
       {true, 0, 255, 1, 255, false, false, true}},
      {"value below the range", {true, -180, 180, 1, -999, 0, false, false, false},
       {true, -180, 180, 1, -180, false, false, true}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    const RowState got = RowStateFor(r.p);
    EXPECT_EQ(got.barEnabled, r.row.barEnabled);
    EXPECT_EQ(got.min, r.row.min);
    EXPECT_EQ(got.max, r.row.max);
    EXPECT_EQ(got.tickInterval, r.row.tickInterval);
    EXPECT_EQ(got.position, r.row.position);
    EXPECT_EQ(got.autoEnabled, r.row.autoEnabled);
    EXPECT_EQ(got.autoChecked, r.row.autoChecked);
    EXPECT_EQ(got.buttonEnabled, r.row.buttonEnabled);
  }
}

}  // namespace
