// The capture window's timed series over the fake device: count and
// interval, numbering, skipped ticks, locks, a failed save, stop and close.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>

#include "acquire/video/CaptureSeries.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"

namespace {

using fakev4l2::Device;

// Drives a real capture window over a fake V4L2 device and checks the timed series through the
// window's own buttons, the files on disk and the list callback. Each test builds its own rig,
// whose constructor returns once a first frame is shown or the wait runs out. A series is then
// started by setting count and interval and clicking the button, and the tests wait in the event
// loop for it to end. The device is declared before the window, so it is destroyed after it.
struct Rig {
  Device dev;
  QString folder = immtest::freshProgramFolder();
  std::unique_ptr<TCupMaster> w;
  QStringList added;

  Rig() {
    dev.AddUsbCamera();
    dev.SetPaced(60);
    QDir().mkpath(folder + QStringLiteral("/Image"));
    w = std::make_unique<TCupMaster>(nullptr, dev.Calls());
    w->ConfigPath = folder + QStringLiteral("/Capture.cfg");
    w->FileTemplate = folder + QStringLiteral("/Image/Кадр.jpg");
    // Stands in for the program's image list and records bare file names in the order they arrive.
    // It writes to this rig's own member, so the rig must stay where it was built.
    w->AddImage = [this](const QString &path, const QImage &picture, const base::PictureScale &) {
      EXPECT_FALSE(picture.isNull());
      added << QFileInfo(path).fileName();
    };
    w->resize(1000, 675);
    w->show();
    // A constructor cannot use the ASSERT macros, which return, so a missing picture is only
    // recorded here and the test body still runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->VideoGrabber1->FramesShown() > 0; }, 10000))
        << w->VideoGrabber1->Message().toStdString();
  }
  // The name list is declared after the window and so is destroyed before it. Closing here, while
  // all members are alive, keeps the callback from writing to a dead list.
  ~Rig() {
    if (w && w->isVisible())
      w->reject();
  }
  // The same button also stops a running series, so call this only when none is running.
  void StartSeries(int count, double seconds) {
    w->SeriesCount->setValue(count);
    w->SeriesInterval->setValue(seconds);
    QTest::mouseClick(w->SeriesButton, Qt::LeftButton);
  }
  // Returns false if the series is still running after ms milliseconds.
  bool WaitEnd(int ms = 10000) {
    return QTest::qWaitFor([&] { return !w->Series->IsRunning(); }, ms);
  }
  QStringList Files() const {
    return QDir(folder + QStringLiteral("/Image")).entryList(QDir::Files, QDir::Name);
  }
};

TEST(CaptureSeries, FramesGoUnderTheFirstFreeNumbersIntoTheListWithTheListsLocked) {
  Rig rig;
  // Numbers 0 and 2 are taken, so four frames must land on 1, 3, 4 and 5 without overwriting
  // anything. The counter is then 6, and the folder holds 2 + 4 = 6 files.
  for (const char *n : {"Кадр0.jpg", "Кадр2.jpg"})
    immtest::writeImageOrFail(rig.folder + "/Image/" + QString::fromUtf8(n), QImage(8, 8, QImage::Format_RGB32));
  rig.StartSeries(4, 0.1);
  ASSERT_TRUE(rig.w->Series->IsRunning());
  EXPECT_EQ(rig.w->SeriesButton->text(), QStringLiteral("Стоп"));
  EXPECT_TRUE(rig.w->SeriesButton->isEnabled());
  for (QWidget *locked : {static_cast<QWidget *>(rig.w->DeviceBox), static_cast<QWidget *>(rig.w->VideoSizeBox),
                          static_cast<QWidget *>(rig.w->CrossBox), static_cast<QWidget *>(rig.w->VideoStandBox),
                          static_cast<QWidget *>(rig.w->CupButton), static_cast<QWidget *>(rig.w->CheckAutoNum)})
    EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
  EXPECT_TRUE(rig.w->SeriesProgress->isVisible());
  EXPECT_TRUE(rig.w->SeriesProgress->text().startsWith(QStringLiteral("Кадр 1 из 4"))) << rig.w->SeriesProgress->text().toStdString();
  ASSERT_TRUE(rig.WaitEnd()) << rig.w->SeriesProgress->text().toStdString();
  EXPECT_EQ(rig.added, (QStringList{"Кадр1.jpg", "Кадр3.jpg", "Кадр4.jpg", "Кадр5.jpg"}));
  EXPECT_EQ(rig.w->CaptureCounter, 6);
  EXPECT_EQ(rig.w->Series->Skipped(), 0);
  EXPECT_EQ(rig.Files().size(), 6);
  EXPECT_TRUE(rig.w->DeviceBox->isEnabled());
  EXPECT_TRUE(rig.w->VideoSizeBox->isEnabled());
  EXPECT_TRUE(rig.w->CupButton->isEnabled());
  EXPECT_EQ(rig.w->SeriesButton->text(), QStringLiteral("Серия"));
  EXPECT_EQ(rig.w->SeriesProgress->text(), QStringLiteral("Серия: сохранено 4 из 4"));
  // A single capture after it goes on from the counter.
  QTest::mouseClick(rig.w->CupButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.added.size() == 5; }, 5000))
      << rig.added.join(' ').toStdString() << " previewing " << rig.w->Video->IsPreviewing();
  EXPECT_EQ(rig.added.last(), QStringLiteral("Кадр6.jpg"));
}

TEST(CaptureSeries, OnlyWithNumberingAndOnlyInItsRangeOfIntervals) {
  Rig rig;
  QTest::mouseClick(rig.w->CheckAutoNum, Qt::LeftButton);
  ASSERT_FALSE(rig.w->CheckAutoNum->isChecked());
  EXPECT_FALSE(rig.w->SeriesButton->isEnabled());
  QTest::mouseClick(rig.w->CheckAutoNum, Qt::LeftButton);
  EXPECT_TRUE(rig.w->SeriesButton->isEnabled());
  EXPECT_DOUBLE_EQ(rig.w->SeriesInterval->minimum(), 0.1);
  EXPECT_DOUBLE_EQ(rig.w->SeriesInterval->maximum(), 86400.0);
  CaptureSeries s;
  // The shortest interval is 0.1 s, so 99 ms falls just below it. A count of zero and one
  // millisecond over the maximum are refused too, and no refusal may leave the series running.
  EXPECT_FALSE(s.Start(3, 99));
  EXPECT_FALSE(s.Start(0, 1000));
  EXPECT_FALSE(s.Start(3, CaptureSeries::kMaxIntervalMs + 1));
  EXPECT_FALSE(s.IsRunning());
  const struct {
    qint64 ms;
    // For example, 3723000 ms is 3600 + 120 + 3 seconds, giving 01:02:03. A full day shows as 24
    // hours and does not wrap to zero.
    const char *text;
  } durations[] = {{0, "00:00:00"}, {5000, "00:00:05"}, {59999, "00:00:59"}, {3723000, "01:02:03"},
                   {CaptureSeries::kMaxIntervalMs, "24:00:00"}};
  for (const auto &d : durations)
    EXPECT_EQ(CaptureSeries::DurationText(d.ms), QString::fromLatin1(d.text)) << d.ms;
}

TEST(CaptureSeries, ATickWhileTheFrameIsStillBeingSavedIsSkippedAndCounted) {
  Rig rig;
  rig.StartSeries(6, 0.1);
  // A slow disk: each save takes longer than two intervals. (The first frame
  // comes through the event loop, after this.)
  auto save = rig.w->Series->Save;
  // The original function is captured by value, so the wrapper can still call it after taking its
  // place.
  rig.w->Series->Save = [save](const QString &path, const QImage &picture, QString *error) {
    QThread::msleep(260);
    return save(path, picture, error);
  };
  bool sawSkip = false;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Latched, because the text is polled and must have shown a skip at least once.
    sawSkip = sawSkip || rig.w->SeriesProgress->text().contains(QStringLiteral("пропущено"));
    return !rig.w->Series->IsRunning();
  }, 10000));
  EXPECT_TRUE(sawSkip);
  const int skipped = rig.w->Series->Skipped();
  // With ticks at 0, 100 ... 500 ms, a save begun at 0 covers 100 and 200, and one begun at 300
  // covers 400 and 500: four skips. The bound of three leaves room for timer jitter.
  EXPECT_GE(skipped, 3);
  // A skipped tick uses up one of the six and is not made up later.
  EXPECT_EQ(rig.w->Series->Done() + skipped, 6);
  EXPECT_EQ(rig.added.size(), rig.w->Series->Done());
  EXPECT_EQ(rig.Files().size(), rig.w->Series->Done());
  EXPECT_TRUE(rig.w->SeriesProgress->text().endsWith(QStringLiteral("пропущено %1").arg(skipped)))
      << rig.w->SeriesProgress->text().toStdString();
}

TEST(CaptureSeries, AFrameThatCannotBeSavedIsToldAndEndsTheSeries) {
  Rig rig;
  // A file where the folder of the template should be.
  {
    QFile f(rig.folder + QStringLiteral("/Image/sub"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  rig.w->FileTemplate = rig.folder + QStringLiteral("/Image/sub/Кадр.jpg");
  QString told;
  {
    // Set up before the start, since the message box is modal and needs an answer to close.
    auto answer = immtest::answerModal<QMessageBox>([&](QMessageBox *box) {
      told = box->text();
      box->accept();
    });
    rig.StartSeries(5, 0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answer; }, 5000));
  }
  EXPECT_TRUE(told.startsWith(QStringLiteral("Серия остановлена"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("sub/Кадр0.jpg"))) << told.toStdString();
  EXPECT_FALSE(rig.w->Series->IsRunning());
  EXPECT_TRUE(rig.added.isEmpty());
  // A failed frame does not use up its number.
  EXPECT_EQ(rig.w->CaptureCounter, 0);
  EXPECT_TRUE(rig.w->DeviceBox->isEnabled());
  // Three intervals, long enough for a leftover tick to show itself.
  QTest::qWait(300);
  EXPECT_TRUE(rig.added.isEmpty());
}

TEST(CaptureSeries, StopAndClosingTheWindowEndItAndNothingIsSavedAfter) {
  Rig rig;
  // Closing comes second because both passes share one window.
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "window closed" : "stop button");
    const int before = int(rig.added.size());
    // 1000 frames at 0.1 s take about 100 s, so the series cannot finish by itself during the
    // test.
    rig.StartSeries(1000, 0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.added.size() >= before + 2; }, 5000));
    if (byClose)
      rig.w->reject();
    else
      QTest::mouseClick(rig.w->SeriesButton, Qt::LeftButton);
    // Checked with no wait: both ways must end the series before they return.
    EXPECT_FALSE(rig.w->Series->IsRunning());
    const QStringList files = rig.Files();
    EXPECT_EQ(files.size(), rig.added.size());
    QTest::qWait(400);
    EXPECT_EQ(rig.Files(), files);
    EXPECT_EQ(rig.added.size(), files.size());
    EXPECT_TRUE(rig.w->DeviceBox->isEnabled());
  }
  EXPECT_FALSE(rig.dev.streaming());
}

}  // namespace
