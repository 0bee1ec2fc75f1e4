// Opening many camera pictures: thumbnails from the decoder's reduced
// decoding against a full decode and scaling, and the whole open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImageReader>
#include <QThreadPool>
#include <cstdio>
#include <jpeglib.h>

#include "imagelib/ImageLib.h"
#include "workspace/Serviceunit.h"
#include "workspace/TileBatch.h"
#include "bench_images.h"

namespace {

const QStringList &Files() {
  static const QStringList files = BenchJpegSet(40, 4000, 3000);
  return files;
}

// The decoder alone at 1/8 scale: the floor for any thumbnail path.
void DecodeEighth(const QString &path) {
  FILE *f = std::fopen(path.toLocal8Bit().constData(), "rb");
  if (!f) return;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  std::vector<unsigned char> row(size_t(cinfo.output_width) * cinfo.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  benchmark::DoNotOptimize(row.data());
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
}

void BM_DecoderEighth(benchmark::State &state) {
  int i = 0;
  for (auto _ : state) DecodeEighth(Files()[i++ % Files().size()]);
}

void BM_ThumbnailReduced(benchmark::State &state) {
  int i = 0;
  for (auto _ : state) {
    QImage tile = LoadThumbnailFromFile(Files()[i++ % Files().size()], 120, 90);
    benchmark::DoNotOptimize(tile.constBits());
  }
}

void BM_ThumbnailFullDecodeAndScale(benchmark::State &state) {
  int i = 0;
  for (auto _ : state) {
    QImage full = QImageReader(Files()[i++ % Files().size()]).read();
    QImage tile = full.scaled(120, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(tile.constBits());
  }
}

void BM_FullDecodeReusedBuffer(benchmark::State &state) {
  QImage work;
  int i = 0;
  for (auto _ : state) {
    imagelib::LoadImageFile(Files()[i++ % Files().size()], work);
    benchmark::DoNotOptimize(work.constBits());
  }
}

void BM_FullDecodeFreshBuffer(benchmark::State &state) {
  int i = 0;
  for (auto _ : state) {
    QImage work;
    imagelib::LoadImageFile(Files()[i++ % Files().size()], work);
    benchmark::DoNotOptimize(work.constBits());
  }
}

// The whole open of 40 files: 40 tiles and one full decode, serially and as
// the program does it (TileBatch: the tiles on a pool of its own, the last
// file's picture decoded beside them and its tile made from it).
void BM_OpenFortySerial(benchmark::State &state) {
  for (auto _ : state) {
    QList<QImage> tiles;
    for (const QString &p : Files()) tiles.append(LoadThumbnailFromFile(p, 120, 90));
    QImage work;
    imagelib::LoadImageFile(Files().last(), work);
    benchmark::DoNotOptimize(work.constBits());
  }
}

void BM_OpenFortyAsTheProgram(benchmark::State &state) {
  for (auto _ : state) {
    TileBatch batch(Files(), kTileW, kTileH, ButtonFaceColour());
    for (int i = 0; i < batch.count(); ++i) benchmark::DoNotOptimize(batch.waitForTile(i).constBits());
    QImage work = batch.takePicture();
    benchmark::DoNotOptimize(work.constBits());
  }
  state.counters["threads"] = TileBatch::Pool()->maxThreadCount();
}

}  // namespace

BENCHMARK(BM_DecoderEighth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailFullDecodeAndScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeReusedBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullDecodeFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFortySerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFortyAsTheProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Files();  // make the set before timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
