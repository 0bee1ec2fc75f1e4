#pragma once
// The scale editor: one scale's name, value, unit and bar length, and the
// start of a calibration that finds the value from a reference picture. It
// works on a copy: the caller stores ReadEntry() only after OK.

#include <QDialog>

#include "scales/Mastmetods.h"

class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TMstDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMstDialog(QWidget *parent = nullptr);

  QFrame *Panel1 = nullptr;
  QLabel *Label2 = nullptr;
  QLineEdit *EditName = nullptr;  // at most 127 characters, as a record name holds
  QLabel *Label3 = nullptr;
  QLabel *Label1 = nullptr;
  QLineEdit *EditMst = nullptr;
  QComboBox *ComboRaz = nullptr;
  QPushButton *Button3 = nullptr;  // "Калибр"
  QFrame *Panel2 = nullptr;
  QLabel *Label4 = nullptr;
  QLineEdit *ScaleEdit = nullptr;
  QLabel *ScaleLabel = nullptr;
  QPushButton *Button1 = nullptr;  // "Применить": OK
  QPushButton *Button2 = nullptr;  // "Отмена": Cancel
  QFileDialog *OpenPictureDialog = nullptr;

  void ShowEntry(const ScaleEntry &e);
  ScaleEntry ReadEntry() const;
  void ComboRazChange();
  // The calibration: a reference picture, segments measured on it, and the
  // quotient of the physical size by the mean length written into EditMst.
  void Button3Click();
  void Button1Click();
  void Button2Click();

  void reject() override;  // Escape: Cancel

 protected:
  void showEvent(QShowEvent *) override;

 private:
  // The numbers behind EditMst and ScaleEdit while they hold the texts the
  // editor wrote: the texts are rounded, the values may not be.
  void ShowValue(float value);
  void ShowBarLength(float bar);
  ScaleEntry EditedEntry() const;  // the fields, with the numbers behind untouched texts
  // True when storing the fields as shown loses nothing; otherwise tells the
  // user and offers the smaller unit, into which the fields are converted
  // on Yes. `valueLimit`: how far the value may move (see RoundingLosesValue).
  bool RoundingKeepsTheValues(double valueLimit = 0.01);

  ScaleEntry shown_;  // the entry ShowEntry was given
  float exactValue_ = 0.0f, exactBar_ = 0.0f;
  QString valueText_, barText_;
};

// The one scale editor, created by the program entry.
extern TMstDialog *MstDialog;
