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

// The about text of the version resource in the interface's language: each
// line of the program's own resource that has a translation is translated,
// any other line stays as it is.
QString TranslatedAboutText(const QString &text);

// The picture of the base box: a measuring scale, 400 x 300.
QPixmap DrawAboutScalePicture();
