// Video capture against the fake device: frames converted per second and CPU
// time per frame by our converters and by libv4lconvert on the same frames,
// the capture thread delivering as fast as the fake can, the GUI thread's
// paint of a shown frame with the crop strips and the mark, the whole CPU of
// a 1080p MJPEG stream at 30 frames per second, and a capture click to the
// file in the working list.
//   build/bench/capture_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "acquire/video/Cupture.h"
#include "acquire/video/LiveOverlay.h"
#include "support/FakeV4l2Device.h"
#include "acquire/video/FrameConvert.h"
#include "imagelib/ImageLib.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"
#include "bench_images.h"

using fakev4l2::Device;

namespace {

double CpuSeconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Case {
  uint32_t fourcc;
  int w, h;
};
const Case kCases[] = {{V4L2_PIX_FMT_YUYV, 640, 480}, {V4L2_PIX_FMT_MJPEG, 1280, 720}, {V4L2_PIX_FMT_MJPEG, 1920, 1080}};

std::string Label(const Case &c) {
  return std::string(c.fourcc == V4L2_PIX_FMT_YUYV ? "YUYV " : "MJPEG ") + std::to_string(c.w) + "x" +
         std::to_string(c.h);
}

// A camera node with one format at one size, showing a photo-like picture.
int AddCamera(Device &dev, const Case &c) {
  fakev4l2::Node n;
  n.card = "Bench camera";
  n.formats = {{c.fourcc, c.fourcc == V4L2_PIX_FMT_YUYV ? "YUYV 4:2:2" : "Motion-JPEG",
                c.fourcc == V4L2_PIX_FMT_YUYV ? 0u : uint32_t(V4L2_FMT_FLAG_COMPRESSED), {{c.w, c.h, {{1, 30}}}}}};
  const int i = dev.AddNode(n);
  dev.SetPicture(BenchPhoto(c.w, c.h, 7));
  return i;
}

// The very frame the fake device delivers (MJPEG at quality 95, 4:2:2).
std::vector<uint8_t> FrameBytes(const Case &c) {
  Device dev;
  return dev.EncodeFrame(AddCamera(dev, c));
}

v4l2_pix_format Pix(const Case &c) {
  v4l2_pix_format p{};
  p.pixelformat = c.fourcc;
  p.width = uint32_t(c.w);
  p.height = uint32_t(c.h);
  p.bytesperline = c.fourcc == V4L2_PIX_FMT_YUYV ? uint32_t(c.w) * 2 : 0;
  p.sizeimage = uint32_t(c.w * c.h * 2);
  p.colorspace = V4L2_COLORSPACE_SRGB;
  return p;
}

void OurConversion(benchmark::State &state) {
  const Case c = kCases[state.range(0)];
  const std::vector<uint8_t> bytes = FrameBytes(c);
  state.counters["frame_kB"] = double(bytes.size()) / 1024;
  FrameConverter conv(V4l2Calls{}, -1, Pix(c), c.fourcc != V4L2_PIX_FMT_YUYV);
  QImage out;
  for (auto _ : state) {
    if (!conv.Convert(bytes.data(), bytes.size(), out))
      state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out.constBits());
  }
  state.SetLabel(Label(c));
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

int ForwardIoctl(void *priv, int fd, unsigned long request, void *arg) {
  return V4l2Ioctl(*static_cast<const V4l2Calls *>(priv), fd, request, arg);
}

void LibV4lConversion(benchmark::State &state) {
  const Case c = kCases[state.range(0)];
  Device dev;
  AddCamera(dev, c);
  const std::vector<uint8_t> bytes = FrameBytes(c);
  const int fd = dev.Calls().open(dev.Calls().ctx, "/dev/video0", 0);
  const libv4l_dev_ops ops = {nullptr, nullptr, ForwardIoctl, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr};
  v4lconvert_data *data = v4lconvert_create_with_dev_ops(fd, const_cast<V4l2Calls *>(&dev.Calls()), &ops);
  v4l2_format src{};
  src.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  src.fmt.pix = Pix(c);
  v4l2_format dst = src;
  dst.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  dst.fmt.pix.bytesperline = uint32_t(c.w) * 3;
  dst.fmt.pix.sizeimage = uint32_t(c.w * c.h * 3);
  std::vector<uint8_t> out(size_t(c.w) * c.h * 3);
  std::vector<uint8_t> in = bytes;
  for (auto _ : state) {
    if (v4lconvert_convert(data, &src, &dst, in.data(), int(in.size()), out.data(), int(out.size())) < 0)
      state.SkipWithError("libv4lconvert failed");
    benchmark::DoNotOptimize(out.data());
  }
  v4lconvert_destroy(data);
  dev.Calls().close(dev.Calls().ctx, fd);
  state.SetLabel(Label(c));
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The capture thread with the fake delivering as fast as it can: frames per
// second and the capture thread's CPU per frame.
void CaptureThreadFlood(benchmark::State &state) {
  const Case c = kCases[state.range(0)];
  Device dev;
  AddCamera(dev, c);
  dev.SetFlood();
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  g.SetVideoDevice(0);
  double frames = 0, cpu = 0, wall = 0;
  for (auto _ : state) {
    const uint64_t before = g.FrameStats().converted;
    const double cpu0 = g.CaptureThreadCpuSeconds();
    QElapsedTimer t;
    t.start();
    g.StartPreview();
    QThread::msleep(1000);
    g.StopPreview();
    wall += t.nsecsElapsed() * 1e-9;
    cpu += g.CaptureThreadCpuSeconds() - cpu0;
    frames += double(g.FrameStats().converted - before);
    (void)g.LatestFrame();
  }
  state.SetLabel(Label(c));
  state.counters["frames/s"] = frames / wall;
  state.counters["cpu_ms/frame"] = cpu * 1e3 / frames;
}

// GUI-thread time of one shown frame: taking it and painting the preview
// with the crop strips and the mark.
void GuiPaint(benchmark::State &state) {
  const int percent = int(state.range(0));
  const Case c{V4L2_PIX_FMT_MJPEG, 1920, 1080};
  const QImage frame = BenchPhoto(c.w, c.h, 7);
  TVideoView view;
  TShape bar, bar1;
  bar.setGeometry(958, 510, 1, 60);
  bar1.setGeometry(930, 539, 60, 1);
  view.ShapeOverlayList(&bar, true);
  view.ShapeOverlayList(&bar1, true);
  view.SetShapeOverlayEnabled(true);
  view.OnFrameOverlay = [&](QPainter &p, qint64) {
    for (const QRect &r : {QRect(0, 0, 2, 1080), QRect(1918, 0, 2, 1080), QRect(0, 0, 1920, 2), QRect(0, 1078, 1920, 2)})
      p.fillRect(r, QColor(0, 0, 255));
  };
  Device dev;
  AddCamera(dev, c);
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  g.SetVideoDevice(0);
  view.SetGrabber(&g);
  view.SetPreviewZoomSize(percent);
  g.StartPreview();
  dev.WaitForQueuedBuffer();
  dev.DeliverFrame();
  if (!QTest::qWaitFor([&] { return view.FramesShown() > 0; }, 5000))
    state.SkipWithError("no frame");
  view.resize(QSize(c.w, c.h) * percent / 100);
  QImage target(view.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&target);
    view.render(&p);
  }
  g.StopPreview();
  state.SetLabel("1920x1080 at " + std::to_string(percent) + " %");
}

// GUI-thread time of one shown 1080p frame at 100 % with the main window's
// overlay drawn over it, against the same paint without (kind 0) in the same
// run: the segment, the cross-hair and the grid with lines `step` display
// pixels apart (8: the sparsest a user would keep; 2 and 1: the worst).
void LiveOverlayPaint(benchmark::State &state) {
  const int kind = int(state.range(0)), step = int(state.range(1));
  const Case c{V4L2_PIX_FMT_MJPEG, 1920, 1080};
  Device dev;
  AddCamera(dev, c);
  VideoGrabber g(dev.Calls());
  g.RefreshDevices();
  g.SetVideoDevice(0);
  TVideoView view;
  view.SetGrabber(&g);
  ::MastBase catalogue;
  ScaleEntry e;
  e.UnitsPerPixel = 1.0f;
  e.UnitCode = -6;
  e.BarLength = float(step);
  catalogue.AddEntry(e);
  base::PictureScale scale;
  scale.unitsPerPixel = 1.0;
  scale.unitCode = -6;
  const ::MastBase shown = LiveOverlayCatalogue(catalogue, scale, scale, quint8(kind));
  const LiveOverlayPlace place = PlaceLiveOverlay(QSize(c.w, c.h), 100.0f, 100.0f, false, 2);
  const std::function<void(QPainter &, const QRect &)> overlay = [&](QPainter &p, const QRect &exposed) {
    DrawLiveOverlay(p, shown, place, exposed);
  };
  if (kind > 0)
    view.OnDisplayOverlay = overlay;
  view.SetPreviewZoomSize(100);
  g.StartPreview();
  dev.WaitForQueuedBuffer();
  dev.DeliverFrame();
  if (!QTest::qWaitFor([&] { return view.FramesShown() > 0; }, 5000))
    state.SkipWithError("no frame");
  view.resize(c.w, c.h);
  QImage target(view.size(), QImage::Format_RGB32);
  // Besides the loop's own time, each iteration of a case with the overlay
  // also paints the frame once without it, and the medians of the two
  // paints and of their difference, pair by pair, give the overlay's cost
  // with the machine's load shared by both.
  std::vector<double> with, without, added;
  QElapsedTimer clock;
  for (auto _ : state) {
    if (kind > 0) {
      view.OnDisplayOverlay = nullptr;
      clock.start();
      {
        QPainter p(&target);
        view.render(&p);
      }
      without.push_back(clock.nsecsElapsed() * 1e-6);
      view.OnDisplayOverlay = overlay;
    }
    clock.start();
    {
      QPainter p(&target);
      view.render(&p);
    }
    with.push_back(clock.nsecsElapsed() * 1e-6);
    if (kind > 0) added.push_back(with.back() - without.back());
  }
  g.StopPreview();
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["paint_ms"] = median(with);
  if (kind > 0) {
    state.counters["without_ms"] = median(without);
    state.counters["added_ms"] = median(added);
  }
  static const char *names[] = {"none", "segment", "cross-hair", "grid"};
  state.SetLabel(std::string(names[kind]) + (kind > 0 ? ", step " + std::to_string(step) + " px" : std::string()));
}

// The CPU of the capture and GUI threads per shown frame, a 1080p MJPEG
// stream at 30 frames per second shown in the capture window with the strips
// and the mark (the fake's own thread, which stands for the driver, apart).
void Stream1080pAt30(benchmark::State &state) {
  const Case c{V4L2_PIX_FMT_MJPEG, 1920, 1080};
  Device dev;
  AddCamera(dev, c);
  QTemporaryDir dir;
  qputenv("IMMENSUR_HOME", dir.path().toUtf8());
  TCupMaster w(nullptr, dev.Calls());
  w.ConfigPath = dir.filePath("Capture.cfg");
  w.FileTemplate = dir.filePath("Кадр.jpg");
  w.resize(1600, 1000);
  w.show();
  w.CheckBox->setChecked(true);
  w.CheckBoxClick();
  w.CheckCrop->setChecked(true);
  dev.SetPaced(30);
  QTest::qWait(500);
  double capture = 0, gui = 0, shown = 0;
  for (auto _ : state) {
    const qint64 before = w.VideoGrabber1->FramesShown();
    const double c0 = w.Video->CaptureThreadCpuSeconds(), g0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QTest::qWait(2000);
    capture += w.Video->CaptureThreadCpuSeconds() - c0;
    gui += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - g0;
    shown += double(w.VideoGrabber1->FramesShown() - before);
  }
  // Capture click to the file in the working list, ten times.
  std::vector<double> ms;
  QElapsedTimer t;
  bool added = false;
  w.AddImage = [&](const QString &, const QImage &, const base::PictureScale &) { added = true; };
  for (int i = 0; i < 10; ++i) {
    added = false;
    t.start();
    w.CupButtonClick();
    if (!QTest::qWaitFor([&] { return added; }, 5000))
      state.SkipWithError("no capture");
    ms.push_back(t.nsecsElapsed() * 1e-6);
  }
  std::sort(ms.begin(), ms.end());
  w.reject();
  state.counters["shown/s"] = shown / (2.0 * state.iterations());
  state.counters["capture_ms/shown"] = capture * 1e3 / shown;
  state.counters["gui_ms/shown"] = gui * 1e3 / shown;
  state.counters["cpu_ms/shown"] = (capture + gui) * 1e3 / shown;
  state.counters["click_to_list_ms"] = ms[ms.size() / 2];
}

// The save of one 1080p frame (JPEG), the part of a capture after its frame.
void Save1080p(benchmark::State &state) {
  const QImage frame = BenchPhoto(1920, 1080, 7);
  QTemporaryDir dir;
  for (auto _ : state)
    imagelib::SaveImageFile(dir.filePath("f.jpg"), frame);
}

}  // namespace

BENCHMARK(OurConversion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LibV4lConversion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(CaptureThreadFlood)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(GuiPaint)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveOverlayPaint)
    ->Args({0, 8})
    ->Args({okSegment, 8})
    ->Args({okCrossHair, 8})
    ->Args({okGrid, 8})
    ->Args({okCrossHair, 1})
    ->Args({okGrid, 2})
    ->Args({okGrid, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Stream1080pAt30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Save1080p)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
