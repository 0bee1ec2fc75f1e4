/*
 * Shows a scrollable grid of equal cells whose contents are painted by the drawCell callback. Cell
 * positions follow from the cell size, the line width and the scroll bars: cellRect turns a cell
 * into viewport coordinates and cellAt goes the other way for the mouse and tooltips. Changes of
 * the counts or the window size pass through relayout, which sets the scroll ranges. Mouse and
 * arrow keys select through userSelect, which also emits clicked, while setCurrentCell called
 * directly emits nothing.
 */
#include "workspace/DrawGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

TDrawGrid::TDrawGrid(QWidget *parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The client width decides the columns; a vertical bar that came and went
  // with the rows would change it again and again.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setBackgroundRole(QPalette::Button);
  viewport()->setAutoFillBackground(true);
}

// A negative count becomes 0. The current index is pulled back into the new range, and is 0 when
// the grid is empty.
void TDrawGrid::setColCount(int n) { cols_ = qMax(0, n); col_ = qMin(col_, qMax(0, cols_ - 1)); relayout(); }
void TDrawGrid::setRowCount(int n) { rows_ = qMax(0, n); row_ = qMin(row_, qMax(0, rows_ - 1)); relayout(); }

void TDrawGrid::setCurrentCell(int col, int row) {
  col_ = qBound(0, col, qMax(0, cols_ - 1));
  row_ = qBound(0, row, qMax(0, rows_ - 1));
  const QRect r = cellRect(col_, row_);
  // Keep the selected cell in view.
  if (r.bottom() >= viewport()->height()) verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - viewport()->height() + 1);
  if (r.top() < 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top());
  viewport()->update();
}

QRect TDrawGrid::cellRect(int col, int row) const {
  return QRect(col * (colW_ + line_) - horizontalScrollBar()->value(),
               row * (rowH_ + line_) - verticalScrollBar()->value(), colW_, rowH_);
}

bool TDrawGrid::cellAt(const QPoint &pos, int *col, int *row) const {
  const int x = pos.x() + horizontalScrollBar()->value();
  const int y = pos.y() + verticalScrollBar()->value();
  if (x < 0 || y < 0) return false;
  // The line after a cell counts as part of it: with cells 64 wide and a line of 1, x = 64 still
  // gives column 0 and x = 65 column 1.
  const int c = x / (colW_ + line_), r = y / (rowH_ + line_);
  if (c >= cols_ || r >= rows_) return false;
  *col = c;
  *row = r;
  return true;
}

void TDrawGrid::relayout() {
  // No grid line after the last column: columns that fit the width need no
  // horizontal scrolling.
  const int w = qMax(0, cols_ * (colW_ + line_) - line_), h = rows_ * (rowH_ + line_);
  horizontalScrollBar()->setRange(0, qMax(0, w - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setRange(0, qMax(0, h - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(rowH_ + line_);
  viewport()->update();
}

void TDrawGrid::resizeEvent(QResizeEvent *e) {
  QAbstractScrollArea::resizeEvent(e);
  relayout();
  // Emitted after relayout, so receivers find the scroll ranges already updated.
  emit resized();
}

void TDrawGrid::paintEvent(QPaintEvent *e) {
  QPainter p(viewport());
  p.fillRect(e->rect(), palette().color(QPalette::Button));
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      const QRect rect = cellRect(c, r);
      if (!rect.intersects(e->rect())) continue;
      if (drawCell) drawCell(p, c, r, rect);
      if (c == col_ && r == row_) {
        // The selected cell: a frame in the highlight colour over the grid line.
        QPen pen(palette().color(QPalette::Highlight), line_);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Moves the left and top edges out by one, so that a one-pixel frame runs on the lines
        // around the cell and not over its contents.
        p.drawRect(rect.adjusted(-1, -1, 0, 0));
      }
    }
}

void TDrawGrid::userSelect(int col, int row) {
  // Selects before emitting, so that receivers of clicked see the new cell.
  setCurrentCell(col, row);
  emit clicked();
}

void TDrawGrid::mousePressEvent(QMouseEvent *e) {
  int c, r;
  if (e->button() == Qt::LeftButton && cellAt(e->position().toPoint(), &c, &r)) userSelect(c, r);
  QAbstractScrollArea::mousePressEvent(e);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent *e) {
  int c, r;
  if (e->button() == Qt::LeftButton && cellAt(e->position().toPoint(), &c, &r)) emit doubleClicked(c, r);
  QAbstractScrollArea::mouseDoubleClickEvent(e);
}

bool TDrawGrid::viewportEvent(QEvent *e) {
  if (e->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(e);
    int c, r;
    // Without a callback, off the cells or with an empty text, a tip still showing is hidden.
    const QString text = cellToolTip && cellAt(help->pos(), &c, &r) ? cellToolTip(c, r) : QString();
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, viewport(), cellRect(c, r));
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void TDrawGrid::keyPressEvent(QKeyEvent *e) {
  // Sent first and for every key, even in an empty grid; the counts are read afterwards, so a
  // receiver may change them.
  emit keyDown(e->key(), e->modifiers());
  if (cols_ == 0 || rows_ == 0) return;
  switch (e->key()) {
    case Qt::Key_Left: if (col_ > 0) userSelect(col_ - 1, row_); break;
    case Qt::Key_Right: if (col_ < cols_ - 1) userSelect(col_ + 1, row_); break;
    case Qt::Key_Up: if (row_ > 0) userSelect(col_, row_ - 1); break;
    case Qt::Key_Down: if (row_ < rows_ - 1) userSelect(col_, row_ + 1); break;
    default: QAbstractScrollArea::keyPressEvent(e);
  }
}
