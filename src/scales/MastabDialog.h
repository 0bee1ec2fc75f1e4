#pragma once
// The scale list dialog: every scale of the catalogue in a grid, with adding,
// editing, deleting, moving and sorting, the monitor diagonal and the
// overlay colour. It works on the main window's catalogue directly; only the
// diagonal and the colour wait until the dialog closes.

#include <QColor>
#include <QDialog>

class MastBase;
class QCheckBox;
class QColorDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;
class QToolButton;

// A filled rectangle with a thin black border that reports presses.
class TColorShape : public QWidget {
  Q_OBJECT
 public:
  explicit TColorShape(QWidget *parent = nullptr);
  QColor brushColor() const { return brush_; }
  void setBrushColor(const QColor &c);

 signals:
  void mouseDown(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;

 private:
  QColor brush_ = Qt::white;
};

class TMastForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMastForm(QWidget *parent = nullptr);

  // The catalogue being edited; set by the caller before every showing.
  MastBase *Base = nullptr;

  QToolBar *ToolBar1 = nullptr;
  QToolButton *AddMastButton = nullptr;
  QToolButton *EditMastButton = nullptr;
  QToolButton *DelMastButton = nullptr;
  QToolButton *UpButton = nullptr;
  QToolButton *DnButton = nullptr;
  QToolButton *UpSortButton = nullptr;
  QToolButton *DnSortButton = nullptr;
  QToolButton *CloseButton = nullptr;
  // Row 0 holds the column captions; row r + 1 is scale r (see FillScaleGrid).
  QTableWidget *MastGrid = nullptr;
  QFrame *Panel1 = nullptr;
  QLabel *Label1 = nullptr;
  QLineEdit *ScDiag = nullptr;
  QLabel *Label2 = nullptr;
  QFrame *Panel2 = nullptr;
  QLabel *Label3 = nullptr;
  TColorShape *ColorShape = nullptr;
  QColorDialog *ColorDialog = nullptr;
  // Whether the active scale follows the picture shown; the main window
  // sets it before showing the dialog and keeps what it holds after.
  QCheckBox *FollowPictureBox = nullptr;

  void UpdateButtons();
  void FormShow();
  // Runs at every closing: takes the diagonal and the colour into Base. A
  // diagonal that is not a whole number from 1 to 65535 is reported and the
  // old one kept; the colour is taken all the same.
  void FormHide();

  void AddMastButtonClick();
  void EditMastButtonClick();
  void DelMastButtonClick();
  void UpButtonClick();
  void DnButtonClick();
  void UpSortButtonClick();
  void DnSortButtonClick();
  void CloseButtonClick();
  void MastGridClick();
  void ColorShapeMouseDown();

  void done(int result) override;
  void reject() override;  // title bar, Escape: Cancel

 protected:
  void showEvent(QShowEvent *) override;

 private:
  void SelectActiveRow();
};

// The one scale list dialog, created by the program entry.
extern TMastForm *MastForm;
