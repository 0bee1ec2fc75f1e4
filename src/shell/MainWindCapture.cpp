// The main window's side of video capture: opening the capture window.
#include <QScreen>

#include "acquire/video/Cupture.h"
#include "imagelib/BandedWriter.h"
#include "scales/ScaleOfPicture.h"
#include "shell/MainWind.h"

void TMainForm::PrepareCapture() {
  CupMaster->MainWindow = this;
  // The saved frame enters the working list without being read back.
  CupMaster->AddImage = [this](const QString &path, const QImage &picture, const base::PictureScale &scale) {
    Images.AddImage(path, picture, scale);
  };
  CupMaster->FrameScale = [this] { return ActivePictureScale(MastBase); };
  CupMaster->ScaleNote = [](const base::PictureScale &s) { return ScaleNoteText(s); };
  CupMaster->ScaleDotsPerMetre = [](const base::PictureScale &s) { return DotsPerMetreOf(s); };
  CupMaster->ScaleNames = [this] { return MastBase.NameList(); };
  CupMaster->ScaleNamed = [this](const QString &name) {
    for (int i = 0; i < MastBase.Count; ++i)
      if (MastBase.GetEntry(i).NameText() == name) return PictureScaleOf(MastBase.GetEntry(i));
    return base::PictureScale();
  };
  CupMaster->SettingsFolder = ProgramFolder;
  CupMaster->Catalogue = &MastBase;
  CupMaster->ConfigPath = CaptureConfigPath;
  CupMaster->FileTemplate = CaptureTemplate;
}

void TMainForm::VideoButtonClick() {
  PrepareCapture();
  // Without a window manager a maximised window keeps its size: give it the
  // screen in any case, as the main window does.
  if (QScreen *screen = this->screen())
    CupMaster->setGeometry(screen->availableGeometry());
  CupMaster->setWindowState(CupMaster->windowState() | Qt::WindowMaximized);
  CupMaster->exec();
  CaptureTemplate = CupMaster->FileTemplate;
}
