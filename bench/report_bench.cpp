// The report of 50 pictures of 12 megapixels (camera JPEGs, 4000 x 3000),
// each with a few annotations and a table of measurements, written as PDF.
//   build/bench/report_bench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QLocale>

#include "bench_images.h"
#include "measure/MensurReport.h"

namespace {

// Record numbers run on across pictures instead of restarting, so 50 paths give records 1 to 400.
// Each annotation takes the number and tool of its record.
QList<ReportPicture> Sections(const QStringList &paths) {
  QList<ReportPicture> out;
  int number = 0;
  for (const QString &path : paths) {
    ReportPicture pic;
    pic.Path = path;
    pic.FileName = QFileInfo(path).fileName();
    pic.ScaleName = QStringLiteral("Объектив 10");
    pic.UnitsPerPixel = 0.35;
    pic.Unit = QStringLiteral("мкм");
    pic.Date = QDateTime::currentDateTime();
    for (int k = 0; k < 8; ++k) {
      MeasureRecord r;
      r.Number = ++number;
      r.When = pic.Date;
      r.FileName = pic.FileName;
      r.Unit = pic.Unit;
      r.Tool = k % 2 ? mtCircle : mtLine;
      // The length of the list depends on the tool: two values for a line, six for a circle.
      r.Values = r.Tool == mtLine ? QList<double>{120.5 + k, 33.0}
                                  : QList<double>{50.25, 100.5, 7931.6, 315.7, 150.7, 150.2};
      pic.Records << r;
      Annotation a;
      a.Number = r.Number;
      a.Tool = r.Tool;
      // Even k gives lines and odd k circles, placed inside 4000 x 3000: the last line (k = 6)
      // runs from y 2000 to 1900, the last circle (k = 7) sits at x 3500.
      if (r.Tool == mtLine)
        a.Shapes = {AnnotationShape{AnnotationShape::Segment, {QPointF(400, 300 * k + 200), QPointF(3600, 300 * k + 100)}, 0}};
      else
        a.Shapes = {AnnotationShape{AnnotationShape::Circle, {QPointF(500 * k, 1500)}, 140}};
      a.LabelAt = a.Shapes.first().points.first();
      a.Label = QStringLiteral("%1: 120,50 мкм").arg(r.Number);
      pic.Annotations << a;
    }
    out << pic;
  }
  return out;
}

void BM_Report50Pictures12MP(benchmark::State &state) {
  // Built before the loop, so making the JPEG set is not timed.
  const QList<ReportPicture> sections = Sections(BenchJpegSet(50, 4000, 3000));
  qint64 bytes = 0;
  for (auto _ : state) {
    const QByteArray pdf = ReportPdf(sections);
    // SkipWithError does not leave the loop body, so the size is still stored, as 0.
    if (pdf.isEmpty()) state.SkipWithError("no PDF");
    bytes = pdf.size();
  }
  state.counters["pdf_MB"] = double(bytes) / 1e6;
}
// One report per repetition; any spread has to come from --benchmark_repetitions.
BENCHMARK(BM_Report50Pictures12MP)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  // A default-constructed QLocale takes the default current at that moment, so this precedes the
  // runs.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
