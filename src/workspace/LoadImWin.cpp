/*
 * Builds a small fixed-size progress window and centres it over an owner, with a separate route
 * for Wayland, where a window cannot choose its own place.
 */
#include "workspace/LoadImWin.h"

#include "base/WindowSystem.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TLoadImageForm *LoadImageForm = nullptr;

TLoadImageForm::TLoadImageForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("LoadImageForm"));
  setFixedSize(351, 41);
  setAutoFillBackground(true);
  Label1 = new QLabel(tr("Загрузка изображений"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont f = Label1->font();
  f.setPixelSize(16);
  Label1->setFont(f);
  Label1->setGeometry(8, 1, 335, 20);
  ImageProgressBar = new QProgressBar(this);
  ImageProgressBar->setObjectName(QStringLiteral("ImageProgressBar"));
  ImageProgressBar->setRange(0, 100);
  ImageProgressBar->setTextVisible(false);
  ImageProgressBar->setGeometry(8, 23, 335, 14);
  setStyleSheet(QStringLiteral("TLoadImageForm { border: 1px solid palette(shadow); }"));
}

void TLoadImageForm::showCentredOn(QWidget *owner) {
  if (owner && base::OnWayland()) {
    // On Wayland move() would have no effect on a top-level window, so the helper does both the
    // placing and the showing.
    base::ShowCentredPopup(this, owner);
    return;
  }
  if (owner) {
    const QRect g = owner->frameGeometry();
    // Half of 351 x 41 is taken off as 175 and 20. Without an owner the window is shown unmoved.
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
}
