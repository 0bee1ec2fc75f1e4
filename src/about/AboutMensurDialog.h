#pragma once
// TAboutMensur: the about box the program shows. It adds no behaviour to
// TAboutDlg; it has a picture of its own and a slightly lower close button.

#include "about/About.h"

class TAboutMensur : public TAboutDlg {
  Q_OBJECT
 public:
  explicit TAboutMensur(QWidget *AOwner = nullptr);
};

// The single instance, created by the program entry in its place among the
// windows.
extern TAboutMensur *AboutMensur;

// The picture of the program's box: a microscope over a measuring scale,
// 400 x 300.
QPixmap DrawAboutMensurPicture();
