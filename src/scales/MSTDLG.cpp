#include "scales/MSTDLG.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include "imagelib/ImageLib.h"
#include "scales/KalWin.h"
#include "scales/KalkDlg.h"
#include "scales/DialogControls.h"
#include "scales/ModalResult.h"
#include "base/NumberText.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MSTDLG)
};

}  // namespace

TMstDialog *MstDialog = nullptr;

namespace {

// A record name is 128 bytes with its closing zero. Every character takes one
// Windows-1251 byte (one a character cannot be written in), so 127 characters
// always fit; SetName cuts what might reach it another way.
constexpr int kMaxNameLength = 127;


}  // namespace

TMstDialog::TMstDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MstDialog"));
  setWindowTitle(Texts::tr("Масштаб"));
  // A fixed border and no buttons in the title bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(298, 105);

  Panel1 = Named(new QFrame(this), "Panel1", QRect(4, 4, 290, 60));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Label2 = Named(new QLabel(Texts::tr("Название"), Panel1), "Label2", QRect(6, 8, 62, 17));
  EditName = Named(new QLineEdit(Texts::tr("Масштаб"), Panel1), "EditName", QRect(70, 6, 214, 21));
  EditName->setMaxLength(kMaxNameLength);
  Label3 = Named(new QLabel(Texts::tr("Масштаб"), Panel1), "Label3", QRect(6, 35, 62, 17));
  Label1 = Named(new QLabel(QStringLiteral("1:"), Panel1), "Label1", QRect(70, 35, 14, 17));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  EditMst = Named(new QLineEdit(QStringLiteral("1"), Panel1), "EditMst", QRect(86, 33, 82, 21));
  ComboRaz = Named(new QComboBox(Panel1), "ComboRaz", QRect(172, 33, 58, 21));
  ComboRaz->addItems(UnitListNames());
  ComboRaz->setMaxVisibleItems(kLengthUnitCount);
  Button3 = Named(new QPushButton(Texts::tr("Калибр"), Panel1), "Button3", QRect(234, 32, 50, 23));
  Button3->setAutoDefault(false);

  Panel2 = Named(new QFrame(this), "Panel2", QRect(4, 68, 146, 33));
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Label4 = Named(new QLabel(Texts::tr("Шкала"), Panel2), "Label4", QRect(5, 8, 42, 17));
  ScaleEdit = Named(new QLineEdit(QStringLiteral("0"), Panel2), "ScaleEdit", QRect(48, 6, 56, 21));
  ScaleLabel = Named(new QLabel(Texts::tr("пикс"), Panel2), "ScaleLabel", QRect(108, 8, 34, 17));

  Button1 = Named(new QPushButton(Texts::tr("Применить"), this), "Button1", QRect(154, 72, 78, 27));
  Button1->setDefault(true);
  Button2 = Named(new QPushButton(Texts::tr("Отмена"), this), "Button2", QRect(236, 72, 58, 27));
  Button2->setAutoDefault(false);

  OpenPictureDialog = new QFileDialog(this, Texts::tr("Открыть изображение"));
  OpenPictureDialog->setObjectName(QStringLiteral("OpenPictureDialog"));
  OpenPictureDialog->setOption(QFileDialog::DontUseNativeDialog, true);
  OpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenPictureDialog->setFileMode(QFileDialog::ExistingFiles);
  // The program reads PNG and TIFF too: a reference saved as one of them
  // must be choosable.
  OpenPictureDialog->setNameFilters({Texts::tr("Все изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff)"),
                                     Texts::tr("Точечные рисунки BMP (*.bmp)"),
                                     Texts::tr("Изображения JPEG (*.jpg *.jpeg)"),
                                     Texts::tr("Изображения PNG (*.png)"),
                                     Texts::tr("Изображения TIFF (*.tif *.tiff)")});

  connect(ComboRaz, &QComboBox::currentIndexChanged, this, [this](int) { ComboRazChange(); });
  connect(Button3, &QPushButton::clicked, this, &TMstDialog::Button3Click);
  connect(Button1, &QPushButton::clicked, this, &TMstDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMstDialog::Button2Click);
}

void TMstDialog::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A dialog comes back with the focus where it was left; left on «Калибр»,
  // the space of a typed name would start a calibration.
  if (!e->spontaneous()) {
    EditName->setFocus(Qt::OtherFocusReason);
    EditName->selectAll();
  }
}

void TMstDialog::ShowEntry(const ScaleEntry &e) {
  shown_ = e;
  EditName->setText(e.NameText());
  ShowValue(e.UnitsPerPixel);
  ComboRaz->setCurrentIndex(IndexOfUnitCode(e.UnitCode));
  ShowBarLength(e.BarLength);
  ScaleLabel->setText(ComboRaz->currentText());
}

void TMstDialog::ShowValue(float value) {
  exactValue_ = value;
  valueText_ = FormatFixed(value, 4);
  EditMst->setText(valueText_);
}

void TMstDialog::ShowBarLength(float bar) {
  exactBar_ = bar;
  barText_ = FormatFixed(bar, 2);
  ScaleEdit->setText(barText_);
}

ScaleEntry TMstDialog::EditedEntry() const {
  ScaleEntry e = ReadEntry();
  if (EditMst->text() == valueText_) e.UnitsPerPixel = exactValue_;
  if (ScaleEdit->text() == barText_) e.BarLength = exactBar_;
  return e;
}

bool TMstDialog::RoundingKeepsTheValues(double valueLimit) {
  // What the user typed is stored as typed; only the editor's own texts round.
  const ScaleEntry e = EditedEntry();
  const bool valueLoses = EditMst->text() == valueText_ && RoundingLosesValue(exactValue_, 4, valueLimit);
  const bool barLoses = ScaleEdit->text() == barText_ && RoundingLosesValue(exactBar_, 2);
  if (!valueLoses && !barLoses) return true;
  const int smaller = SmallerUnitThatKeeps(e, valueLimit);
  const QString text = RoundingMessageText(e, valueLoses, barLoses, smaller);
  if (smaller < 0) {
    QMessageBox::warning(this, windowTitle(), text);
    return false;
  }
  if (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::Yes) == QMessageBox::Yes) {
    const ScaleEntry c = ConvertedToUnit(e, smaller);
    ShowValue(c.UnitsPerPixel);
    ShowBarLength(c.BarLength);
    ComboRaz->setCurrentIndex(smaller);
    ScaleLabel->setText(ComboRaz->currentText());
  }
  return false;
}

ScaleEntry TMstDialog::ReadEntry() const {
  ScaleEntry e = shown_;
  e.SetName(EditName->text());
  e.UnitsPerPixel = ParseNumber(EditMst->text());
  e.UnitCode = UnitCodeOfIndex(ComboRaz->currentIndex());
  e.BarLength = ParseNumber(ScaleEdit->text());
  return e;
}

// Only the label follows the unit: the numbers keep their values.
void TMstDialog::ComboRazChange() { ScaleLabel->setText(ComboRaz->currentText()); }

void TMstDialog::Button3Click() {
  if (!KalibWin || !KalkMastDialog) return;
  if (OpenPictureDialog->exec() != QDialog::Accepted) return;
  const QString file = OpenPictureDialog->selectedFiles().value(0);
  QImage picture;
  // An unreadable file ends the calibration silently, as a cancel would.
  if (file.isEmpty() || !imagelib::LoadImageFile(file, picture) || picture.isNull()) return;
  KalibWin->SetReferencePicture(picture);
  KalkMastDialog->ComboRaz->setCurrentIndex(ComboRaz->currentIndex());
  if (KalibWin->exec() != mrOk) return;

  const CalibrationResult &result = KalibWin->Result;
  ShowValue(result.UnitsPerPixel());
  ComboRaz->setCurrentIndex(result.UnitIndex);
  ScaleLabel->setText(ComboRaz->currentText());
  // A result that four decimals would move by more than its own precision
  // is told now, with the smaller unit.
  RoundingKeepsTheValues(kCalibratedValueLimit);
}

void TMstDialog::Button1Click() {
  if (!RoundingKeepsTheValues()) return;
  // The scale file holds names in Windows-1251: say which characters it
  // would turn into '?', before they are gone.
  const QString lost = CharactersLostInScaleName(EditName->text());
  if (!lost.isEmpty()) {
    QStringList each;
    for (qsizetype i = 0; i < lost.size(); ++i) {
      const bool pair = lost[i].isHighSurrogate() && i + 1 < lost.size();
      each << QStringLiteral("«%1»").arg(lost.mid(i, pair ? 2 : 1));
      if (pair) ++i;
    }
    const QString text =
        Texts::tr("Файл масштабов не может сохранить в названии символы %1: они будут записаны как «?».\n"
                       "Применить масштаб с таким названием?")
            .arg(each.join(QStringLiteral(", ")));
    if (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
      return;
  }
  done(mrOk);
}
void TMstDialog::Button2Click() { done(mrCancel); }
void TMstDialog::reject() { done(mrCancel); }
