#include "scales/KalkDlg.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "scales/Mastmetods.h"
#include "scales/DialogControls.h"
#include "scales/ModalResult.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(KalkDlg)
};

}  // namespace

TKalkMastDialog *KalkMastDialog = nullptr;

TKalkMastDialog::TKalkMastDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KalkMastDialog"));
  setWindowTitle(Texts::tr("Вычисление масштаба"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(300, 150);

  QFont bold = font();
  bold.setBold(true);
  auto boldLabel = [&](const char *name, const QString &text, QRect geometry) {
    auto *l = Named(new QLabel(text, this), name, geometry);
    l->setFont(bold);
    return l;
  };
  LabelAllCount = boldLabel("LabelAllCount", Texts::tr("Всего измерений"), QRect(8, 8, 284, 17));
  LabelVerCount = boldLabel("LabelVerCount", Texts::tr("Значимых измерений"), QRect(8, 30, 284, 17));
  Label1 = boldLabel("Label1", Texts::tr("Экранный размер:"), QRect(8, 58, 156, 17));
  ScrSz = boldLabel("ScrSz", QStringLiteral("0"), QRect(166, 58, 72, 17));
  Label4 = boldLabel("Label4", Texts::tr("пикс"), QRect(244, 58, 48, 17));
  // How far the mean may be off: the user judges from it whether to measure more.
  LabelStdError = Named(new QLabel(Texts::tr("Стандартная ошибка среднего:"), this), "LabelStdError",
                        QRect(8, 78, 288, 17));
  Label2 = boldLabel("Label2", Texts::tr("Физический размер:"), QRect(8, 106, 156, 17));
  FSz = Named(new QLineEdit(this), "FSz", QRect(166, 103, 72, 23));
  FSz->setFont(bold);
  ComboRaz = Named(new QComboBox(this), "ComboRaz", QRect(242, 103, 54, 23));
  ComboRaz->addItems(UnitListNames());
  ComboRaz->setMaxVisibleItems(kLengthUnitCount);
  // The unit box as wide as its longest unit with the arrow (the bold
  // "пикс" does not fit in 54 pixels); the window grows with it.
  const int unitWidth = qMax(54, ComboRaz->sizeHint().width());
  ComboRaz->setFixedWidth(unitWidth);
  setFixedSize(qMax(300, 242 + unitWidth + 4), 170);

  Button1 = Named(new QPushButton(Texts::tr("Применить"), this), "Button1", QRect(140, 136, 80, 27));
  Button1->setDefault(true);
  Button2 = Named(new QPushButton(Texts::tr("Отмена"), this), "Button2", QRect(224, 136, 72, 27));
  Button2->setAutoDefault(false);

  connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TKalkMastDialog::reject() { done(mrCancel); }
