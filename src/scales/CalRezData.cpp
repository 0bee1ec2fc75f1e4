/*
 * Presents a calibration series in a four-row grid and reports the user's decision as the modal
 * result of the dialog. It reads the series through a const pointer and leaves adding samples and
 * rejecting outliers to other code. The constructor builds the controls and empty value cells;
 * showing the dialog runs FormShow, which fills them, so Series must be set before that. The check
 * box and the level field keep their state between showings, since FormShow does not reset them.
 */
#include "scales/CalRezData.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <cmath>

#include "scales/CalibrStat.h"
#include "scales/DialogControls.h"
#include "scales/ModalResult.h"
#include "base/NumberText.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(CalRezData)
};

}  // namespace

TCalibrStatForm *CalibrStatForm = nullptr;

namespace {

constexpr int kRowHeight = 25;
constexpr int kValueColumnWidth = 64;


}  // namespace

TCalibrStatForm::TCalibrStatForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CalibrStatForm"));
  setWindowTitle(Texts::tr("Результат измерения"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
  setFixedSize(330, 216);

  // Four rows of 25 take 100 of the 105 pixels. The scroll bars are off, so a further or taller
  // row would be cut off.
  StringGridCalibr = Named(new QTableWidget(4, 2, this), "StringGridCalibr", QRect(4, 4, 322, 105));
  StringGridCalibr->horizontalHeader()->hide();
  StringGridCalibr->verticalHeader()->hide();
  StringGridCalibr->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Lowers the style's minimum, which could otherwise override kRowHeight.
  StringGridCalibr->verticalHeader()->setMinimumSectionSize(1);
  StringGridCalibr->verticalHeader()->setDefaultSectionSize(kRowHeight);
  StringGridCalibr->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGridCalibr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGridCalibr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGridCalibr->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGridCalibr->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGridCalibr->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridCalibr->setWordWrap(false);
  {
    // Changes a copy of the grid's own palette, so just the cell background takes the window
    // colour.
    QPalette pal = StringGridCalibr->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    StringGridCalibr->setPalette(pal);
  }
  const int clientWidth = StringGridCalibr->width() - 2 * StringGridCalibr->frameWidth();
  // The captions get what the value column leaves: with a 1-pixel frame, 322 - 2 - 64 = 256.
  StringGridCalibr->setColumnWidth(0, clientWidth - kValueColumnWidth);
  StringGridCalibr->setColumnWidth(1, kValueColumnWidth);
  // The order must match the row numbers used in FormShow.
  const char *captions[] = {QT_TR_NOOP("Количество измерений"), QT_TR_NOOP("Текущее значение"),
                            QT_TR_NOOP("Среднее значение"), QT_TR_NOOP("Отклонение")};
  for (int r = 0; r < 4; ++r) {
    auto *caption = new QTableWidgetItem(tr(captions[r]));
    caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGridCalibr->setItem(r, 0, caption);
    // Created empty here because FormShow writes to these items without testing for null.
    auto *value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    StringGridCalibr->setItem(r, 1, value);
  }

  Panel1 = Named(new QFrame(this), "Panel1", QRect(4, 114, 322, 64));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  CheckBoxT = Named(new QCheckBox(Texts::tr("Учесть доверительный интервал"), Panel1), "CheckBoxT",
                    QRect(6, 7, 240, 20));
  CheckBoxT->setChecked(true);
  // A level in per cent for both tails together: RejectOutliers turns 5 into 0.025 per tail.
  EditAlf = Named(new QLineEdit(QStringLiteral("5"), Panel1), "EditAlf", QRect(250, 6, 40, 21));
  Label1 = Named(new QLabel(QStringLiteral("%"), Panel1), "Label1", QRect(294, 8, 14, 17));
  Button3 = Named(new QPushButton(Texts::tr("Расчет"), Panel1), "Button3", QRect(236, 32, 80, 27));
  // Without this on the three buttons, Enter in EditAlf would press one of them and close the
  // dialog.
  Button3->setAutoDefault(false);

  Button1 = Named(new QPushButton(Texts::tr("Добавить"), this), "Button1", QRect(162, 184, 80, 27));
  Button1->setAutoDefault(false);
  Button2 = Named(new QPushButton(Texts::tr("Отменить"), this), "Button2", QRect(246, 184, 80, 27));
  Button2->setAutoDefault(false);

  connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(Button3, &QPushButton::clicked, this, [this] { done(mrYes); });
  connect(CheckBoxT, &QCheckBox::toggled, this, [this](bool) { CheckBoxTClick(); });
}

void TCalibrStatForm::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A spontaneous event comes from the window system, such as a restore after minimizing, and
  // needs no refill.
  if (!e->spontaneous()) FormShow();
}

// Count, mean and error cover Samples; CurrentLength joins them through AddSample. Nothing is
// recomputed here, so the statistics appear as last computed. Without a series the cells keep
// their text.
void TCalibrStatForm::FormShow() {
  if (!Series) return;
  StringGridCalibr->item(0, 1)->setText(FormatInteger(Series->SampleCount()));
  // Shown in whole pixels, cut rather than rounded: 199.667 reads 199.
  StringGridCalibr->item(1, 1)->setText(FormatInteger(static_cast<long long>(std::trunc(Series->CurrentLength))));
  StringGridCalibr->item(2, 1)->setText(FormatFixed(Series->SampleMean, 2));
  // Zero for fewer than two samples; lengths 10 and 12 give sqrt(2 / (1 * 2)) = 1.
  StringGridCalibr->item(3, 1)->setText(FormatFixed(Series->StdError, 2));
}

void TCalibrStatForm::CheckBoxTClick() { EditAlf->setEnabled(CheckBoxT->isChecked()); }

// QDialog would end with its own Rejected code; this gives Escape and the title bar the same
// result as Button2.
void TCalibrStatForm::reject() { done(mrCancel); }
