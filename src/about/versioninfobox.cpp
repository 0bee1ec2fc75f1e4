/*
 * Runs a modal message box over the component's about text, passed through TranslatedAboutText
 * first; the call returns once the box is closed.
 */
#include "about/versioninfobox.h"

#include "about/About.h"
#include "about/versioninfocomponent.h"

#include <QCoreApplication>
#include <QMessageBox>

void ShowAboutBox(const TVersionInfo &Info, QWidget *Parent) {
  QMessageBox box(QMessageBox::Information, QCoreApplication::translate("VersionInfoBox", "Информация"),
                  TranslatedAboutText(Info.GetAboutBoxString()),
                  QMessageBox::Ok, Parent);
  box.exec();
}
