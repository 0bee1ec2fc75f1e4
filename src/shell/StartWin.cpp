/*
 * Builds a fixed-size splash window from a picture with a 16-pixel progress bar below it, and
 * repaints it synchronously as the progress moves.
 */
#include "shell/StartWin.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>

TStartForm::TStartForm(const QImage &picture, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("StartForm"));
  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setPixmap(QPixmap::fromImage(picture));
  Image->setGeometry(0, 0, picture.width(), picture.height());
  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setRange(0, 100);
  Progress->setTextVisible(false);
  Progress->setGeometry(0, picture.height(), picture.width(), 16);
  setFixedSize(picture.width(), picture.height() + 16);
  // The size is fixed before this, because rect() supplies the window's own centre.
  if (QScreen *s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TStartForm::setProgress(int value) {
  Progress->setValue(value);
  // While the window is hidden, only the value is stored.
  if (isVisible()) repaint();
}
