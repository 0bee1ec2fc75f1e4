// GenICam frames into pictures: the bilinear Bayer demosaic and the 16-bit
// grey preview, against OpenCV's cvtColor (bilinear Bayer) and convertTo in
// the same run. OpenCV runs on one thread, as our converter does on the
// capture thread. Then the cost of converting into fresh pictures per frame
// beside pictures used again, and a whole stream from Aravis's in-process
// fake camera, taken, converted and drawn as a preview, with the process's
// CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <random>
#include <vector>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamPixels.h"

namespace {

constexpr int kSide = 2048;

std::vector<uint8_t> Noise(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  std::mt19937 rng(31);
  for (auto &b : v) b = uint8_t(rng());
  return v;
}

void BM_OursBayerRG8ToRgb32(benchmark::State &state) {
  const auto raw = Noise(size_t(kSide) * kSide);
  QImage out(kSide, kSide, QImage::Format_RGB32);
  for (auto _ : state) {
    GenicamToRgb32(raw.data(), raw.size(), kSide, kSide, GenicamPixelFormat::BayerRG8, out);
    benchmark::DoNotOptimize(out.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OursBayerRG8ToRgb32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvBayerToBgra(benchmark::State &state) {
  cv::setNumThreads(1);
  const auto raw = Noise(size_t(kSide) * kSide);
  const cv::Mat src(kSide, kSide, CV_8UC1, const_cast<uint8_t *>(raw.data()));
  cv::Mat dst(kSide, kSide, CV_8UC4);
  for (auto _ : state) {
    cv::cvtColor(src, dst, cv::COLOR_BayerBG2BGRA);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenCvBayerToBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OursMono16ToPreview(benchmark::State &state) {
  const auto raw = Noise(size_t(kSide) * kSide * 2);
  QImage out(kSide, kSide, QImage::Format_RGB32);
  for (auto _ : state) {
    GenicamToRgb32(raw.data(), raw.size(), kSide, kSide, GenicamPixelFormat::Mono16, out);
    benchmark::DoNotOptimize(out.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OursMono16ToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvMono16ToPreview(benchmark::State &state) {
  cv::setNumThreads(1);
  const auto raw = Noise(size_t(kSide) * kSide * 2);
  const cv::Mat src(kSide, kSide, CV_16UC1, const_cast<uint8_t *>(raw.data()));
  cv::Mat grey(kSide, kSide, CV_8UC1), dst(kSide, kSide, CV_8UC4);
  for (auto _ : state) {
    src.convertTo(grey, CV_8U, 1.0 / 256.0);
    cv::cvtColor(grey, dst, cv::COLOR_GRAY2BGRA);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenCvMono16ToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The capture thread's conversion of one Mono16 frame (the 8-bit preview and
// the 16-bit samples) into pictures used again, as the camera's pool gives
// them, against fresh pictures per frame, as when a reader keeps every one.
void Mono16Frame(benchmark::State &state, bool reuse) {
  const auto raw = Noise(size_t(kSide) * kSide * 2);
  QImage picture, samples;
  for (auto _ : state) {
    QImage heldPicture, heldSamples;
    if (!reuse) heldPicture = picture, heldSamples = samples;  // shared: the converter allocates anew
    GenicamToRgb32(raw.data(), raw.size(), kSide, kSide, GenicamPixelFormat::Mono16, picture);
    GenicamToGray16(raw.data(), raw.size(), kSide, kSide, GenicamPixelFormat::Mono16, samples);
    benchmark::DoNotOptimize(picture.constBits());
    benchmark::DoNotOptimize(samples.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_Mono16FrameIntoReusedPictures(benchmark::State &state) { Mono16Frame(state, true); }
void BM_Mono16FrameIntoFreshPictures(benchmark::State &state) { Mono16Frame(state, false); }
BENCHMARK(BM_Mono16FrameIntoReusedPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mono16FrameIntoFreshPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// CPU seconds of this process's threads whose name begins with `prefix`
// (Aravis's fake camera names the thread that makes its frames).
double ThreadsCpuSeconds(const QString &prefix) {
  double sum = 0;
  const double tick = double(sysconf(_SC_CLK_TCK));
  for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid)), stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
    if (!QString::fromUtf8(comm.readAll()).startsWith(prefix)) continue;
    // utime and stime: fields 14 and 15, counted after the name's closing bracket.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() > 12) sum += (f[11].toDouble() + f[12].toDouble()) / tick;
  }
  return sum;
}

// A 2048 x 2048 Mono8 stream at 25 frames per second from the fake camera:
// each frame converted on the camera's thread and, as the preview does on
// the GUI thread, drawn at half size without smoothing. The CPU of the whole
// process per second of wall time (1.0 = one core), and apart the share of
// the fake camera's own thread, which makes each frame's pixels as a real
// camera's sensor would.
void BM_FakeMono8StreamAt25(benchmark::State &state) {
  genicam::UseTransports(genicam::Transports::FakeOnly);
  GenicamCamera camera;
  if (!camera.Open(QStringLiteral("Fake_1")) || !camera.SetSize({kSide, kSide, 1}) ||
      !camera.SetPixelFormat(uint32_t(GenicamPixelFormat::Mono8)) || !camera.SetFrameRate(25.0)) {
    state.SkipWithError("the fake camera refused the set-up");
    return;
  }
  QImage preview(kSide / 2, kSide / 2, QImage::Format_RGB32);
  quint64 shown = 0;
  QObject::connect(&camera, &GenicamCamera::FrameReady, [&](quint64) {
    const QImage frame = camera.LatestFrame();
    QPainter p(&preview);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(preview.rect(), frame);
    ++shown;
  });
  if (!camera.Start()) {
    state.SkipWithError("no stream");
    return;
  }
  double cpu = 0, fake = 0, wall = 0;
  quint64 frames = 0;
  for (auto _ : state) {
    const quint64 before = shown;
    const double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), f0 = ThreadsCpuSeconds(QStringLiteral("arv")),
                 w0 = Seconds(CLOCK_MONOTONIC);
    QTimer::singleShot(4000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    cpu += Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    fake += ThreadsCpuSeconds(QStringLiteral("arv")) - f0;
    wall += Seconds(CLOCK_MONOTONIC) - w0;
    frames += shown - before;
  }
  camera.Stop();
  state.counters["shown/s"] = double(frames) / wall;
  state.counters["cores"] = cpu / wall;
  state.counters["fake_camera_cores"] = fake / wall;
  state.counters["cores_without_fake"] = (cpu - fake) / wall;
}
BENCHMARK(BM_FakeMono8StreamAt25)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
