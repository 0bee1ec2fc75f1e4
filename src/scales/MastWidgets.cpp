/*
 * Copies the catalogue into two Qt controls, a combo box of names and a two-column grid, reading
 * Count and Current without changing the catalogue. Both functions rebuild their control from
 * scratch, so they have to be called again after the scales change.
 */
#include "scales/MastWidgets.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableWidget>

#include "scales/Mastmetods.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MastWidgets)
};

}  // namespace

void FillNameList(const MastBase &base, QComboBox *list) {
  const QSignalBlocker block(list);
  list->clear();
  list->addItems(base.NameList());
  // Current is 0 in an empty catalogue too, so Count decides whether there is a row to select.
  list->setCurrentIndex(base.Count > 0 ? base.Current : -1);
}

void FillScaleGrid(const MastBase &base, QTableWidget *grid) {
  if (base.Count == 0) {
    grid->hide();
    return;
  }
  const QSignalBlocker block(grid);
  // The selection model sends signals of its own; blocking the grid alone would let the filling
  // reach slots connected to the model.
  const QSignalBlocker blockSelection(grid->selectionModel());
  const auto rows = base.ScaleRows();
  grid->clear();
  grid->setRowCount(int(rows.size()) + 1);
  grid->setColumnCount(2);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setColumnWidth(0, 300);
  grid->setColumnWidth(1, 100);
  grid->setFixedWidth(424);
  auto cell = [](const QString &text, bool header) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(header ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
  };
  grid->setItem(0, 0, cell(Texts::tr("Название"), true));
  grid->setItem(0, 1, cell(Texts::tr("Масштаб"), true));
  for (int r = 0; r < int(rows.size()); ++r) {
    grid->setItem(r + 1, 0, cell(rows[r].first, false));
    grid->setItem(r + 1, 1, cell(rows[r].second, false));
  }
  grid->show();
  grid->setCurrentCell(base.Current + 1, 0);
  grid->selectRow(base.Current + 1);
}
