#pragma once
// The measurement dialog of a calibration: the series as it stands and the
// length just drawn, with the choice to add it, drop it, or add it and go on
// to the computation (optionally rejecting lengths outside a confidence
// interval at the level typed in EditAlf).

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct CalibrSeries;

class TCalibrStatForm : public QDialog {
  Q_OBJECT
 public:
  explicit TCalibrStatForm(QWidget *parent = nullptr);

  // The series shown; set by the calibration window before every showing.
  const CalibrSeries *Series = nullptr;

  // Rows: "Количество измерений", "Текущее значение", "Среднее значение",
  // "Отклонение"; column 1 holds the values.
  QTableWidget *StringGridCalibr = nullptr;
  QPushButton *Button1 = nullptr;  // "Добавить": OK
  QPushButton *Button2 = nullptr;  // "Отменить": Cancel
  QFrame *Panel1 = nullptr;
  QPushButton *Button3 = nullptr;  // "Расчет": Yes
  QCheckBox *CheckBoxT = nullptr;
  QLineEdit *EditAlf = nullptr;  // significance level in per cent
  QLabel *Label1 = nullptr;

  void FormShow();
  void CheckBoxTClick();

  void reject() override;  // title bar, Escape: Cancel

 protected:
  void showEvent(QShowEvent *) override;
};

// The one measurement dialog, created by the program entry.
extern TCalibrStatForm *CalibrStatForm;
