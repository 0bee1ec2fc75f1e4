#pragma once
// The loading window shown while several files are opened: a borderless
// window on top of the main window with a label and a progress bar.

#include <QWidget>

class QLabel;
class QProgressBar;

class TLoadImageForm : public QWidget {
  Q_OBJECT
public:
  explicit TLoadImageForm(QWidget *parent = nullptr);
  QLabel *Label1;
  QProgressBar *ImageProgressBar;
  // Shows the window centred on `owner`.
  void showCentredOn(QWidget *owner);
};

extern TLoadImageForm *LoadImageForm;
