#pragma once
// The result window: a small dialog with a two-column table, filled by one
// of the four fillers and then shown modally by the measuring tools.

#include <QDialog>
#include <QString>

#include "measure/Mensurmetods.h"

class QPushButton;
class QTableWidget;

class TMensurRezForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMensurRezForm(QWidget *parent = nullptr);

  // Row 0 is the header row ("Параметр", "Результат") and column 0 holds
  // the labels; both look like grid headers. rowCount() includes row 0.
  QTableWidget *RezTab = nullptr;
  QPushButton *CloseButton = nullptr;  // "Закрыть": closes with the result OK (1)

  // Unit appended to the row labels ("мм", "пикс"); set before a filler.
  QString UnitName;

  void ShowLineResult(float length, float angle);
  void ShowAngleResult(float angle);
  void ShowCircleResult(const CircleResult &circle);
  void ShowQuadResult(const QuadResult &quad);

  // Sizes the grid, the button and the window to the current row count.
  void FitToRows();

  // The header and the rows shown, tab-separated, to the clipboard (Ctrl+C).
  void CopyRows();

  // The toolkit's default row height; each row takes it plus its 1-pixel
  // grid line.
  int DefaultRowHeight() const { return defaultRowHeight_; }

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void CloseButtonClick();
  void SetRowCount(int rows);
  void SetCell(int row, int column, const QString &text);
  QString WithUnit(const char *label) const;

  int defaultRowHeight_ = 0;
};

// The one result window, created by the program entry.
extern TMensurRezForm *MensurRezForm;
