// Scanning the whole bed of SANE's test backend at 600 dpi (about 4724 x 4724
// colour pixels, 67 MB of RGB): through our path (the helper process, its
// blocks over the socket, into the picture), and through scanimage writing
// PNM to /dev/null, in the same run; each on a quiet machine (/0) and beside
// as many busy loops as there are cores (/1). Then our save of that picture
// as JPEG and as TIFF. The peak memory our scan adds to the program is
// reported against the picture's own size. Run with
//   --benchmark_repetitions=21 --benchmark_enable_random_interleaving=true
// so that ours and scanimage take turns under the same load.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <atomic>
#include <string>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "imagelib/ImageLib.h"
#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanHelper.h"
#include "acquire/scan/ScanRun.h"

extern char **environ;

namespace {

QTemporaryDir &Folder() {
  static QTemporaryDir dir;
  return dir;
}

void MakeConfig() {
  QFile dll(Folder().filePath(QStringLiteral("dll.conf")));
  dll.open(QIODevice::WriteOnly);
  dll.write("test\n");
  QFile conf(Folder().filePath(QStringLiteral("test.conf")));
  conf.open(QIODevice::WriteOnly);
  conf.write("number_of_devices 1\nmode Color\ndepth 8\nresolution 600\ntest-picture \"Color pattern\"\n"
             "tl_x 0.0\ntl_y 0.0\nbr_x 200.0\nbr_y 200.0\n");
  conf.close();
  dll.close();
  // No trailing ':': the system's dll.d (network backends) stays out.
  qputenv("SANE_CONFIG_DIR", QFile::encodeName(Folder().path()));
}

QImage OurScan() {
  ScanHelper::StartResult result;
  auto helper = ScanHelper::Start(QStringLiteral(IMM_SCAN_HELPER_PATH), QStringLiteral("libsane.so.1"), &result, nullptr);
  if (!helper) return {};
  auto device = helper->Open("test:0");
  if (!device) return {};
  ScanRun run(*device);
  return run.Run().image;
}

// Every core busy while it lives (the argument 1 of a benchmark).
class BusyLoops {
public:
  explicit BusyLoops(bool on) {
    if (!on) return;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
      threads_.emplace_back([this] {
        volatile unsigned long n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~BusyLoops() {
    stop_ = true;
    for (std::thread &t : threads_) t.join();
  }

private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

long HighWaterKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void BM_OurScanIntoImage(benchmark::State &state) {
  double growthMb = 0, imageMb = 0;
  BusyLoops load(state.range(0) != 0);
  for (auto _ : state) {
    // The peak is measured from here: the kernel's high-water mark is reset.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = ResidentKb();
    QImage img = OurScan();
    const long peak = HighWaterKb();
    if (img.isNull()) {
      state.SkipWithError("the test backend gave no picture");
      return;
    }
    imageMb = double(img.sizeInBytes()) / (1024 * 1024);
    growthMb = double(peak - before) / 1024;
    state.counters["width"] = img.width();
    state.counters["height"] = img.height();
  }
  state.counters["image_MB"] = imageMb;
  state.counters["peak_growth_MB"] = growthMb;
  state.counters["growth_per_image"] = growthMb / imageMb;
}

// The fixed part of our scan: the helper started, libsane loaded in it, the
// device opened, everything closed and the helper reaped again.
void BM_HelperStartOpenClose(benchmark::State &state) {
  for (auto _ : state) {
    ScanHelper::StartResult result;
    auto helper =
        ScanHelper::Start(QStringLiteral(IMM_SCAN_HELPER_PATH), QStringLiteral("libsane.so.1"), &result, nullptr);
    if (!helper || !helper->Open("test:0")) {
      state.SkipWithError("the helper did not start or open");
      return;
    }
  }
}

void BM_ScanimageToDevNull(benchmark::State &state) {
  BusyLoops load(state.range(0) != 0);
  for (auto _ : state) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char a0[] = "scanimage", a1[] = "-d", a2[] = "test:0", a3[] = "--format=pnm";
    char *argv[] = {a0, a1, a2, a3, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "scanimage", &fa, nullptr, argv, environ) != 0) {
      state.SkipWithError("scanimage not found");
      return;
    }
    // scanimage itself now and then hangs in sane_exit (the test backend's
    // reader thread, cancelled asynchronously, leaves the loader's lock
    // taken): such a run is killed and left out, not waited for.
    int status = 0;
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const bool hung = pidfd >= 0 && poll(&ended, 1, 20000) == 0;
    if (hung) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (pidfd >= 0) close(pidfd);
    posix_spawn_file_actions_destroy(&fa);
    if (hung) {
      state.SkipWithError("scanimage hung in sane_exit; killed");
      return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("scanimage failed");
      return;
    }
  }
}

void Save(benchmark::State &state, const char *name) {
  static const QImage img = OurScan();
  const QString path = Folder().filePath(QString::fromLatin1(name));
  for (auto _ : state) {
    QString error;
    if (!imagelib::SaveImageFile(path, img, &error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
  }
  state.counters["file_MB"] = double(QFile(path).size()) / (1024 * 1024);
}

void BM_SaveJpeg(benchmark::State &state) { Save(state, "scan.jpg"); }
void BM_SaveTiff(benchmark::State &state) { Save(state, "scan.tif"); }

}  // namespace

// The shared machine is noisy: the fastest run is reported beside the median.
double Fastest(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_OurScanIntoImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_HelperStartOpenClose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ScanimageToDevNull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_SaveTiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ComputeStatistics("min", Fastest);

int main(int argc, char **argv) {
  MakeConfig();
  QCoreApplication app(argc, argv);  // the image writers need the application for their plugins, no window
  imagelib::InitImageLibrary();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
