// The capture window's timed series of 1080p frames at 0,2 s intervals into
// the main window's working list, over the fake device: the GUI thread's
// longest gap between two turns of its event loop while frames are saved
// (on the series' own thread) and added to the list (from the picture in
// memory). Beside it, the same frames taken by capture clicks at the same
// pace, which save on the GUI thread.
//   build/bench/series_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>

#include "acquire/video/CaptureSeries.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "bench_images.h"
#include "shell/MainWind.h"
#include "shell/WindowOrder.h"
#include "support/FakePlatform.h"
#include "support/FakeV4l2Device.h"

using fakev4l2::Device;

namespace {

constexpr int kFrames = 15;
constexpr int kIntervalMs = 200;

// The longest time between two timeouts of a 1 ms timer, less the 1 ms.
struct GapMeter {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = -1, longest = 0;
  GapMeter() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.nsecsElapsed();
      if (last >= 0)
        longest = std::max(longest, now - last);
      last = now;
    });
  }
  void Start() {
    clock.start();
    last = -1;
    longest = 0;
    timer.start();
  }
  double LongestMs() const { return std::max<double>(0, longest / 1e6 - 1.0); }
};

struct Setup {
  Device dev;
  QTemporaryDir home;
  FakePlatform platform;
  Setup() {
    fakev4l2::Node n;
    n.card = "Bench camera";
    n.formats = {{V4L2_PIX_FMT_MJPEG, "Motion-JPEG", uint32_t(V4L2_FMT_FLAG_COMPRESSED), {{1920, 1080, {{1, 30}}}}}};
    dev.AddNode(n);
    dev.SetPicture(BenchPhoto(1920, 1080, 7));
    dev.SetPaced(30);
    qputenv("IMMENSUR_HOME", home.path().toUtf8());
    PlatformBundle b = platform.Bundle();
    b.VideoCalls = &dev.Calls();
    CreateWindows(b);
    MainForm->resize(1200, 800);
    MainForm->show();
    CupMaster->MainWindow = MainForm;
    CupMaster->AddImage = [](const QString &path, const QImage &picture, const base::PictureScale &) {
      MainForm->AddImageFile(path, picture);
    };
    CupMaster->ConfigPath = MainForm->CaptureConfigPath;
    CupMaster->FileTemplate = MainForm->CaptureTemplate;
    QDir().mkpath(QFileInfo(CupMaster->FileTemplate).path());
    CupMaster->resize(1000, 675);
    CupMaster->show();
    QTest::qWaitFor([] { return CupMaster->VideoGrabber1->FramesShown() > 0; }, 5000);
  }
  ~Setup() {
    CupMaster->reject();
    DestroyWindows();
  }
};

void SeriesIntoTheList(benchmark::State &state) {
  Setup s;
  double worst = 0, sum = 0;
  int runs = 0;
  for (auto _ : state) {
    const int before = int(MainForm->ImagePaths.size());
    GapMeter gap;
    gap.Start();
    CupMaster->SeriesCount->setValue(kFrames);
    CupMaster->SeriesInterval->setValue(kIntervalMs / 1000.0);
    CupMaster->SeriesButton->click();
    QTest::qWaitFor([] { return !CupMaster->Series->IsRunning(); }, 60000);
    gap.timer.stop();
    if (MainForm->ImagePaths.size() != before + kFrames)
      state.SkipWithError("not every frame reached the list");
    state.SetIterationTime(gap.clock.elapsed() / 1000.0);
    worst = std::max(worst, gap.LongestMs());
    sum += gap.LongestMs();
    ++runs;
    state.counters["skipped"] = CupMaster->Series->Skipped();
  }
  state.counters["longest_gap_ms"] = sum / std::max(1, runs);
  state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(SeriesIntoTheList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The same pace by capture clicks: each save runs on the GUI thread.
void ClicksIntoTheList(benchmark::State &state) {
  Setup s;
  double worst = 0, sum = 0;
  int runs = 0;
  for (auto _ : state) {
    const int before = int(MainForm->ImagePaths.size());
    GapMeter gap;
    gap.Start();
    QTimer click;
    int clicks = 0;
    QObject::connect(&click, &QTimer::timeout, [&] {
      if (++clicks <= kFrames)
        CupMaster->CupButton->click();
    });
    click.start(kIntervalMs);
    CupMaster->CupButton->click();
    ++clicks;
    QTest::qWaitFor([&] { return MainForm->ImagePaths.size() >= before + kFrames; }, 60000);
    click.stop();
    gap.timer.stop();
    state.SetIterationTime(gap.clock.elapsed() / 1000.0);
    worst = std::max(worst, gap.LongestMs());
    sum += gap.LongestMs();
    ++runs;
  }
  state.counters["longest_gap_ms"] = sum / std::max(1, runs);
  state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(ClicksIntoTheList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
