// The main window's side of video capture: opening the capture window.
#include "Cupture.h"
#include "MainWind.h"

void TMainForm::VideoButtonClick() {
  CupMaster->MainWindow = this;
  // The saved frame enters the working list without being read back.
  CupMaster->AddImage = [this](const QString &path, const QImage &picture) { AddImageFile(path, picture); };
  CupMaster->ConfigPath = CaptureConfigPath;
  CupMaster->FileTemplate = CaptureTemplate;
  CupMaster->setWindowState(CupMaster->windowState() | Qt::WindowMaximized);
  CupMaster->exec();
  CaptureTemplate = CupMaster->FileTemplate;
}
