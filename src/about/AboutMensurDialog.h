#pragma once
// TAboutMensur: the about box the program shows: TAboutDlg with a picture of
// its own, a slightly lower close button and, beside it, the choice of the
// interface's language, kept in the settings file for the next start.

#include "about/About.h"

class QComboBox;

class TAboutMensur : public TAboutDlg {
  Q_OBJECT
 public:
  explicit TAboutMensur(QWidget *AOwner = nullptr);

  // "Русский" and "English", each named in its own language; shows the kept
  // choice, which the next start uses.
  QComboBox *LanguageBox;

 private:
  void KeepLanguage(int index);
};

// The single instance, created by the program entry in its place among the
// windows.
extern TAboutMensur *AboutMensur;

// The picture of the program's box: a microscope over a measuring scale,
// 400 x 300.
QPixmap DrawAboutMensurPicture();
