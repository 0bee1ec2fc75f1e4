// A named pipe (or anything but a regular file) in place of a file the
// program reads or appends: never waited on, refused with a reason. Each
// case runs under a time-out, so that a read that blocks fails the test
// instead of hanging it.
#include <QMessageBox>
#include <QTest>

#include <functional>

#include "acquire/scan/ScanConfig.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/CuptureLogic.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "acquire/video/KorvaneCameraSettings.h"
#include "measure/MensurJournal.h"
#include "measure/MensurLogWind.h"
#include "support/FifoInPlace.h"
#include "ShellFixture.h"

namespace {

constexpr int kTimeoutMs = 3000;

class SettingsFifoTest : public MainWindowTest {};

// Every reader on its own: each returns at once with the reason.
TEST_F(SettingsFifoTest, EachReaderRefusesAFifoWithoutWaiting) {
  QDir().mkpath(home + "Config");
  const struct {
    const char *file;
    std::function<QString(const QString &path)> read;  // the reason given
  } cases[] = {
      {"Журнал.csv", [](const QString &p) {
         MeasureJournal journal(p);
         EXPECT_EQ(journal.LastNumber(), 0);
         MeasureRecord r;
         r.Number = 1;
         r.Tool = mtLine;
         r.Values = {1.0, 0.0};
         QString error;
         EXPECT_FALSE(journal.Append(r, &error));
         return error;
       }},
      {"Capture.cfg", [](const QString &p) {
         bool exists = false;
         QString error;
         const CaptureConfigRecord rec = ReadCaptureConfig(p, &exists, &error);
         EXPECT_TRUE(exists);
         EXPECT_FALSE(rec.DeviceIndex.has_value());
         return error;
       }},
      {"Config/Capture.stp", [](const QString &p) {
         CapSave s;
         s.FilePath = p;
         const CapSave::LoadOutcome out = s.LoadFromFile();
         EXPECT_TRUE(out.existed);
         EXPECT_FALSE(out.readable);
         return out.error;
       }},
      {"Config/Scan.cfg", [](const QString &p) {
         QString error;
         EXPECT_TRUE(ReadScanConfig(p, &error).isEmpty());
         return error;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = home + QString::fromUtf8(c.file);
    immtest::FifoInPlace fifo(path);
    ASSERT_TRUE(fifo.ok());
    QString reason;
    EXPECT_TRUE(fifo.runsWithin(kTimeoutMs, [&] { reason = c.read(path); })) << "blocked on the fifo";
    EXPECT_TRUE(reason.contains(QStringLiteral("именованный канал"))) << reason.toStdString();
  }
}

// The program starts with a fifo for the camera settings or the journal.
TEST_F(SettingsFifoTest, TheProgramStartsWithAFifoForAFileReadAtStart) {
  for (const char *file : {"Config/Capture.stp", "Журнал.csv"}) {
    SCOPED_TRACE(file);
    SetUp();
    QDir().mkpath(home + "Config");
    immtest::FifoInPlace fifo(home + QString::fromUtf8(file));
    ASSERT_TRUE(fifo.ok());
    EXPECT_TRUE(fifo.runsHereWithin(kTimeoutMs, [&] { createWindow(); })) << "start blocked on the fifo";
    ASSERT_NE(MainForm, nullptr);
    EXPECT_TRUE(MainForm->isVisible());
    DestroyWindows();
  }
}

// The capture window's settings and the camera settings: the window opens
// and says which file it could not read.
TEST_F(SettingsFifoTest, TheCaptureWindowsSayWhichFileTheyCouldNotRead) {
  const struct {
    const char *file;
    std::function<void()> open;
  } cases[] = {
      {"Capture.cfg", [] {
         CupMaster->ConfigPath = MainForm->CaptureConfigPath;  // as the capture command hands it over
         CupMaster->show();
       }},
      {"Config/Capture.stp", [] { frmVideoQuality->show(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    QDir().mkpath(home + "Config");
    const QString path = home + QString::fromUtf8(c.file);
    immtest::FifoInPlace fifo(path);
    ASSERT_TRUE(fifo.ok());
    QString told;
    EXPECT_TRUE(fifo.runsHereWithin(kTimeoutMs, [&] {
      createWindow();
      auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
        told = box->text();
        box->accept();
      });
      c.open();
      EXPECT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000));
    }));
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("именованный канал"))) << told.toStdString();
    CupMaster->hide();
    frmVideoQuality->hide();
    DestroyWindows();
  }
}

}  // namespace

namespace {

// A journal chosen to open in the log window may be a fifo too.
TEST_F(SettingsFifoTest, TheLogWindowRefusesToOpenAFifoAsAJournal) {
  createWindow();
  const QString path = home + QStringLiteral("другой журнал.csv");
  immtest::FifoInPlace fifo(path);
  ASSERT_TRUE(fifo.ok());
  bool opened = true;
  QString error;
  EXPECT_TRUE(fifo.runsHereWithin(kTimeoutMs, [&] { opened = MensurLogForm->LoadJournal(path, &error); }));
  EXPECT_FALSE(opened);
  EXPECT_TRUE(error.contains(QStringLiteral("именованный канал"))) << error.toStdString();
}

}  // namespace
