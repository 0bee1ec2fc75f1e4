#pragma once
// TAboutDlg: the about box. It reads the program's version resource from the
// program's own file once, when it is built, and shows the product name with
// the version and the about text of the resource beside a picture.

#include <QDialog>
#include <QPixmap>

class QFrame;
class QLabel;
class QPushButton;

class TAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutDlg(QWidget *AOwner = nullptr);

  QLabel *Image1;
  QFrame *Panel1;
  QLabel *Vers;
  QLabel *Build;
  QLabel *Label1;  // the legal notice
  QPushButton *Button1;

 protected:
  void showEvent(QShowEvent *e) override;
};

// The picture of the base box: a measuring scale, 400 x 300.
QPixmap DrawAboutScalePicture();
