// GenICam frames into pictures: the bilinear Bayer demosaic and the 16-bit
// grey preview, against OpenCV's cvtColor (bilinear Bayer) and convertTo in
// the same run. OpenCV runs on one thread, as our converter does on the
// capture thread. Then the cost of converting into fresh pictures per frame
// beside pictures used again.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <random>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
