// The rubber band: what one mouse move repaints on a 4000 x 3000 picture in
// a 1920 x 1080 view, at zoom 1 and 4. Only the rectangles the line leaves
// and enters are painted; the picture itself is never redrawn as a whole.
// Time is the wall time of a move, CPU the GUI thread's processor time;
// Qt's raster engine may hand parts of a fill to its thread pool, whose
// processor time is counted apart (pool_cpu_us_per_move).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <ctime>

#include "workspace/ImageControl.h"
#include "bench_images.h"

namespace {

qint64 CpuNanoseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const QImage &Picture() {
  static const QImage img = BenchPhoto(4000, 3000, 3);
  return img;
}

void BM_RubberBandMove(benchmark::State &state) {
  const float zoom = float(state.range(0));
  QScrollArea view;
  view.resize(1920, 1080);
  auto *image = new TImageControl;
  view.setWidget(image);
  image->setPicture(&Picture(), zoom);
  view.horizontalScrollBar()->setValue((image->width() - 1920) / 2);
  view.verticalScrollBar()->setValue((image->height() - 1080) / 2);
  view.show();
  QApplication::processEvents();
  // A segment from the view's centre to a point that circles around it at
  // 300 pixels, one degree per move.
  const QPoint centre = image->mapFrom(&view, QPoint(960, 540));
  QPoint end = centre + QPoint(300, 0);
  image->drawSegment(centre, end, true);
  QApplication::processEvents();
  const qint64 before = image->paintedPixels();
  const qint64 nsBefore = image->paintNanoseconds();
  const qint64 threadBefore = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  const qint64 processBefore = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
  int step = 0;
  for (auto _ : state) {
    image->drawSegment(centre, end, true);  // erase the old line
    ++step;
    end = centre + QPoint(int(300 * std::cos(step * M_PI / 180)), int(300 * std::sin(step * M_PI / 180)));
    image->drawSegment(centre, end, true);  // draw the new one
    QApplication::processEvents();          // paint what changed
  }
  const qint64 threadCpu = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
  const qint64 otherCpu = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore - threadCpu;
  state.counters["zoom"] = zoom;
  state.counters["gui_cpu_us_per_move"] = benchmark::Counter(double(threadCpu) / 1000.0 / double(state.iterations()));
  state.counters["pool_cpu_us_per_move"] = benchmark::Counter(double(otherCpu) / 1000.0 / double(state.iterations()));
  state.counters["px_per_move"] =
      benchmark::Counter(double(image->paintedPixels() - before) / double(state.iterations()));
  state.counters["paint_us_per_move"] =
      benchmark::Counter(double(image->paintNanoseconds() - nsBefore) / 1000.0 / double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_RubberBandMove)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Picture();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
