// The open as a user makes it: the open dialog answered with N files, in the
// main window at 1600 x 1000 (the window and the loading window paint
// meanwhile). Per open: its wall time, the longest gap of the GUI thread's
// event loop (a 1 ms timer that should fire throughout), and the peak
// resident memory while it runs.
//   build/bench/open_window_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "imagelib/ImageLib.h"
#include "shell/MainWind.h"
#include "shell/WindowOrder.h"
#include "bench_images.h"

namespace {

// Resident memory now and at its peak since the last reset, in MiB.
double StatusMiB(const char *key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}
void ResetPeakMemory() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct OpenFigures {
  double ms = 0, maxGapMs = 0, peakMiB = 0;
};

// Opens `files` through the open button, answering the dialog as a user.
OpenFigures OpenThroughTheDialog(const QStringList &files) {
  OpenFigures r;
  QElapsedTimer clock, gap;
  bool started = false;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (started) r.maxGapMs = std::max(r.maxGapMs, gap.nsecsElapsed() / 1e6);
    gap.restart();
  });
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    answer.stop();
    QStringList quoted;
    for (const QString &p : files) quoted << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
    d->setDirectory(QFileInfo(files.first()).absolutePath());
    d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
    ResetPeakMemory();
    started = true;
    clock.start();
    gap.start();
    tick.start();
    QMetaObject::invokeMethod(d, "accept");
  });
  answer.start();
  MainForm->OpenButtonClick();
  r.ms = clock.nsecsElapsed() / 1e6;
  // The stretch since the last tick counts too: the open may end without
  // the event loop running again.
  r.maxGapMs = std::max(r.maxGapMs, gap.nsecsElapsed() / 1e6);
  tick.stop();
  r.peakMiB = StatusMiB("VmHWM:");
  return r;
}

void Report(benchmark::State &state, const QList<OpenFigures> &runs) {
  double gap = 0, peak = 0;
  for (const OpenFigures &f : runs) {
    gap = std::max(gap, f.maxGapMs);
    peak = std::max(peak, f.peakMiB);
  }
  state.counters["max_gap_ms"] = gap;
  state.counters["peak_MiB"] = peak;
  state.counters["threads"] = QThread::idealThreadCount();
}

void BM_OpenPhotos(benchmark::State &state) {
  const QStringList files = BenchJpegSet(int(state.range(0)), 4000, 3000);
  QList<OpenFigures> runs;
  for (auto _ : state) {
    MainForm->CloseAllPicButtonClick();
    QApplication::processEvents();
    runs << OpenThroughTheDialog(files);
    state.SetIterationTime(runs.last().ms / 1000.0);
  }
  Report(state, runs);
}

// A second panorama over the first, then eight at once.
void BM_OpenPanoramas(benchmark::State &state) {
  const int count = int(state.range(0));
  QStringList files;
  for (int i = 0; i < count + 1; ++i) files << BenchPanorama(50000 - 500 * i, 2000, i);
  QList<OpenFigures> runs;
  for (auto _ : state) {
    MainForm->CloseAllPicButtonClick();
    QApplication::processEvents();
    // The picture shown before: the extra panorama, of another size.
    OpenThroughTheDialog({files.last()});
    runs << OpenThroughTheDialog(files.mid(0, count));
    state.SetIterationTime(runs.last().ms / 1000.0);
  }
  Report(state, runs);
}

}  // namespace

BENCHMARK(BM_OpenPhotos)->Arg(40)->Arg(160)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPanoramas)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("IMMENSUR_HOME", QFile::encodeName(home.path()));
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  QApplication app(argc, argv);
  imagelib::InitImageLibrary();
  BenchJpegSet(160, 4000, 3000);  // made before timing
  CreateWindows();
  MainForm->resize(1600, 1000);
  MainForm->show();
  QApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  DestroyWindows();
  return 0;
}
