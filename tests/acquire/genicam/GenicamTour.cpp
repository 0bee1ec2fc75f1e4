// Renders the capture window with a fake video device and Aravis's
// in-process fake GenICam camera to PNG files: the device list with both,
// the camera selected at one binning step, and the camera settings window
// over it (not run by ctest). Only the Fake transport is enabled.
//   xvfb-run -a -s '-screen 0 1600x1000x24' build/tests/acquire/genicam/genicam_tour <folder>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "acquire/genicam/GenicamSource.h"
#include "acquire/source/CaptureSourceSet.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "acquire/video/VideoView.h"
#include "base/UiLanguage.h"
#include "support/FakeV4l2Device.h"

namespace {

QString out;

void Shot(QWidget *w, const char *name) {
  QTest::qWait(300);
  w->grab().save(out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

void Choose(QComboBox *box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  base::InstallUiLanguage(app, base::UiLanguage::Russian);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  genicam::UseTransports(genicam::Transports::FakeOnly);
  QTemporaryDir home;
  fakev4l2::Device dev;
  dev.AddUsbCamera("HD Webcam C270");
  dev.SetPaced(25);
  TCupMaster w(nullptr, dev.Calls());
  auto *cameras = new GenicamSource(&w);
  w.Sources->Add(cameras);
  w.ConfigPath = home.filePath(QStringLiteral("Capture.cfg"));
  w.FileTemplate = home.filePath(QStringLiteral("Image/Кадр.png"));
  w.resize(1000, 675);
  w.show();
  QTest::qWaitFor([&] { return w.DeviceBox->count() == 2; }, 5000);
  w.DeviceBox->showPopup();
  QTest::qWait(300);
  if (QWidget *popup = w.DeviceBox->view()->window()) {
    QTest::qWait(100);
    popup->grab().save(out + QStringLiteral("/genicam_device_list_popup.png"));
  }
  w.DeviceBox->hidePopup();
  Choose(w.DeviceBox, 1);
  Choose(w.VideoSizeBox, 2);  // 512 x 512, binning 4
  QTest::qWaitFor([&] { return w.VideoGrabber1->Frame().size() == QSize(512, 512); }, 5000);
  Shot(&w, "genicam_capture_512");
  // As the main window opens it: the screen's width.
  w.resize(1600, 900);
  Shot(&w, "genicam_capture_512_wide");
  w.VideoSizeBox->showPopup();
  QTest::qWait(300);
  w.VideoSizeBox->view()->window()->grab().save(out + QStringLiteral("/genicam_size_list_popup.png"));
  w.VideoSizeBox->hidePopup();
  {
    TfrmVideoQuality settings(&w, &w.Sources->CameraSettings(), home.path());
    settings.show();
    Shot(&settings, "genicam_camera_settings");
    settings.hide();
  }
  w.reject();
  return 0;
}
