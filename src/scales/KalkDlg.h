#pragma once
// The computation dialog of a calibration: how many lengths were measured and
// kept, their mean on the screen, and the physical size the user types with
// its unit. The calibration window fills it and reads it back.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TKalkMastDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TKalkMastDialog(QWidget *parent = nullptr);

  QLabel *LabelAllCount = nullptr;  // "Всего измерений" + tab + count before rejection
  QLabel *LabelVerCount = nullptr;  // "Значимых измерений" + tab + count kept
  QLabel *Label1 = nullptr;
  QLabel *ScrSz = nullptr;  // the mean length in pixels
  QLabel *Label4 = nullptr;
  QLabel *LabelStdError = nullptr;  // the standard error of the mean length, in pixels
  QLabel *Label2 = nullptr;
  QLineEdit *FSz = nullptr;  // the physical size
  QComboBox *ComboRaz = nullptr;
  QPushButton *Button1 = nullptr;  // "Применить": OK
  QPushButton *Button2 = nullptr;  // "Отмена": Cancel

  void reject() override;  // Escape: Cancel
};

// The one computation dialog, created by the program entry.
extern TKalkMastDialog *KalkMastDialog;
