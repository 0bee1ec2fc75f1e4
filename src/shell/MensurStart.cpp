#include "MensurStart.h"

#include "Artwork.h"

TMensurStartForm *MensurStartForm = nullptr;

TMensurStartForm::TMensurStartForm(QWidget *parent) : TStartForm(SplashPicture(), parent) {
  setObjectName(QStringLiteral("MensurStartForm"));
}
