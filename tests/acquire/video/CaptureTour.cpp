// Renders the capture window over the fake device in typical states to PNG
// files: the live picture, the mark and crop strips at two preview scales,
// a lost device, and each of the device's dialogs (not run by ctest).
//   xvfb-run -a -s '-screen 0 1600x1000x24' build/tests/acquire/video/capture_tour <folder>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "acquire/video/CaptureSeries.h"
#include "acquire/video/CaptureAids.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/DeviceReplug.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "scales/ScaleOfPicture.h"
#include "base/UiLanguage.h"
#include "support/FakeV4l2Device.h"
#include "acquire/video/VideoDialogs.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"

namespace {

QString out;

void Shot(QWidget *w, const char *name) {
  QTest::qWait(300);
  w->grab().save(out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Grabs the next modal dialog once it is up, then closes it.
void ShotOfNextDialog(const char *name) {
  QTimer::singleShot(600, [name] {
    if (QWidget *d = QApplication::activeModalWidget()) {
      Shot(d, name);
      QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    }
  });
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  // IMM_TOUR_LANG=en: the windows in English, as `--lang en` gives them.
  base::InstallUiLanguage(app, base::UiLanguageFromCode(qEnvironmentVariable("IMM_TOUR_LANG"))
                                   .value_or(base::UiLanguage::Russian));
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  QTemporaryDir home;
  fakev4l2::Device dev;
  dev.AddUsbCamera("HD Webcam C270");
  dev.AddAnalogGrabber("BT878 video (Osprey 210)");
  dev.SetPaced(25);
  TCupMaster w(nullptr, dev.Calls());
  w.ConfigPath = home.filePath(QStringLiteral("Capture.cfg"));
  w.FileTemplate = home.filePath(QStringLiteral("Image/Кадр.jpg"));
  // A folder of its own stands for /dev: the tour touches a file there
  // where udev would make the node.
  w.WatchDevicesIn(home.path());
  w.Replug->SetSettleMs(20);
  ::MastBase scales;
  ScaleEntry objective;
  objective.SetName(QStringLiteral("Объектив 10x"));
  objective.UnitsPerPixel = 0.5f;
  objective.UnitCode = -6;
  objective.BarLength = 50.0f;
  scales.AddEntry(objective);
  w.Catalogue = &scales;
  w.FrameScale = [&scales] { return ActivePictureScale(scales); };
  w.resize(1000, 675);
  w.show();
  Shot(&w, "capture_usb_100");
  // Two frames saved: the window tells the last file and the count.
  QDir().mkpath(home.filePath(QStringLiteral("Image")));
  for (int i = 0; i < 2; ++i) {
    w.CupButtonClick();
    QTest::qWaitFor([&] { return w.FramesSavedThisOpening == i + 1; }, 5000);
  }
  Shot(&w, "capture_after_two_captures");
  {
    // The camera settings of the open camera, each bar with its value.
    TfrmVideoQuality settings(&w, &w.Video->CameraSettings(), home.path());
    settings.show();
    Shot(&settings, "camera_settings_values");
    settings.hide();
  }
  w.CheckBox->setChecked(true);
  w.CheckBoxClick();
  w.CheckCrop->setChecked(true);
  w.CropW->setValue(10);
  Shot(&w, "capture_usb_mark_crop_100");
  for (int kind : {int(okSegment), int(okCrossHair), int(okGrid)}) {
    w.Aids->OverlayBox->setCurrentIndex(kind);
    Shot(&w, kind == okSegment ? "capture_overlay_segment" : kind == okCrossHair ? "capture_overlay_cross" : "capture_overlay_grid");
  }
  w.ComboView->setCurrentIndex(5);
  w.ComboViewChange();
  Shot(&w, "capture_overlay_grid_400");
  w.Aids->OverlayBox->setCurrentIndex(0);
  w.ComboView->setCurrentIndex(2);
  w.ComboViewChange();
  Shot(&w, "capture_usb_mark_crop_25");
  w.DeviceBox->setCurrentIndex(1);
  w.DeviceBoxChange();
  w.ComboView->setCurrentIndex(1);
  w.ComboViewChange();
  Shot(&w, "capture_grabber_50");
  w.DeviceBox->setCurrentIndex(0);
  w.DeviceBoxChange();
  ShotOfNextDialog("dialog_device");
  w.MenuDevSetupClick();
  ShotOfNextDialog("dialog_stream");
  w.MenuStreamSetupClick();
  w.DeviceBox->setCurrentIndex(1);
  w.DeviceBoxChange();
  ShotOfNextDialog("dialog_videomode");
  w.CrossDialogClick();
  dev.Unplug(2);
  QTest::qWait(300);
  Shot(&w, "capture_unplugged");
  dev.Replug(2);
  QFile(home.filePath(QStringLiteral("video2"))).open(QIODevice::WriteOnly);
  QTest::qWait(200);
  Shot(&w, "capture_replugged");
  w.DeviceBox->setCurrentIndex(0);
  w.DeviceBoxChange();
  QDir().mkpath(home.filePath(QStringLiteral("Image")));
  w.SeriesCount->setValue(20);
  w.SeriesInterval->setValue(5);
  w.SeriesButton->click();
  QTest::qWait(5300);
  Shot(&w, "capture_series");
  w.SeriesButton->click();
  TfrmVideoQuality settings(&w, &w.Video->CameraSettings(), home.path());
  settings.show();
  Shot(&settings, "camera_settings");
  w.reject();
  return 0;
}
