#include "about/versioninfobox.h"

#include "about/versioninfocomponent.h"

#include <QMessageBox>

void ShowAboutBox(const TVersionInfo &Info, QWidget *Parent) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Информация"), Info.GetAboutBoxString(),
                  QMessageBox::Ok, Parent);
  box.exec();
}
