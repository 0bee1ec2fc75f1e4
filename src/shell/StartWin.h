#pragma once
// The splash window: a borderless window centred on the screen with a
// picture and a progress bar along its bottom.

#include <QDialog>
#include <QImage>

class QLabel;
class QProgressBar;

class TStartForm : public QWidget {
  Q_OBJECT
public:
  explicit TStartForm(const QImage &picture, QWidget *parent = nullptr);
  QLabel *Image;
  QProgressBar *Progress;
  // Sets the progress and paints at once, since the event loop is not
  // running yet while the windows are created.
  void setProgress(int value);
};
