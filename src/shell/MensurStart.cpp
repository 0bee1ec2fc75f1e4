/*
 * Builds the splash window by handing SplashPicture() to the base splash form.
 */
#include "shell/MensurStart.h"

#include "workspace/Artwork.h"

TMensurStartForm *MensurStartForm = nullptr;

TMensurStartForm::TMensurStartForm(QWidget *parent) : TStartForm(SplashPicture(), parent) {
  setObjectName(QStringLiteral("MensurStartForm"));
}
