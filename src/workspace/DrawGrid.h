#pragma once
// A grid of equal painted cells with wide grid lines, for the album of
// thumbnails: cells are drawn by a callback, a click or an arrow key selects
// a cell and reports it, other keys are passed on.

#include <QAbstractScrollArea>
#include <functional>

class TDrawGrid : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TDrawGrid(QWidget *parent = nullptr);

  int colCount() const { return cols_; }
  int rowCount() const { return rows_; }
  void setColCount(int n);
  void setRowCount(int n);
  int col() const { return col_; }
  int row() const { return row_; }
  // Programmatic selection: moves the current cell without a click signal.
  void setCurrentCell(int col, int row);

  void setDefaultColWidth(int w) { colW_ = w; relayout(); }
  void setDefaultRowHeight(int h) { rowH_ = h; relayout(); }
  void setGridLineWidth(int w) { line_ = w; relayout(); }
  int defaultColWidth() const { return colW_; }
  int defaultRowHeight() const { return rowH_; }
  int gridLineWidth() const { return line_; }
  int clientWidth() const { return viewport()->width(); }
  // The rectangle of a cell in viewport coordinates.
  QRect cellRect(int col, int row) const;
  // Cell under a viewport point; false when none.
  bool cellAt(const QPoint &pos, int *col, int *row) const;

  std::function<void(QPainter &, int col, int row, const QRect &rect)> drawCell;
  // The tool tip of a cell; an empty text shows none.
  std::function<QString(int col, int row)> cellToolTip;

signals:
  void clicked();                     // the user moved the selection
  void keyDown(int key, Qt::KeyboardModifiers mods);
  void resized();                     // the client area changed size
  void doubleClicked(int col, int row);  // on a cell, after its click

protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseDoubleClickEvent(QMouseEvent *) override;
  bool viewportEvent(QEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  void resizeEvent(QResizeEvent *) override;

private:
  void relayout();
  void userSelect(int col, int row);
  int cols_ = 0, rows_ = 0, col_ = 0, row_ = 0;
  int colW_ = 128, rowH_ = 98, line_ = 3;
};
