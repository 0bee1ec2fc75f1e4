// Painting a 1920 x 1080 view of a 4000 x 3000 picture at several zooms, and
// the memory it takes: the displayed copy is painted on demand, so neither
// grows with the zoom.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <sys/resource.h>
#include <unistd.h>

#include "workspace/ImageControl.h"
#include "bench_images.h"

namespace {

double ResidentMiB() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

const QImage &Picture() {
  static const QImage img = BenchPhoto(4000, 3000, 7);
  return img;
}

void BM_PaintView(benchmark::State &state) {
  const float zoom = float(state.range(0)) / 1000.0f;
  TImageControl control;
  control.setPicture(&Picture(), zoom);
  const QSize view(1920, 1080);
  // The view at the centre of the displayed copy (or all of it when smaller).
  QRect area(QPoint(qMax(0, (control.width() - view.width()) / 2), qMax(0, (control.height() - view.height()) / 2)), view);
  area = area.intersected(control.rect());
  QImage target(view, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    control.paintDisplayed(p, area);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["zoom"] = zoom;
  state.counters["displayed_MPix"] = double(control.width()) * control.height() / 1e6;
  state.counters["rss_MiB"] = ResidentMiB();
  state.counters["peak_MiB"] = PeakMiB();
}

}  // namespace

BENCHMARK(BM_PaintView)->Arg(125)->Arg(1000)->Arg(1125)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Picture();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
