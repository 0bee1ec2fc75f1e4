// The scale tags of a picture file, read from its header when a folder of
// pictures is opened (on the GUI thread, once per file), against Qt's own
// header read of the same file.
#include <QGuiApplication>
#include <QImageReader>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "imagelib/FileTags.h"
#include "imagelib/ImageLib.h"
#include "bench_images.h"

namespace {

QString Picture(const char *ext) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.") + ext);
  if (!QFileInfo::exists(path))
    imagelib::SaveImageFile(path, BenchPhoto(4000, 3000, 3), nullptr, 2e6,
                            QStringLiteral("ImMensur scale: value=0.5; unit=-6 (мкм); name=Объектив 10x"));
  return path;
}

void BM_ReadFileTags(benchmark::State &state, const char *ext) {
  const QString path = Picture(ext);
  for (auto _ : state) benchmark::DoNotOptimize(imagelib::ReadFileTags(path));
}

void BM_QtHeaderRead(benchmark::State &state, const char *ext) {
  const QString path = Picture(ext);
  for (auto _ : state) {
    QImageReader reader(path);
    benchmark::DoNotOptimize(reader.size());
  }
}

BENCHMARK_CAPTURE(BM_ReadFileTags, jpeg_12mp, "jpg")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QtHeaderRead, jpeg_12mp, "jpg")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadFileTags, png_12mp, "png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QtHeaderRead, png_12mp, "png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadFileTags, tiff_12mp, "tif")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QtHeaderRead, tiff_12mp, "tif")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
