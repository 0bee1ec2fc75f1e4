// Filling the scale list and the scale grid from the catalogue.

#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>

#include "scales/MastWidgets.h"
#include "scales/Mastmetods.h"
#include "support/ScaleFixtures.h"
#include "support/TestSupport.h"

namespace {

// Fills a combo box and a table from small in-memory catalogues and checks the texts, selection,
// widths and visibility they end up with, and that no change signal comes out. Each test refills
// one widget with catalogues of different sizes, so leftovers of an earlier fill would show. The
// helper makes scales of 0.5, 1.0, 1.5 and so on micrometres per pixel and sets the active index
// last, because adding a scale makes that scale active.
MastBase Catalogue(int n, int current) {
  MastBase base;
  base.SetDefaults();
  for (int i = 0; i < n; ++i) {
    base.AddEntry(immtest::MakeScale(QStringLiteral("Объектив %1").arg(i), 0.5f * (i + 1), -6));
  }
  base.Current = quint16(current);
  return base;
}

TEST(MastWidgets, NameListSelectsTheActiveScaleWithoutChangeSignals) {
  QComboBox list;
  // This item must be gone after the first fill: the count is then 3, not 4.
  list.addItem(QStringLiteral("старое"));
  QSignalSpy changed(&list, &QComboBox::currentIndexChanged);
  FillNameList(Catalogue(3, 1), &list);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.itemText(0), QStringLiteral("Объектив 0"));
  EXPECT_EQ(list.itemText(2), QStringLiteral("Объектив 2"));
  EXPECT_EQ(list.currentIndex(), 1);
  FillNameList(Catalogue(0, 0), &list);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.currentIndex(), -1);
  EXPECT_EQ(changed.count(), 0);
}

TEST(MastWidgets, ScaleGridRowsHeaderAndSelection) {
  QWidget form;
  form.resize(500, 300);
  auto *grid = new QTableWidget(&form);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  form.show();
  QSignalSpy cellChanged(grid, &QTableWidget::currentCellChanged);

  // Two scales need three rows because row 0 holds the captions, so active index 1 is row 2. Its
  // value is 0.5 * 2 = 1, hence "1,0000".
  FillScaleGrid(Catalogue(2, 1), grid);
  EXPECT_FALSE(grid->isHidden());
  ASSERT_EQ(grid->rowCount(), 3);
  ASSERT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Название"));
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Масштаб"));
  EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Объектив 0"));
  EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("Объектив 1"));
  EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("1 : 1,0000 мкм"));
  EXPECT_EQ(grid->columnWidth(0), 300);
  EXPECT_EQ(grid->columnWidth(1), 100);
  EXPECT_EQ(grid->width(), 424);
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_TRUE(grid->item(2, 0)->isSelected());
  EXPECT_FALSE(grid->item(1, 0)->isSelected());
  EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->item(2, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(cellChanged.count(), 0);

  FillScaleGrid(Catalogue(5, 0), grid);
  EXPECT_EQ(grid->rowCount(), 6);
  EXPECT_EQ(grid->currentRow(), 1);
  // An empty catalogue hides the grid; the fill after it must show it again.
  FillScaleGrid(Catalogue(0, 0), grid);
  EXPECT_TRUE(grid->isHidden());
  FillScaleGrid(Catalogue(1, 0), grid);
  EXPECT_FALSE(grid->isHidden());
}

}  // namespace
