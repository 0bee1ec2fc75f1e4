#include <QCheckBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "scales/ModalResult.h"
#include "shell/PrintLayout.h"
#include "ShellFixture.h"

namespace {

class PrintOptionsTest : public MainWindowTest {
protected:
  // A plain green picture on the program's printer, printing into a PDF
  // file (no print service of the machine is reached).
  void openGreen(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(0, 160, 0));
    QDir().mkpath(home + "Image");
    immtest::writeImageOrFail(imagePath("green.png"), img);
    MainForm->AddImageFile(imagePath("green.png"));
    QPrinter *printer = PrePrint->Printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(home + "out.pdf");
    printer->setPageSize(QPageSize(QPageSize::A4));
  }
};

// The note under the options says when the picture, at three printer pixels
// per pixel, runs off the page, and goes once «На всю ширину» is on.
TEST_F(PrintOptionsTest, NoteTellsWhenThePictureDoesNotFitThePage) {
  createWindow();
  const struct { QSize picture; bool allW; bool note; } cases[] = {
      {{640, 480}, false, false},   // 1920 printer pixels: well inside A4 at 1200 dpi
      {{4000, 3000}, false, true},  // 12000 pixels on a page some 9400 wide
      {{4000, 3000}, true, false},
      {{800, 5000}, false, true},   // too tall only: 15000 on a page some 13600 high
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.picture.width() * 10000 + c.picture.height());
    MainForm->CloseAllPicButtonClick();
    openGreen(c.picture.width(), c.picture.height());
    PrePrint->AllW->setChecked(c.allW);
    bool shown = false, afterToggle = true;
    int heightWith = 0, heightWithout = 0;
    auto answer = immtest::answerModal<TPrePrint>([&](TPrePrint *d) {
      shown = d->FitNote->isVisible();
      heightWith = d->height();
      if (shown) EXPECT_EQ(d->FitNote->text(),
                           QStringLiteral("Изображение не помещается на странице: включите «На всю ширину»"));
      d->AllW->setChecked(true);  // the note follows the option at once
      afterToggle = d->FitNote->isVisible();
      heightWithout = d->height();
      d->Button2->click();
    });
    MainForm->PrintButtonClick();
    ASSERT_TRUE(*answer);
    EXPECT_EQ(shown, c.note);
    EXPECT_FALSE(afterToggle);
    // The window makes room for the note, and only while it is shown.
    if (c.note) EXPECT_GT(heightWith, heightWithout);
    else EXPECT_EQ(heightWith, heightWithout);
    EXPECT_FALSE(QFileInfo::exists(home + "out.pdf"));
  }
}

// The horizontal extent of the green picture and of the page in a grab of
// the preview, as fractions of the paper's width.
struct Extent {
  double left = -1, width = -1;
};
Extent GreenOnPage(const QImage &grab) {
  int pageL = grab.width(), pageR = -1, greenL = grab.width(), greenR = -1;
  const int y = grab.height() / 2;
  for (int row = 0; row < grab.height(); ++row)
    for (int x = 0; x < grab.width(); ++x) {
      const QRgb c = grab.pixel(x, row);
      const bool white = qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
      const bool green = qRed(c) < 40 && qGreen(c) > 120 && qBlue(c) < 40;
      if (white || green) {
        pageL = qMin(pageL, x);
        pageR = qMax(pageR, x);
      }
      if (green && row == y) {
        greenL = qMin(greenL, x);
        greenR = qMax(greenR, x);
      }
    }
  Extent e;
  if (pageR <= pageL || greenR < greenL) return e;
  const double page = pageR - pageL + 1;
  e.left = (greenL - pageL) / page;
  e.width = (greenR - greenL + 1) / page;
  return e;
}

// «Просмотр» shows one page, painted as «Печать» paints it: the picture where
// the page geometry puts it, with the options as they are set.
TEST_F(PrintOptionsTest, PreviewShowsThePageThatPrintingGives) {
  createWindow();
  openGreen(640, 480);
  PrePrint->CheckName->setChecked(false);
  QPrinter *printer = PrePrint->Printer();
  for (bool allW : {false, true}) {
    SCOPED_TRACE(allW);
    PrePrint->AllW->setChecked(allW);
    const int res = printer->resolution();
    const QRect paint = printer->pageLayout().paintRectPixels(res);
    const QRect paper = printer->pageLayout().fullRectPixels(res);
    const PrintPlacement at = ComputePrintPlacement(QSize(640, 480), paint.size(), allW, true, 0);
    const double wantLeft = double(paint.left() + at.image.left()) / paper.width();
    const double wantWidth = double(at.image.width()) / paper.width();

    int pages = 0;
    Extent seen;
    auto preview = immtest::answerModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
      auto *widget = d->findChild<QPrintPreviewWidget *>();
      ASSERT_NE(widget, nullptr);
      d->resize(900, 900);
      widget->setViewMode(QPrintPreviewWidget::SinglePageView);
      widget->fitInView();
      widget->updatePreview();
      QTest::qWait(100);
      pages = widget->pageCount();
      seen = GreenOnPage(widget->grab().toImage());
      d->reject();
    });
    auto options = immtest::answerModal<TPrePrint>([&](TPrePrint *d) {
      EXPECT_TRUE(d->PreviewButton->isEnabled());
      EXPECT_EQ(d->PreviewButton->text(), QStringLiteral("Просмотр"));
      d->PreviewButton->click();
      d->Button2->click();
    });
    MainForm->PrintButtonClick();
    ASSERT_TRUE(*options);
    ASSERT_TRUE(*preview);
    EXPECT_EQ(pages, 1);
    EXPECT_NEAR(seen.left, wantLeft, 0.02);
    EXPECT_NEAR(seen.width, wantWidth, 0.02);
    // Previewing prints nothing.
    EXPECT_FALSE(QFileInfo::exists(home + "out.pdf"));
  }
}

}  // namespace
