// The SANE layer and the frame conversion: synthetic frames of every kind,
// the library loader, and real scans of SANE's test backend compared with
// what scanimage makes of the same settings.

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <clocale>
#include <locale.h>
#include <QThread>
#include <atomic>
#include <cstring>
#include <csignal>
#include <dlfcn.h>
#include <thread>

#include "acquire/scan/ScanHelper.h"
#include "support/SaneTestBackend.h"
#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanImage.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanRun.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A backend sends 16-bit samples as plain memory, so every value here takes two bytes in the
// machine's own order. Two samples give four bytes, which is why the 16-bit gray case of two
// pixels announces 4 bytes per line.
Bytes Words16(std::initializer_list<uint16_t> v) {
  Bytes b(v.size() * 2);
  std::memcpy(b.data(), std::data(v), b.size());  // host order, as a backend sends
  return b;
}

// One frame as a backend would deliver it: what it announces and the bytes that then come. The two
// need not agree, and the refusal cases use that, such as five bytes sent for an announced two
// lines of two.
struct Frame {
  ScanFrameFormat format;
  Bytes data;
};

// Feeds the frames in pieces of `piece` bytes (0: whole); the picture, or a
// null image and the first error.
QImage Build(const std::vector<Frame> &frames, size_t piece, QString *error = nullptr) {
  ScanImageBuilder b;
  QString e;
  for (const Frame &f : frames) {
    if (!b.BeginFrame(f.format, &e)) break;
    // An empty frame would give a step of 0, so the step is held to at least 1. The last piece is
    // cut to what is left: seven bytes in pieces of three go as 3, 3 and 1. A refused piece ends
    // the inner loop through `fed`, and EndFrame is then not called for that frame.
    const size_t step = piece ? piece : qMax<size_t>(f.data.size(), 1);
    bool fed = true;
    for (size_t at = 0; at < f.data.size() && fed; at += step)
      fed = b.Feed(f.data.data() + at, qsizetype(qMin(step, f.data.size() - at)), &e);
    if (!fed || !b.EndFrame(&e)) break;
  }
  // On success this hands out the still empty text, so a caller's old error does not survive the
  // call.
  if (error) *error = e;
  // Completeness is asked before the image is taken, so a sequence the builder does not count as
  // finished comes back as a null image and not as a partial page.
  return b.Complete() ? b.TakeImage() : QImage();
}

// Row by row from the top left, the order in which the expected lists are written. QImage::pixel()
// sets the alpha byte to 0xff for opaque formats, so it is masked off to compare with plain values
// such as 0x0a0a0a.
QList<QRgb> Pixels(const QImage &img) {
  QList<QRgb> out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.append(img.pixel(x, y) & 0xffffff);
  return out;
}

// Shorthand for the format a frame announces. `lines` of -1 stands for a height not known in
// advance, and `bpl` may be larger than the pixels need: two gray pixels in 4 bytes leave two
// bytes of padding. `last` is false for the colour passes that another pass follows.
ScanFrameFormat Fmt(int kind, int ppl, int lines, int bpl, int depth, bool last = true) {
  ScanFrameFormat f;
  f.kind = kind;
  f.pixelsPerLine = ppl;
  f.lines = lines;
  f.bytesPerLine = bpl;
  f.depth = depth;
  f.lastFrame = last;
  return f;
}

// Written without alpha, to match what Pixels() returns.
constexpr QRgb K = 0x000000, W = 0xffffff, R = 0xff0000, G = 0x00ff00, B = 0x0000ff;

TEST(ScanImageBuilder, TurnsEveryKindOfFrameIntoTheSame24BitPicture) {
  using F = ScanFrameFormat;
  // Samples of 16 bits keep their high byte, so 0x7fff becomes 0x7f. One-bit samples differ by
  // kind: a set bit is black in a gray frame but full intensity in a colour frame. There the bits
  // run on across pixels and bytes: 10001000 1 splits into 100, 010 and 001, which are red, green
  // and blue.
  struct Case {
    const char *what;
    std::vector<Frame> frames;
    QSize size;
    QList<QRgb> pixels;
  } cases[] = {
      {"gray 8 with two bytes of padding per line",
       {{Fmt(F::Gray, 2, 2, 4, 8), {10, 20, 99, 99, 30, 40, 99, 99}}},
       {2, 2}, {0x0a0a0a, 0x141414, 0x1e1e1e, 0x282828}},
      {"gray 16 in the host's byte order", {{Fmt(F::Gray, 2, 1, 4, 16), Words16({0x12ff, 0xab01})}},
       {2, 1}, {0x121212, 0xababab}},
      {"line art: a set bit is black",
       {{Fmt(F::Gray, 10, 1, 2, 1), {0b10000000, 0b01000000}}},
       {10, 1}, {K, W, W, W, W, W, W, W, W, K}},
      {"colour 8 with padding", {{Fmt(F::Rgb, 1, 2, 4, 8), {1, 2, 3, 0, 4, 5, 6, 0}}}, {1, 2}, {0x010203, 0x040506}},
      {"colour 16", {{Fmt(F::Rgb, 1, 1, 6, 16), Words16({0xff00, 0x7fff, 0x0100})}}, {1, 1}, {0xff7f01}},
      {"colour of one bit per sample", {{Fmt(F::Rgb, 3, 1, 2, 1), {0b10001000, 0b10000000}}}, {3, 1}, {R, G, B}},
      {"three passes in the order blue, red, green",
       {{Fmt(F::Blue, 2, 1, 2, 8, false), {3, 6}},
        {Fmt(F::Red, 2, 1, 2, 8, false), {1, 4}},
        {Fmt(F::Green, 2, 1, 2, 8, true), {2, 5}}},
       {2, 1}, {0x010203, 0x040506}},
      {"unknown height: the lines that came, a torn last line dropped",
       {{Fmt(F::Gray, 1, -1, 2, 8), {1, 0, 2, 0, 3, 0, 4}}},
       {1, 3}, {0x010101, 0x020202, 0x030303}},
  };
  for (const Case &c : cases) {
    // The picture must not depend on how reads cut the data. Pieces of one byte split every 16-bit
    // sample between two calls, and pieces of three fall out of step with lines of two or four
    // bytes.
    for (size_t piece : {size_t(0), size_t(1), size_t(3)}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      QString error;
      const QImage img = Build(c.frames, piece, &error);
      ASSERT_FALSE(img.isNull()) << error.toStdString();
      // The format is checked on its own because Pixels() reads through QImage::pixel(), which
      // gives the same colours for other formats too.
      EXPECT_EQ(img.format(), QImage::Format_RGB888);
      EXPECT_EQ(img.size(), c.size);
      EXPECT_EQ(Pixels(img), c.pixels);
    }
  }
}

TEST(ScanImageBuilder, APageOfKnownSizeKeepsEveryByteWhileItsMemoryIsPreparedBesideIt) {
  // Large enough for the memory prepared on a thread of its own; fed at once
  // and in pieces, or left halfway (the builder then goes with its page).
  const int w = 2048, h = 1400, bpl = 3 * w;
  Bytes data(size_t(bpl) * h);
  // The value changes with the index, so bytes written to a wrong place show up in the comparison
  // below, which a constant fill would hide.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 2654435761u) >> 13);
  struct Case {
    // The page is 6144 x 1400 = 8,601,600 bytes. Pieces of 64 KiB are no multiple of the 6144-byte
    // line, so they end inside lines, and the last one is shorter than the others. The second case
    // brings the page in a single call, and the third stops after 700 lines.
    size_t piece;
    bool whole;
  } cases[] = {{64 << 10, true}, {size_t(bpl) * h, true}, {1 << 20, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.piece) + (c.whole ? " whole" : " left halfway"));
    ScanImageBuilder b;
    QString e;
    ASSERT_TRUE(b.BeginFrame(Fmt(ScanFrameFormat::Rgb, w, h, bpl, 8), &e)) << e.toStdString();
    const size_t end = c.whole ? data.size() : data.size() / 2;
    for (size_t at = 0; at < end; at += c.piece)
      ASSERT_TRUE(b.Feed(data.data() + at, qsizetype(qMin(c.piece, end - at)), &e)) << e.toStdString();
    // The half-fed builder is destroyed here at the end of the loop body, without EndFrame or
    // TakeImage. The case passes when that neither crashes nor blocks.
    if (!c.whole) continue;
    ASSERT_TRUE(b.EndFrame(&e)) << e.toStdString();
    const QImage img = b.TakeImage();
    // The size must hold before the lines are read, as constScanLine() is only valid inside the
    // image. RGB888 stores red, green and blue in that byte order, so the sent lines can be
    // compared with the image's memory directly.
    ASSERT_EQ(img.size(), QSize(w, h));
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(img.constScanLine(y), data.data() + size_t(y) * bpl, size_t(bpl)), 0) << "line " << y;
  }
}

TEST(ScanImageBuilder, AnUnknownHeightGrowsPastItsFirstGuess) {
  Bytes data(3000);
  // Three bytes make one line, so all pixels of line y hold y modulo 256. That lets a pixel tell
  // which line it came from.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i / 3);
  // Pieces of 1000 bytes end inside a three-byte line, so growing also has to carry torn lines
  // over.
  const QImage img = Build({{Fmt(ScanFrameFormat::Gray, 3, -1, 3, 8), data}}, 1000);
  ASSERT_EQ(img.size(), QSize(3, 1000));
  EXPECT_EQ(img.pixel(2, 999) & 0xff, 999u & 0xff);
  EXPECT_EQ(img.pixel(0, 300) & 0xff, 300u & 0xff);
}

TEST(ScanImageBuilder, RefusesFramesThatCannotMakeAPicture) {
  using F = ScanFrameFormat;
  struct Case {
    const char *what;
    std::vector<Frame> frames;
    // A fragment of the expected message, chosen to tell the reasons apart. Four colour pixels of
    // 8 bits need 12 bytes, so a line of 11 has to be refused with that number named.
    const char *errorPart;
  } cases[] = {
      {"no lines", {{Fmt(F::Gray, 4, 0, 4, 8), {}}}, "пустом"},
      {"no bytes per line", {{Fmt(F::Gray, 4, 4, 0, 8), {}}}, "пустом"},
      {"lines shorter than their pixels", {{Fmt(F::Rgb, 4, 1, 11, 8), Bytes(11)}}, "требуют 12"},
      {"twelve bits per sample", {{Fmt(F::Gray, 1, 1, 2, 12), Bytes(2)}}, "12 бит"},
      {"an unknown kind of frame", {{Fmt(7, 1, 1, 1, 8), Bytes(1)}}, "неизвестного"},
      {"more bytes than announced", {{Fmt(F::Gray, 2, 2, 2, 8), Bytes(5)}}, "больше данных"},
      {"fewer bytes than announced", {{Fmt(F::Gray, 2, 2, 2, 8), Bytes(3)}}, "получено 3 байт из 4"},
      {"a hand scan without one whole line", {{Fmt(F::Gray, 4, -1, 4, 8), Bytes(3)}}, "ни одной строки"},
      {"colour frames of two sizes",
       {{Fmt(F::Red, 2, 1, 2, 8, false), Bytes(2)}, {Fmt(F::Green, 3, 1, 3, 8, false), Bytes(3)}}, "разного размера"},
      {"a colour frame after a red one",
       {{Fmt(F::Red, 2, 1, 2, 8, false), Bytes(2)}, {Fmt(F::Rgb, 2, 1, 6, 8), Bytes(6)}}, "не складывается"},
      {"the same colour twice",
       {{Fmt(F::Red, 2, 1, 2, 8, false), Bytes(2)}, {Fmt(F::Red, 2, 1, 2, 8, false), Bytes(2)}}, "не складывается"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    ScanImageBuilder b;
    bool ok = true;
    for (const Frame &f : c.frames) {
      // The chain stops at the first refusal, so `error` comes from the step that failed. Any of
      // the three steps may be the one that refuses; the table does not say which.
      ok = b.BeginFrame(f.format, &error) && b.Feed(f.data.data(), qsizetype(f.data.size()), &error) &&
           b.EndFrame(&error);
      if (!ok) break;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    // Nothing may be taken after a refusal, even when an earlier pass, such as the red one, was
    // accepted whole.
    EXPECT_TRUE(b.TakeImage().isNull());
  }
}

bool LibraryIsLoaded(const char *name) {
  // RTLD_NOLOAD gives a handle only if the library is already in this process and does not load
  // it, so the question cannot change the answer. A handle found this way still counts as a
  // reference and has to be closed.
  void *h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST(ScanHelperStart, AMissingLibraryOrOneWithoutTheFunctionsIsNoLibraryAndAMissingHelperIsNamed) {
  ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
  ASSERT_TRUE(QFileInfo::exists(QStringLiteral(SANE_STUB_PATH)));
  struct Case {
    const char *what;
    QString program, library;
    // Two failures share NoLibrary and are told apart by the reason. The stub does open, but it
    // exports only sane_init and sane_exit, so the reason has to name a function it lacks.
    ScanHelper::StartResult result;
    const char *why;  // part of the reason
  } cases[] = {
      {"no such library", sanetest::HelperProgram(), QStringLiteral("/nonexistent/libsane.so.1"),
       ScanHelper::StartResult::NoLibrary, "/nonexistent/libsane.so.1"},
      {"a library without SANE's functions", sanetest::HelperProgram(), QStringLiteral(SANE_STUB_PATH),
       ScanHelper::StartResult::NoLibrary, "sane_get_devices"},
      {"no helper program", QStringLiteral("/nonexistent/immensur-scan"), QStringLiteral("libsane.so.1"),
       ScanHelper::StartResult::NoProgram, "/nonexistent/immensur-scan"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Preset to the one value no case expects, so a Start that fails without setting the result is
    // noticed.
    ScanHelper::StartResult result = ScanHelper::StartResult::Started;
    QString why;
    EXPECT_EQ(ScanHelper::Start(c.program, c.library, &result, &why), nullptr);
    EXPECT_EQ(int(result), int(c.result));
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
  }
  EXPECT_FALSE(LibraryIsLoaded(SANE_STUB_PATH)) << "the program loaded a scanner library itself";
}

class TestBackend : public ::testing::Test {
protected:
  // The configuration is written before the helper starts. A fatal failure in here makes
  // GoogleTest skip the test body, so the tests may use the three pointers without checking them
  // first.
  void SetUp() override {
    ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
    sanetest::WriteTestConf();
    Reopen();
  }
  // The library and the device afresh: the backend keeps the settings of its
  // devices until sane_exit.
  void Reopen() {
    // The reverse of the order of creation: the model works on the device, and the device was
    // opened through the helper. A new helper process brings a freshly loaded backend with its
    // default settings.
    model.reset();
    device.reset();
    helper.reset();
    QString why;
    helper = sanetest::StartHelper(&why);
    ASSERT_NE(helper, nullptr) << why.toStdString();
    SANE_Status st;
    device = helper->Open("test:0", &st);
    ASSERT_NE(device, nullptr) << int(st);
    model = std::make_unique<ScanOptionModel>(*device);
  }
  // Resetting an empty pointer does nothing, so a test may call this itself to end the helper
  // early, and GoogleTest's own call afterwards is harmless.
  void TearDown() override {
    model.reset();
    device.reset();
    helper.reset();
  }
  // Options in order, as "name=value"; the values as scanimage takes them.
  void Set(const QStringList &settings) {
    // The order matters: a setting may change which options are active, so mode=Color stands
    // before three-pass=yes in the lists.
    for (const QString &s : settings) {
      // Only the first '=' divides name from value; any later one stays in the value.
      const QString name = s.section(QLatin1Char('='), 0, 0), value = s.section(QLatin1Char('='), 1);
      const ScanOption *o = model->Find(name.toLatin1().constData());
      ASSERT_NE(o, nullptr) << name.toStdString();
      QVariant v = value;
      if (o->kind == ScanOption::Bool) v = value == u"yes";
      QString error;
      // A negative result is a failure; otherwise it holds SANE's info bits. After a reload the
      // old `o` is not used again, since the next setting looks its option up anew.
      const int info = model->SetValue(*o, v, &error);
      ASSERT_GE(info, 0) << error.toStdString();
      if (info & SANE_INFO_RELOAD_OPTIONS) model->Reload();
    }
  }
  static QStringList AsArguments(const QStringList &settings) {
    QStringList args;
    for (const QString &s : settings) args << QStringLiteral("--") + s;
    return args;
  }
  ScanOutcome Scan() {
    ScanRun run(*device);
    return run.Run();
  }
  // Declared in this order so that destruction without TearDown would also run model, device,
  // helper.
  std::unique_ptr<ScanHelper> helper;
  std::unique_ptr<ScanDevice> device;
  std::unique_ptr<ScanOptionModel> model;
};

TEST_F(TestBackend, NoScannerLibraryEverEntersTheProgramAndTheHelperIsGoneAfterItsUse) {
  // A scan first, so that the helper has really loaded the backend by the time this process is
  // searched for it.
  ASSERT_EQ(Scan().kind, ScanOutcome::Done);
  EXPECT_FALSE(LibraryIsLoaded("libsane.so.1"));
  EXPECT_FALSE(LibraryIsLoaded("libsane-test.so.1"));
  // Taken now because the helper object is gone after TearDown.
  const pid_t pid = helper->Pid();
  ASSERT_GT(pid, 0);
  // Signal 0 delivers nothing and only reports whether the process exists. It would succeed for a
  // zombie too, which is why the check after TearDown also proves the reaping.
  EXPECT_EQ(kill(pid, 0), 0);
  TearDown();
  // Reaped, not a zombie: the process is gone from the table.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(TestBackend, ListsTheDevicesOfTheBackend) {
  QList<ScanDeviceInfo> devices;
  ASSERT_TRUE(helper->ListDevices(devices));
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].name, QByteArray("test:0"));
  EXPECT_EQ(devices[1].name, QByteArray("test:1"));
  EXPECT_EQ(devices[0].vendor, QStringLiteral("Noname"));
  EXPECT_EQ(devices[0].model, QStringLiteral("frontend-tester"));
  EXPECT_EQ(devices[0].type, QStringLiteral("virtual device"));
}

TEST_F(TestBackend, ScansAsScanimageSeesThem) {
  const QStringList cases[] = {
      {"mode=Color", "depth=8"},
      {"mode=Gray", "depth=8"},
      {"mode=Gray", "depth=16"},
      {"mode=Color", "depth=16"},
      {"mode=Gray", "depth=1"},
      {"mode=Color", "depth=8", "test-picture=Grid", "resolution=75"},
      {"mode=Gray", "depth=8", "hand-scanner=yes"},
  };
  for (const QStringList &settings : cases) {
    SCOPED_TRACE(settings.join(QLatin1Char(' ')).toStdString());
    // Without this a case would inherit from the one before it: resolution=75 would still hold in
    // the hand scanner case, while scanimage, given only the listed settings, would use the
    // default.
    Reopen();
    Set(settings);
    QString error;
    const QImage expected = sanetest::ScanimagePicture(AsArguments(settings), &error);
    ASSERT_FALSE(expected.isNull()) << error.toStdString();
    const ScanOutcome out = Scan();
    ASSERT_EQ(out.kind, ScanOutcome::Done) << out.message.toStdString();
    EXPECT_EQ(out.image.format(), QImage::Format_RGB888);
    // The sizes are compared first because a failure there prints both; the comparison of the
    // images says only that they differ.
    EXPECT_EQ(out.image.size(), expected.size());
    EXPECT_TRUE(out.image == expected);
  }
}

TEST_F(TestBackend, PaddedLinesKeepOnlyTheirPixels) {
  Set({"mode=Color"});
  const ScanOutcome whole = Scan();
  ASSERT_EQ(whole.kind, ScanOutcome::Done);
  Reopen();
  Set({"mode=Color", "ppl-loss=5"});
  const ScanOutcome padded = Scan();
  ASSERT_EQ(padded.kind, ScanOutcome::Done) << padded.message.toStdString();
  ASSERT_EQ(padded.image.width(), whole.image.width() - 5);
  // With ppl-loss=5 a line carries five pixels fewer, so the result must equal the full scan
  // without its five rightmost columns. Padding taken for pixels would shift or widen the picture.
  EXPECT_TRUE(padded.image == whole.image.copy(0, 0, padded.image.width(), whole.image.height()));
}

TEST_F(TestBackend, ThreePassesMakeTheSamePictureAsOne) {
  // The picture of one pass is taken before the first Reopen and serves as the reference for the
  // three orders.
  Set({"mode=Color"});
  const ScanOutcome one = Scan();
  ASSERT_EQ(one.kind, ScanOutcome::Done);
  for (const char *order : {"RGB", "BGR", "GRB"}) {
    SCOPED_TRACE(order);
    Reopen();
    Set({"mode=Color", "three-pass=yes", QStringLiteral("three-pass-order=") + QLatin1String(order)});
    // Not a value that progress reports: -1 means unknown height and 1000 the end. If the callback
    // never ran, the check below would see -2.
    int lastProgress = -2;
    ScanRun run(*device);
    run.progress = [&](int p) { lastProgress = p; };
    const ScanOutcome three = run.Run();
    ASSERT_EQ(three.kind, ScanOutcome::Done) << three.message.toStdString();
    EXPECT_TRUE(three.image == one.image);
    EXPECT_EQ(lastProgress, 1000);
  }
}

TEST_F(TestBackend, ProgressIsBusyWhileTheHeightIsUnknown) {
  struct Case {
    const char *handScanner;
    bool busy;
  } cases[] = {{"no", false}, {"yes", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handScanner);
    Reopen();
    Set({QStringLiteral("hand-scanner=") + QLatin1String(c.handScanner)});
    QList<int> seen;
    ScanRun run(*device);
    run.progress = [&](int p) { seen.append(p); };
    ASSERT_EQ(run.Run().kind, ScanOutcome::Done);
    ASSERT_FALSE(seen.isEmpty());
    // All or nothing: every report is -1 when the height is unknown, and none is when it is known.
    EXPECT_EQ(seen.count(-1), c.busy ? seen.size() : 0);
    if (!c.busy) {
      EXPECT_EQ(seen.last(), 1000);
    }
  }
}

TEST_F(TestBackend, EveryStatusButGoodAndEofGivesNoPicture) {
  struct Case {
    const char *status;
    ScanOutcome::Kind kind;
    const char *told;  // part of the message, or empty when nothing is told
  } cases[] = {
      {"SANE_STATUS_UNSUPPORTED", ScanOutcome::Failed, "не поддерживает"},
      {"SANE_STATUS_CANCELLED", ScanOutcome::Cancelled, ""},
      {"SANE_STATUS_DEVICE_BUSY", ScanOutcome::Failed, "занят"},
      {"SANE_STATUS_INVAL", ScanOutcome::Failed, "не принял"},
      {"SANE_STATUS_EOF", ScanOutcome::Cancelled, ""},  // no data at all: ended like a cancel
      {"SANE_STATUS_JAMMED", ScanOutcome::Failed, "застряла"},
      {"SANE_STATUS_NO_DOCS", ScanOutcome::Failed, "нет документов"},
      {"SANE_STATUS_COVER_OPEN", ScanOutcome::Failed, "Крышка"},
      {"SANE_STATUS_IO_ERROR", ScanOutcome::Failed, "ввода-вывода"},
      {"SANE_STATUS_NO_MEM", ScanOutcome::Failed, "памяти"},
      {"SANE_STATUS_ACCESS_DENIED", ScanOutcome::Failed, "доступа"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    Reopen();
    // This setting makes the backend's read return the chosen status, so the scan starts normally
    // and fails only when data is asked for.
    Set({QStringLiteral("read-return-value=") + QLatin1String(c.status)});
    const ScanOutcome out = Scan();
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_TRUE(out.image.isNull());
    // Every failure is told in Russian with the status; a cancel is not.
    if (*c.told) {
      EXPECT_TRUE(out.message.contains(QString::fromUtf8(c.told))) << out.message.toStdString();
      EXPECT_TRUE(out.message.contains(QLatin1String(c.status))) << out.message.toStdString();
    } else {
      EXPECT_TRUE(out.message.isEmpty()) << out.message.toStdString();
    }
  }
}

TEST_F(TestBackend, ACancelDuringASlowScanEndsItWithNothing) {
  // About 40 reads of 0.2 s each: far longer than the cancel takes.
  Set({"mode=Color", "read-limit=yes", "read-limit-size=128", "read-delay=yes", "read-delay-duration=200000"});
  ScanRun run(*device);
  // Counted on the worker thread and read on this one, hence atomic.
  std::atomic<int> pieces{0};
  run.progress = [&](int) { ++pieces; };
  ScanOutcome out;
  // Run() blocks until the scan ends, so it gets a thread of its own and Cancel() can come from
  // here.
  std::thread worker([&] { out = run.Run(); });
  // Cancelling only after a first report makes sure that a running scan is stopped, not one that
  // has yet to start.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pieces > 0; }, 20000));
  run.Cancel();
  // `out` is a plain variable written by the worker, so it may be read only after the join.
  worker.join();
  EXPECT_EQ(out.kind, ScanOutcome::Cancelled);
  EXPECT_TRUE(out.image.isNull());
  EXPECT_TRUE(out.message.isEmpty());
  EXPECT_LT(pieces.load(), 30);
}

TEST_F(TestBackend, OptionTitlesAreRussianWhateverTheLocale) {
  // The program may run under any language; the titles still come in Russian.
  // The C locale is set for this thread only: setlocale() is not safe while
  // the backends' threads of the earlier cases may have left gettext's locks.
  const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  ASSERT_NE(c, locale_t(nullptr));
  const locale_t old = uselocale(c);
  // The titles are read again while the C locale is in force; a translation that followed the
  // thread's locale would come out in English.
  model->Reload();
  // The old locale goes back before the new one is freed, since a locale still in use must not be
  // freed.
  uselocale(old);
  freelocale(c);
  const ScanOption *mode = model->Find("mode");
  const ScanOption *resolution = model->Find("resolution");
  ASSERT_TRUE(mode && resolution);
  EXPECT_EQ(mode->title, TranslateSane("Scan mode"));
  // The check above would also pass if TranslateSane returned its argument unchanged; this one
  // rules that out.
  EXPECT_NE(mode->title, QStringLiteral("Scan mode"));
  EXPECT_TRUE(mode->title.contains(QRegularExpression(QStringLiteral("[а-яА-Я]")))) << mode->title.toStdString();
  EXPECT_TRUE(resolution->description.contains(QRegularExpression(QStringLiteral("[а-яА-Я]"))));
  EXPECT_EQ(mode->kind, ScanOption::String);
  EXPECT_EQ(mode->constraint, ScanOption::StringList);
  EXPECT_EQ(mode->strings, (QStringList{QStringLiteral("Gray"), QStringLiteral("Color")}));
  EXPECT_EQ(resolution->kind, ScanOption::Fixed);
  EXPECT_EQ(resolution->UnitText(), QStringLiteral("dpi"));
  EXPECT_EQ(resolution->min, 1.0);
  EXPECT_EQ(resolution->max, 1200.0);
}

}  // namespace
