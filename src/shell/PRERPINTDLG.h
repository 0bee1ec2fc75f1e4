#pragma once
// The print options dialog: whether the image fills the page, whether the
// file name is printed under it, whether it sits in the middle of the page,
// and the printer set-up. It holds the program's current printer; the
// options and the printer's settings last for the run.

#include <QDialog>
#include <memory>

class QCheckBox;
class QPrinter;
class QPushButton;

class TPrePrint : public QDialog {
  Q_OBJECT
public:
  explicit TPrePrint(QWidget *parent = nullptr);
  ~TPrePrint() override;

  QCheckBox *AllW;
  QCheckBox *CheckName;
  QCheckBox *Cent;
  QPushButton *SpeedButton1;
  QPushButton *Button1;
  QPushButton *Button2;

  // The printer the program prints on; the set-up dialog changes it.
  QPrinter *Printer() const { return printer_.get(); }

  void SpeedButton1Click();
  void Button1Click();
  void Button2Click();
  // Escape and the title bar's close button cancel too.
  void reject() override;

protected:
  void showEvent(QShowEvent *e) override;

private:
  std::unique_ptr<QPrinter> printer_;
};

extern TPrePrint *PrePrint;
