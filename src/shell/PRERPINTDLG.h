#pragma once
// The print options dialog: whether the image fills the page, whether the
// file name is printed under it, whether it sits in the middle of the page,
// and the printer set-up. It holds the program's current printer; the
// options and the printer's settings last for the run.

#include <QDialog>
#include <QSize>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;

class TPrePrint : public QDialog {
  Q_OBJECT
public:
  // `printer` is the program's printer (the machine's default when none is
  // given).
  explicit TPrePrint(QWidget *parent = nullptr, std::unique_ptr<QPrinter> printer = nullptr);
  ~TPrePrint() override;

  QCheckBox *AllW;
  QCheckBox *CheckName;
  QCheckBox *Cent;
  QPushButton *SpeedButton1;
  QPushButton *Button1;
  QPushButton *Button2;
  // «Просмотр»: the page as «Печать» would print it.
  QPushButton *PreviewButton;
  // Under the options, while the picture does not fit on the page.
  QLabel *FitNote;

  // Set by the caller before showing: the size of what is printed and the
  // painting of the page (on a painter begun on the printer or its
  // preview). An empty size: no note, no preview.
  void SetPicture(QSize printed, std::function<void(QPainter &)> paintPage);
  // Shows the note while the picture at the printer's resolution, with the
  // options as they are, runs off the page.
  void UpdateFitNote();

  // The printer the program prints on; the set-up dialog changes it.
  QPrinter *Printer() const { return printer_.get(); }

  void SpeedButton1Click();
  void Button1Click();
  void Button2Click();
  void PreviewButtonClick();
  // Escape and the title bar's close button cancel too.
  void reject() override;

protected:
  void showEvent(QShowEvent *e) override;

private:
  std::unique_ptr<QPrinter> printer_;
  QSize printed_;
  std::function<void(QPainter &)> paintPage_;
};

extern TPrePrint *PrePrint;
