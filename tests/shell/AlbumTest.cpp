#include <QHelpEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include "workspace/DrawGrid.h"
#include "ShellFixture.h"

namespace {

class AlbumTest : public MainWindowTest {
protected:
  // Gives the album a client area `w` wide (scroll bars come and go with
  // the layout, so it may take a few tries).
  static void setClientWidth(TDrawGrid *grid, int w) {
    for (int i = 0; i < 4 && grid->clientWidth() != w; ++i) {
      grid->resize(grid->width() + w - grid->clientWidth(), 500);
      QApplication::processEvents();
    }
    ASSERT_EQ(grid->clientWidth(), w);
    MainForm->FormResize();
  }
};

// With 40 pictures every width gets as many whole cells as it holds: the
// last column is never cut off behind a horizontal scroll bar.
TEST_F(AlbumTest, ColumnsFitTheWidthWithoutHorizontalScrolling) {
  createWindow();
  QStringList paths;
  for (int i = 0; i < 40; ++i) paths << makeImage(QStringLiteral("p%1.png").arg(i), 16, 12, i + 1);
  openFiles(paths);
  MainForm->PageControl1->setCurrentWidget(MainForm->TabSheetAlbum);
  TDrawGrid *grid = MainForm->DrawGridAlbum;
  // client width -> columns (cells of 128 with grid lines of 3 between them)
  const struct { int width, cols; } cases[] = {{130, 1}, {259, 2}, {500, 3}, {520, 3}, {521, 4}, {800, 6}, {1000, 7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    setClientWidth(grid, c.width);
    EXPECT_EQ(grid->colCount(), c.cols);
    EXPECT_EQ(grid->rowCount(), (40 + c.cols - 1) / c.cols);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    const QRect last = grid->cellRect(grid->colCount() - 1, 0);
    EXPECT_LE(last.right(), grid->clientWidth() - 1);
  }
}

// Each tile tells its file's name; a double click on a tile shows that
// picture on the image page.
TEST_F(AlbumTest, TilesTellTheirFileAndADoubleClickShowsThePicture) {
  createWindow();
  QStringList paths;
  for (int i = 0; i < 5; ++i) paths << makeImage(QStringLiteral("снимок %1.png").arg(i), 40 + i, 30, i + 1);
  openFiles(paths);
  MainForm->PageControl1->setCurrentWidget(MainForm->TabSheetAlbum);
  TDrawGrid *grid = MainForm->DrawGridAlbum;
  setClientWidth(grid, 400);  // 3 columns
  ASSERT_EQ(grid->colCount(), 3);
  for (int index : {0, 4}) {
    const QPoint at = grid->cellRect(index % 3, index / 3).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible()) << index;
    EXPECT_EQ(QToolTip::text(), QStringLiteral("снимок %1.png").arg(index));
  }
  // Past the last tile: no tip.
  const QPoint empty = grid->cellRect(2, 1).center();
  QHelpEvent none(QEvent::ToolTip, empty, grid->viewport()->mapToGlobal(empty));
  QApplication::sendEvent(grid->viewport(), &none);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << QToolTip::text().toStdString();

  const QPoint tile = grid->cellRect(1, 0).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, tile);
  EXPECT_EQ(MainForm->PageControl1->currentWidget(), MainForm->TabSheetImage);
  EXPECT_EQ(MainForm->SelectedIndex(), 1);
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(41, 30));
  // A double click on an empty cell stays in the album.
  MainForm->PageControl1->setCurrentWidget(MainForm->TabSheetAlbum);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, empty);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_EQ(MainForm->PageControl1->currentWidget(), MainForm->TabSheetAlbum);
}

}  // namespace
