#include "WindowOrder.h"

#include "AboutMensurDialog.h"
#include "CalRezData.h"
#include "KalWin.h"
#include "KalkDlg.h"
#include "LoadImWin.h"
#include "MSTDLG.h"
#include "MainWind.h"
#include "MastabDialog.h"
#include "MensurLogWind.h"
#include "MensurRezWind.h"
#include "PRERPINTDLG.h"

void CreateWindows() {
  MainForm = new TMainForm;
  // Owned by the main window, so that they are centred on it and go with it.
  MensurRezForm = new TMensurRezForm(MainForm);
  MastForm = new TMastForm(MainForm);
  MstDialog = new TMstDialog(MainForm);
  KalibWin = new TKalibWin(MainForm);
  KalkMastDialog = new TKalkMastDialog(MainForm);
  AboutMensur = new TAboutMensur(MainForm);
  PrePrint = new TPrePrint(MainForm);
  LoadImageForm = new TLoadImageForm(MainForm);
  // (the capture and camera settings windows take their places here)
  CalibrStatForm = new TCalibrStatForm(MainForm);
  // Beyond the fixed order: the measurement log, which no other window needs.
  MensurLogForm = new TMensurLogForm(MainForm);
  MensurLogForm->SetProgramFolder(MainForm->ProgramFolder);
}

void DestroyWindows() {
  delete MainForm;
  MainForm = nullptr;
  MensurRezForm = nullptr;
  MastForm = nullptr;
  MstDialog = nullptr;
  KalibWin = nullptr;
  KalkMastDialog = nullptr;
  AboutMensur = nullptr;
  PrePrint = nullptr;
  LoadImageForm = nullptr;
  CalibrStatForm = nullptr;
  MensurLogForm = nullptr;
}
