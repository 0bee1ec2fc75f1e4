// The GenICam feature dialog on the GUI thread: building it from the
// camera's tree, and the read of every feature shown that follows each
// value written. Over Aravis's in-process fake camera, and over GigE Vision
// against its fake network camera (arv-fake-gv-camera-0.8, aravis-tools) in
// a network of this program's own with only the loopback interface, where
// each read is a round trip. Nothing is sent where that network cannot be
// made: the network cases are skipped.
#include <arv.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamFeatureDialog.h"
#include "support/LoopbackNetwork.h"

namespace {

// Before main: a user namespace can be made only while the process has a
// single thread.
const immtest::LoopbackNetwork kNetwork = immtest::EnterLoopbackOnlyNetwork();
constexpr char kFakeProgram[] = "arv-fake-gv-camera-0.8";

QProcess *networkCamera = nullptr;
QString networkId;

// The camera of the case: 0 the in-process fake, 1 the one over GigE.
QString CameraId(benchmark::State &state, QString *why) {
  if (state.range(0) == 0) return QStringLiteral("Fake_1");
  if (networkId.isEmpty()) *why = QStringLiteral("no fake network camera: ") + QString::fromStdString(kNetwork.why);
  return networkId;
}

void BM_DialogBuild(benchmark::State &state) {
  QString why;
  const QString id = CameraId(state, &why);
  GenicamCamera camera;
  if (id.isEmpty() || !camera.Open(id, &why)) {
    state.SkipWithError(why.toStdString().c_str());
    return;
  }
  for (auto _ : state) {
    GenicamFeatureDialog dialog(camera);
    benchmark::DoNotOptimize(dialog.Editor(QStringLiteral("Width")));
  }
  state.SetLabel(state.range(0) == 0 ? "in-process" : "GigE, loopback");
}

void BM_DialogReadAgain(benchmark::State &state) {
  QString why;
  const QString id = CameraId(state, &why);
  GenicamCamera camera;
  if (id.isEmpty() || !camera.Open(id, &why)) {
    state.SkipWithError(why.toStdString().c_str());
    return;
  }
  GenicamFeatureDialog dialog(camera);
  int features = 0;
  for (QTreeWidgetItemIterator it(dialog.Tree()); *it; ++it)
    if (dialog.Tree()->itemWidget(*it, 1)) ++features;
  state.counters["features"] = features;
  for (auto _ : state) dialog.Reload();
  state.SetLabel(state.range(0) == 0 ? "in-process" : "GigE, loopback");
}

void StartNetworkCamera() {
  std::string why;
  if (!kNetwork.entered || !immtest::OnlyLoopbackUp(&why)) return;
  if (QStandardPaths::findExecutable(QString::fromLatin1(kFakeProgram)).isEmpty()) return;
  networkCamera = new QProcess;
  networkCamera->setStandardOutputFile(QProcess::nullDevice());
  networkCamera->setStandardErrorFile(QProcess::nullDevice());
  networkCamera->start(QString::fromLatin1(kFakeProgram),
                       {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-s"), QStringLiteral("BENCH31")});
  if (!networkCamera->waitForStarted(10000)) return;
  (void)QTest::qWaitFor(
      [] {
        for (const GenicamDeviceInfo &c : genicam::ListCameras())
          if (c.serial == QStringLiteral("BENCH31")) networkId = c.id;
        return !networkId.isEmpty();
      },
      15000);
}

}  // namespace

BENCHMARK(BM_DialogBuild)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DialogReadAgain)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Discovery broadcasts: the network transport only inside the private
  // network, never the USB bus.
  arv_disable_interface("USB3Vision");
  arv_enable_interface("Fake");
  if (kNetwork.entered) arv_enable_interface("GigEVision");
  else arv_disable_interface("GigEVision");
  StartNetworkCamera();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (networkCamera) {
    networkCamera->kill();
    networkCamera->waitForFinished(10000);
    delete networkCamera;
  }
  genicam::WaitForClosing(30000);
  return 0;
}
