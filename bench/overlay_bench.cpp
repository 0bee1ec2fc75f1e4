// Paint time of a 1920 x 1080 view of the displayed image (4000 x 3000 image
// pixels at zoom 1 and 4) with and without each overlay kind, and the
// overlay drawn line by line for comparison.
//   build/bench/overlay_bench --benchmark_repetitions=10
//     --benchmark_report_aggregates_only=true

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

#include "scales/Mastmetods.h"

namespace {

const QSize kImageSize(4000, 3000);
const QSize kViewSize(1920, 1080);

const QImage &SourceImage() {
  static const QImage img = [] {
    QImage im(kImageSize, QImage::Format_RGB32);
    for (int y = 0; y < im.height(); ++y) {
      auto *line = reinterpret_cast<QRgb *>(im.scanLine(y));
      for (int x = 0; x < im.width(); ++x)
        line[x] = qRgb((x * 255) / im.width(), (y * 255) / im.height(), ((x ^ y) & 0x3f) + 96);
    }
    return im;
  }();
  return img;
}

// kind 0 draws no overlay. `step` is the bar in image pixels, the distance of
// the lines. At a display step of 1 or 2 the 2-pixel bands touch and are
// filled as one; 3 is the worst case, every line a fill of its own.
MastBase Catalogue(int kind, int step) {
  MastBase base;
  base.SetDefaults();
  ScaleEntry e;
  e.SetName(QStringLiteral("Объектив"));
  e.UnitsPerPixel = 1.0f;
  e.UnitCode = -6;
  e.BarLength = float(step);
  base.AddEntry(e);
  base.Overlay = quint8(kind == 0 ? okSegment : kind);
  base.OverlayVisible = kind == 0 ? 0 : 1;
  return base;
}

// The view shows the middle of the display, so both axes cross it; for the
// segment, the lower left corner where the segment lies.
QRect ViewOf(float zoom, int kind) {
  const QSize display(int(kImageSize.width() * zoom), int(kImageSize.height() * zoom));
  if (kind == okSegment) return QRect(QPoint(0, display.height() - kViewSize.height()), kViewSize);
  return QRect(QPoint(display.width() / 2 - kViewSize.width() / 2, display.height() / 2 - kViewSize.height() / 2),
               kViewSize);
}

// What the image widget does for one exposed view: the image at zoom, then
// the overlay, both in display coordinates.
void PaintView(benchmark::State &state, int kind, float zoom, int step, bool byLines) {
  const MastBase base = Catalogue(kind, step);
  state.counters["display_step"] = base.OverlayStep(zoom);
  const QSize display(int(kImageSize.width() * zoom), int(kImageSize.height() * zoom));
  const QRect view = ViewOf(zoom, kind);
  QImage target(kViewSize, QImage::Format_ARGB32_Premultiplied);
  const QImage &source = SourceImage();
  for (auto _ : state) {
    QPainter p(&target);
    p.translate(-view.topLeft());
    p.setClipRect(view);
    const QRectF from(view.x() / zoom, view.y() / zoom, view.width() / zoom, view.height() / zoom);
    p.drawImage(QRectF(view), source, from);
    if (base.OverlayVisible) {
      if (byLines)
        base.DrawOverlayByLines(p, display, zoom);
      else
        base.DrawOverlay(p, display, zoom, view);
    }
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

// The overlay drawn line by line on the whole displayed copy at zoom 1.
void WholeByLines(benchmark::State &state, int kind, int step) {
  const MastBase base = Catalogue(kind, step);
  QImage target = SourceImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    base.DrawOverlayByLines(p, target.size(), 1.0f);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

const char *KindName(int kind) {
  switch (kind) {
    case 0: return "none";
    case okSegment: return "segment";
    case okCrossHair: return "crosshair";
    default: return "grid";
  }
}

void Register() {
  for (float zoom : {1.0f, 4.0f}) {
    const std::string z = zoom == 1.0f ? "zoom1" : "zoom4";
    for (int kind = 0; kind <= 3; ++kind)
      for (int step : {1, 3, 100}) {
        if ((kind == 0 || kind == okSegment) && step != 100) continue;
        const std::string name = std::string("View/") + KindName(kind) + "/" + z +
                                 (kind >= okCrossHair ? "/step" + std::to_string(step) : "");
        benchmark::RegisterBenchmark(name.c_str(), PaintView, kind, zoom, step, false)
            ->Unit(benchmark::kMillisecond);
      }
    for (int kind : {int(okCrossHair), int(okGrid)})
      for (int step : {1, 3, 100}) {
        const std::string name = std::string("ViewByLines/") + KindName(kind) + "/" + z + "/step" + std::to_string(step);
        benchmark::RegisterBenchmark(name.c_str(), PaintView, kind, zoom, step, true)
            ->Unit(benchmark::kMillisecond);
      }
  }
  for (int kind : {int(okCrossHair), int(okGrid)})
    for (int step : {1, 3, 100}) {
      const std::string name = std::string("WholeByLines/") + KindName(kind) + "/zoom1/step" + std::to_string(step);
      benchmark::RegisterBenchmark(name.c_str(), WholeByLines, kind, step)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the segment's text
  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
