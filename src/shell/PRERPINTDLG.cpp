/*
 * Builds the window with fixed pixel geometry and keeps one printer for its whole life, shared by
 * the set-up dialog, the fit check, the preview and the caller's own print. SetPicture brings the
 * picture's size and the page painting before the window is run. The painting is called here only
 * for the preview, since the print button merely closes the window with mrOk. Changes to the two
 * layout options, the set-up and the preview all end in UpdateFitNote, which also sets the
 * window's height.
 */
#include "shell/PRERPINTDLG.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include "scales/ModalResult.h"
#include "shell/PrintLayout.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(PRERPINTDLG)
};

}  // namespace

namespace {
constexpr int kHeight = 142;     // without the note
constexpr int kNoteHeight = 40;  // two lines of the note
}  // namespace

TPrePrint *PrePrint = nullptr;

TPrePrint::TPrePrint(QWidget *parent, std::unique_ptr<QPrinter> printer)
    : QDialog(parent),
      printer_(printer ? std::move(printer) : std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("PrePrint"));
  setWindowTitle(Texts::tr("Печать изображения"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
  setModal(true);

  auto check = [this](const char *name, const QString &caption, const QString &hint, bool on, int y) {
    auto *c = new QCheckBox(caption, this);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    c->setChecked(on);
    c->setGeometry(12, y, 170, 22);
    return c;
  };
  AllW = check("AllW", Texts::tr("На всю ширину"), Texts::tr("Растянуть изображение на лист"), false, 12);
  CheckName = check("CheckName", Texts::tr("Название"), Texts::tr("Печатать имя файла изображения"), true, 40);
  Cent = check("Cent", Texts::tr("Центр страницы"), Texts::tr("Печатать изображение по центру листа"), true, 68);

  auto button = [this](const char *name, const QString &caption, int y) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(192, y, 90, 25);
    return b;
  };
  SpeedButton1 = button("SpeedButton1", Texts::tr("Настройка"), 10);
  SpeedButton1->setToolTip(Texts::tr("Настройка принтера"));
  SpeedButton1->setAutoDefault(false);
  PreviewButton = button("PreviewButton", Texts::tr("Просмотр"), 40);
  PreviewButton->setToolTip(Texts::tr("Страница так, как она будет напечатана"));
  PreviewButton->setAutoDefault(false);
  Button1 = button("Button1", Texts::tr("Печать"), 76);
  Button1->setDefault(true);
  Button2 = button("Button2", Texts::tr("Отмена"), 106);
  Button2->setAutoDefault(false);

  FitNote = new QLabel(Texts::tr("Изображение не помещается на странице: включите «На всю ширину»"), this);
  FitNote->setObjectName(QStringLiteral("FitNote"));
  FitNote->setWordWrap(true);
  FitNote->setStyleSheet(QStringLiteral("color: #b00000"));
  // The note starts at 142 - 4 = 138 and ends at 178, below the window's edge while hidden; the
  // extra 40 pixels of height (182) make room for it.
  FitNote->setGeometry(12, kHeight - 4, 270, kNoteHeight);
  FitNote->hide();
  setFixedSize(294, kHeight);

  // CheckName is not connected, because the file name plays no part in the fit.
  connect(AllW, &QCheckBox::toggled, this, &TPrePrint::UpdateFitNote);
  connect(Cent, &QCheckBox::toggled, this, &TPrePrint::UpdateFitNote);
  connect(PreviewButton, &QPushButton::clicked, this, &TPrePrint::PreviewButtonClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &TPrePrint::SpeedButton1Click);
  connect(Button1, &QPushButton::clicked, this, &TPrePrint::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TPrePrint::Button2Click);
}

TPrePrint::~TPrePrint() {
  // The global is cleared only if it still points here, so destroying another instance leaves it
  // alone.
  if (PrePrint == this) PrePrint = nullptr;
}

void TPrePrint::SpeedButton1Click() {
  // Qt's print dialog chooses the printer (or printing to a PDF file) and its
  // page settings; accepted, they stay with the printer for later prints.
  QPrintDialog dialog(printer_.get(), this);
  dialog.setObjectName(QStringLiteral("PrinterSetDialog"));
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  dialog.exec();
  UpdateFitNote();  // another printer or paper may change the fit
}

// An empty size with an empty function resets the dialog: the preview is disabled, the note goes
// away, and whatever the old painting had captured is released.
void TPrePrint::SetPicture(QSize printed, std::function<void(QPainter &)> paintPage) {
  printed_ = printed;
  paintPage_ = std::move(paintPage);
  PreviewButton->setEnabled(!printed_.isEmpty() && paintPage_ != nullptr);
  UpdateFitNote();
}

void TPrePrint::UpdateFitNote() {
  bool fits = true;
  if (!printed_.isEmpty()) {
    const QSize page = printer_->pageLayout().paintRectPixels(printer_->resolution()).size();
    // The text width only moves the name, which FitsOnPage ignores, so 0 will do. Without AllW a
    // picture 1500 pixels wide takes 4500 printer pixels and runs off a page 4000 wide.
    fits = FitsOnPage(ComputePrintPlacement(printed_, page, AllW->isChecked(), Cent->isChecked(), 0), page);
  }
  // The note should be hidden exactly when the picture fits, so equal values mean nothing has to
  // change. isHidden() is the note's own flag; isVisible() would also be false whenever the dialog
  // itself is not on screen.
  if (FitNote->isHidden() != fits) {
    FitNote->setVisible(!fits);
    setFixedSize(294, kHeight + (fits ? 0 : kNoteHeight));
  }
}

void TPrePrint::PreviewButtonClick() {
  if (!paintPage_) return;
  // The preview paints through the program's printer, so page size, margins
  // and resolution are those of the print.
  QPrintPreviewDialog preview(printer_.get(), this);
  preview.setObjectName(QStringLiteral("PrintPreview"));
  preview.setWindowTitle(Texts::tr("Просмотр печати"));
  // Called whenever the preview needs its pages. The painter is local, so the page is finished
  // when the lambda returns.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
    QPainter p(printer);
    paintPage_(p);
  });
  preview.resize(800, 700);
  preview.exec();
  UpdateFitNote();  // the preview can change the page set-up
}

void TPrePrint::Button1Click() { done(mrOk); }
void TPrePrint::Button2Click() { done(mrCancel); }
// Without this override exec() would return QDialog's own rejected code instead of mrCancel.
void TPrePrint::reject() { done(mrCancel); }

void TPrePrint::showEvent(QShowEvent *e) {
  if (QWidget *owner = parentWidget()) {
    const QRect g = owner->frameGeometry();
    // Done on every show, so the dialog follows an owner that has moved since the last time.
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(e);
}
