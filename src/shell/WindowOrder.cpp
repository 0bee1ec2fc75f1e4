#include "base/AccessibleNames.h"
#include "shell/WindowOrder.h"

#include "about/AboutMensurDialog.h"
#include "scales/CalRezData.h"
#include "acquire/video/Cupture.h"
#include "scales/KalWin.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "scales/KalkDlg.h"
#include "workspace/LoadImWin.h"
#include "scales/MSTDLG.h"
#include "shell/MainWind.h"
#include "scales/MastabDialog.h"
#include "measure/MensurLogWind.h"
#include "measure/MensurRezWind.h"
#include "shell/PRERPINTDLG.h"
#include "acquire/genicam/GenicamFeatureDialog.h"
#include "acquire/genicam/GenicamSource.h"
#include "acquire/source/CaptureSourceSet.h"
#include "base/WindowSystem.h"

void CreateWindows(const PlatformBundle &platform) {
  MainForm = new TMainForm;
  MainForm->Platform = platform;
  // Owned by the main window, so that they are centred on it and go with it.
  MensurRezForm = new TMensurRezForm(MainForm);
  MastForm = new TMastForm(MainForm);
  MstDialog = new TMstDialog(MainForm);
  KalibWin = new TKalibWin(MainForm);
  KalkMastDialog = new TKalkMastDialog(MainForm);
  AboutMensur = new TAboutMensur(MainForm);
  PrePrint = new TPrePrint(MainForm, platform.MakePrinter ? platform.MakePrinter() : nullptr);
  LoadImageForm = new TLoadImageForm(MainForm);
  CupMaster = new TCupMaster(MainForm, platform.VideoCalls ? *platform.VideoCalls : RealV4l2Calls());
  if (platform.MakeCameraSource)
    if (CaptureSource *cameras = platform.MakeCameraSource(CupMaster))
      CupMaster->Sources->Add(cameras);
  // A GenICam camera's dialog is the one made from its own feature tree.
  CupMaster->ShowCameraDialog = [](CaptureSource *source, QWidget *parent) {
    auto *cameras = qobject_cast<GenicamSource *>(source);
    if (!cameras || !cameras->Camera().IsOpen()) return false;
    GenicamFeatureDialog dialog(cameras->Camera(), cameras->VideoDevices().value(cameras->VideoDevice()), parent);
    dialog.exec();
    return true;
  };
  // Owned by the capture window: usable while that one is shown modally,
  // and gone with it. It hands the stored mirrors to the capture window's
  // device as settings; no device is opened for that.
  frmVideoQuality = new TfrmVideoQuality(CupMaster, &CupMaster->Sources->CameraSettings(),
                                         MainForm->ProgramFolder);
  // The two behave as one window: the settings go away with the minimized
  // capture window and come back with it; the preview, which nobody sees
  // then, stops meanwhile and goes on where it ran.
  base::KeepWithWindow(CupMaster, frmVideoQuality, [resume = false](bool minimized) mutable {
    CaptureSource *video = CupMaster->Sources;
    if (minimized) {
      resume = video->IsPreviewing();
      if (resume) video->StopPreview();
    } else if (resume) {
      resume = false;
      video->StartPreview();
    }
  });
  CalibrStatForm = new TCalibrStatForm(MainForm);
  // Beyond the fixed order: the measurement log, which no other window needs.
  MensurLogForm = new TMensurLogForm(MainForm);
  MensurLogForm->SetProgramFolder(MainForm->ProgramFolder);
  MainForm->ConnectLogWindow();
  base::NameButtonsByTheirHints();
}

namespace {
// Clears the global pointer first, so that nothing reaches the window while
// it is being destroyed.
template <class T>
void Destroy(T *&window) {
  T *w = window;
  window = nullptr;
  delete w;
}
}  // namespace

void DestroyWindows() {
  if (!MainForm) return;
  // 1. Worker threads stop before any window goes (the scanner's device
  //    listing takes its place here).
  if (CupMaster) CupMaster->StopVideo();
  // 2. The windows in the reverse of their creation order.
  Destroy(MensurLogForm);
  Destroy(CalibrStatForm);
  Destroy(frmVideoQuality);
  Destroy(CupMaster);
  Destroy(LoadImageForm);
  Destroy(PrePrint);
  Destroy(AboutMensur);
  Destroy(KalkMastDialog);
  Destroy(KalibWin);
  Destroy(MstDialog);
  Destroy(MastForm);
  Destroy(MensurRezForm);
  // 3. The main window last.
  Destroy(MainForm);
}
