// Saving a 12-megapixel picture (4000 x 3000) as JPEG, PNG, TIFF and BMP:
// our writers beside `vips copy` and ImageMagick writing the same file with
// the same settings in the same run, and Qt's own writers for reference.
//   JPEG  quality 95, 4:2:0 chroma, standard Huffman tables
//   PNG   zlib level 1, the Sub filter on every row
//   TIFF  LZW with the horizontal predictor, 8-bit RGB
//   BMP   24-bit (vips has no BMP writer: ImageMagick only)
// The peers start as processes and read their source first: vips from its
// own format (mapped, near free), ImageMagick from a PPM. Times are real
// (wall-clock) times; quote the medians of --benchmark_repetitions.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

#include "imagelib/BandedWriter.h"
#include "imagelib/DeepFrame.h"
#include "imagelib/ImageLib.h"
#include "bench_images.h"

namespace {

struct Format {
  const char *ext;
  const char *vipsOptions;  // null: vips cannot write it
  QStringList magickOptions;
  const char *magickPrefix;
};

const Format kFormats[] = {
    {"jpg", "[Q=95,subsample-mode=on]", {"-quality", "95", "-sampling-factor", "2x2,1x1,1x1"}, ""},
    {"png", "[compression=1,filter=sub]",
     {"-define", "png:compression-level=1", "-define", "png:compression-filter=1",
      "-define", "png:compression-strategy=0"},
     "PNG24:"},
    {"tif", "[compression=lzw,predictor=horizontal]",
     {"-compress", "LZW", "-define", "tiff:predictor=2"}, "TIFF:"},
    {"bmp", nullptr, {}, "BMP3:"},
};

QString Dir() {
  static const QString dir = [] {
    const QString d = QDir::tempPath() + QStringLiteral("/immensur-save-bench");
    QDir().mkpath(d);
    return d;
  }();
  return dir;
}

const QImage &Picture() {
  static const QImage img = BenchPhoto(4000, 3000, 7);
  return img;
}

// The sources of the peers, made once per run.
QString Source(const char *ext) {
  const QString ppm = Dir() + QStringLiteral("/source.ppm");
  if (!QFile::exists(ppm)) Picture().convertToFormat(QImage::Format_RGB888).save(ppm, "ppm");
  if (QByteArray(ext) == "ppm") return ppm;
  const QString v = Dir() + QStringLiteral("/source.v");
  if (!QFile::exists(v)) QProcess::execute(QStringLiteral("vips"), {QStringLiteral("copy"), ppm, v});
  return v;
}

QString Out(const Format &f, const char *who) {
  return Dir() + QStringLiteral("/%1.%2").arg(QLatin1String(who), QLatin1String(f.ext));
}

void Report(benchmark::State &state, const QString &file) {
  state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
}

void BM_Ours(benchmark::State &state) {
  const Format &f = kFormats[state.range(0)];
  state.SetLabel(f.ext);
  const QString out = Out(f, "ours");
  for (auto _ : state) {
    QString error;
    if (!imagelib::SaveImageFile(out, Picture(), &error)) state.SkipWithError(error.toStdString().c_str());
  }
  Report(state, out);
}

// What Save As did before: Qt's writers (PNG at zlib's default level).
void BM_QtWriter(benchmark::State &state) {
  const Format &f = kFormats[state.range(0)];
  state.SetLabel(f.ext);
  const QString out = Out(f, "qt");
  for (auto _ : state) {
    QImageWriter w(out);
    if (QByteArray(f.ext) == "jpg") w.setQuality(imagelib::JpegQuality);
    if (QByteArray(f.ext) == "tif") w.setCompression(1);
    if (!w.write(Picture())) state.SkipWithError(w.errorString().toStdString().c_str());
  }
  Report(state, out);
}

void Run(benchmark::State &state, const QString &program, const QStringList &args, const QString &out) {
  for (auto _ : state) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
      state.SkipWithError((program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()))
                              .toStdString()
                              .c_str());
      return;
    }
  }
  Report(state, out);
}

void BM_Vips(benchmark::State &state) {
  const Format &f = kFormats[state.range(0)];
  state.SetLabel(f.ext);
  if (!f.vipsOptions) {
    state.SkipWithError("vips has no writer for this format");
    return;
  }
  const QString out = Out(f, "vips");
  Run(state, QStringLiteral("vips"),
      {QStringLiteral("copy"), Source("v"), out + QLatin1String(f.vipsOptions)}, out);
}

void BM_Magick(benchmark::State &state) {
  const Format &f = kFormats[state.range(0)];
  state.SetLabel(f.ext);
  const QString out = Out(f, "magick");
  QStringList args{Source("ppm")};
  args << f.magickOptions << QLatin1String(f.magickPrefix) + out;
  Run(state, QStringLiteral("convert"), args, out);
}

// A 2048 x 2048 frame of 12-bit grey (a Mono12 camera) saved at 16 bits:
// our PNG (sBIT, zlib level 1, Sub filter) and TIFF (LZW, horizontal
// predictor) beside Qt's own writers of a Format_Grayscale16 picture.
const imagelib::DeepFrame &DeepFrame12() {
  static const imagelib::DeepFrame frame = [] {
    imagelib::DeepFrame f;
    f.bits = 12;
    const QImage photo = BenchPhoto(2048, 2048, 9).convertToFormat(QImage::Format_Grayscale8);
    f.samples = QImage(photo.size(), QImage::Format_Grayscale16);
    for (int y = 0; y < photo.height(); ++y) {
      const uchar *src = photo.constScanLine(y);
      auto *dst = reinterpret_cast<quint16 *>(f.samples.scanLine(y));
      for (int x = 0; x < photo.width(); ++x) dst[x] = quint16((src[x] << 4) | ((x + y) & 15));
    }
    f.picture = photo.convertToFormat(QImage::Format_RGB32);
    return f;
  }();
  return frame;
}

const char *const kDeepFormats[] = {"png", "tif"};

void BM_OursDeep(benchmark::State &state) {
  const char *ext = kDeepFormats[state.range(0)];
  state.SetLabel(ext);
  const QString out = Dir() + QStringLiteral("/deep-ours.") + QLatin1String(ext);
  for (auto _ : state)
    if (!imagelib::SaveFrameFile(out, DeepFrame12())) state.SkipWithError("our writer failed");
  state.counters["KB"] = double(QFileInfo(out).size()) / 1024.0;
}

void BM_QtWriterDeep(benchmark::State &state) {
  const char *ext = kDeepFormats[state.range(0)];
  state.SetLabel(ext);
  const QString out = Dir() + QStringLiteral("/deep-qt.") + QLatin1String(ext);
  // Qt writes the samples as they are: widened first, as ours are in the file.
  QImage wide = DeepFrame12().samples.copy();
  for (int y = 0; y < wide.height(); ++y) {
    auto *row = reinterpret_cast<quint16 *>(wide.scanLine(y));
    for (int x = 0; x < wide.width(); ++x) row[x] = imagelib::WidenedSample(row[x], 12);
  }
  for (auto _ : state) {
    QImageWriter writer(out);
    if (QByteArray(ext) == "tif") writer.setCompression(1);  // LZW
    if (!writer.write(wide)) state.SkipWithError("Qt's writer failed");
  }
  state.counters["KB"] = double(QFileInfo(out).size()) / 1024.0;
}

}  // namespace

BENCHMARK(BM_Ours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vips)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Magick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtWriter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursDeep)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtWriterDeep)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
