#include "PRERPINTDLG.h"

#include <QCheckBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "ModalResult.h"

TPrePrint *PrePrint = nullptr;

TPrePrint::TPrePrint(QWidget *parent)
    : QDialog(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("PrePrint"));
  setWindowTitle(QStringLiteral("Печать изображения"));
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
  AllW = check("AllW", QStringLiteral("На всю ширину"), QStringLiteral("Растянуть изображение на лист"), false, 12);
  CheckName = check("CheckName", QStringLiteral("Название"), QStringLiteral("Печатать имя файла изображения"), true, 40);
  Cent = check("Cent", QStringLiteral("Центр страницы"), QStringLiteral("Печатать изображение по центру листа"), true, 68);

  auto button = [this](const char *name, const QString &caption, int y) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(192, y, 90, 25);
    return b;
  };
  SpeedButton1 = button("SpeedButton1", QStringLiteral("Настройка"), 10);
  SpeedButton1->setToolTip(QStringLiteral("Настройка принтера"));
  SpeedButton1->setAutoDefault(false);
  Button1 = button("Button1", QStringLiteral("Печать"), 46);
  Button1->setDefault(true);
  Button2 = button("Button2", QStringLiteral("Отмена"), 76);
  Button2->setAutoDefault(false);
  setFixedSize(294, 112);

  connect(SpeedButton1, &QPushButton::clicked, this, &TPrePrint::SpeedButton1Click);
  connect(Button1, &QPushButton::clicked, this, &TPrePrint::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TPrePrint::Button2Click);
}

TPrePrint::~TPrePrint() {
  if (PrePrint == this) PrePrint = nullptr;
}

void TPrePrint::SpeedButton1Click() {
  // Qt's print dialog chooses the printer (or printing to a PDF file) and its
  // page settings; accepted, they stay with the printer for later prints.
  QPrintDialog dialog(printer_.get(), this);
  dialog.setObjectName(QStringLiteral("PrinterSetDialog"));
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  dialog.exec();
}

void TPrePrint::Button1Click() { done(mrOk); }
void TPrePrint::Button2Click() { done(mrCancel); }
void TPrePrint::reject() { done(mrCancel); }

void TPrePrint::showEvent(QShowEvent *e) {
  if (QWidget *owner = parentWidget()) {
    const QRect g = owner->frameGeometry();
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(e);
}
