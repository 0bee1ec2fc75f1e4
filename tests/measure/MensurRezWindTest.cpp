/*
 * Fills the measurement result window through each of its Show calls and compares the table cell
 * by cell with the expected texts, then checks that the window has taken the size of the table.
 * The fixture shows one form under a Russian locale with millimetres as the unit, and pending
 * events are processed before geometry is read. Two helpers carry the checks: one for the cell
 * texts, one for the pixel arithmetic of grid, button and window. The remaining tests cover
 * colours, a change of unit and locale, and closing the modal window.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <functional>
#include <vector>

#include "measure/MensurRezWind.h"
#include "support/TestSupport.h"

namespace {

using Rows = std::vector<std::pair<const char *, const char *>>;

// A cell without an item yields a marker text, so the comparison fails readably instead of
// dereferencing null.
QString Cell(const TMensurRezForm &f, int row, int column) {
  const QTableWidgetItem *item = f.RezTab->item(row, column);
  return item ? item->text() : QStringLiteral("<none>");
}

// The header row, then the given rows, and nothing else.
void ExpectTable(const TMensurRezForm &f, const Rows &rows) {
  // The extra one is the header row. A wrong count leaves this helper only; the calling test goes
  // on to its next check.
  ASSERT_EQ(f.RezTab->rowCount(), int(rows.size()) + 1);
  EXPECT_EQ(Cell(f, 0, 0), QStringLiteral("Параметр"));
  EXPECT_EQ(Cell(f, 0, 1), QStringLiteral("Результат"));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Cell(f, int(i) + 1, 0), QString::fromUtf8(rows[i].first)) << "row " << i + 1;
    EXPECT_EQ(Cell(f, int(i) + 1, 1), QString::fromUtf8(rows[i].second)) << "row " << i + 1;
  }
}

// Grid, button and window follow the row count.
void ExpectFitted(const TMensurRezForm &f) {
  const int rows = f.RezTab->rowCount();
  // The added pixel is the grid line that belongs to each row.
  const int rowHeight = f.DefaultRowHeight() + 1;
  // The contents rectangle leaves out the frame, so the rows alone must fill it; its width of 296
  // is the two columns, 215 + 81.
  EXPECT_EQ(f.RezTab->contentsRect().height(), rowHeight * rows);
  EXPECT_EQ(f.RezTab->contentsRect().width(), 296);
  // Every row shows whole, and no blank band is left under the last one.
  EXPECT_EQ(f.RezTab->rowViewportPosition(rows - 1) + f.RezTab->rowHeight(rows - 1),
            f.RezTab->viewport()->height());
  EXPECT_EQ(f.CloseButton->y(), f.RezTab->y() + f.RezTab->height() + 4);
  EXPECT_EQ(f.height(), f.CloseButton->y() + f.CloseButton->height() + 4);
  // The button ends at 228 + 75 = 303, which leaves the same margin of 4 at the right as below it.
  EXPECT_EQ(f.width(), 307);
  EXPECT_EQ(f.minimumSize(), f.maximumSize());  // not resizable
}

class RezWindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    form.UnitName = QStringLiteral("мм");
    form.show();
    QApplication::processEvents();
  }
  TMensurRezForm form;
};

TEST_F(RezWindTest, ConstructedWindow) {
  EXPECT_EQ(form.objectName(), QStringLiteral("MensurRezForm"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Результат измерения"));
  EXPECT_EQ(form.RezTab->objectName(), QStringLiteral("RezTab"));
  EXPECT_EQ(form.CloseButton->objectName(), QStringLiteral("CloseButton"));
  EXPECT_EQ(form.CloseButton->text(), QStringLiteral("Закрыть"));
  // Only x and size are fixed here; y depends on the row count and is checked by ExpectFitted.
  EXPECT_EQ(form.CloseButton->geometry(), QRect(228, form.CloseButton->y(), 75, 25));
  EXPECT_EQ(form.RezTab->pos(), QPoint(4, 4));
  EXPECT_EQ(form.RezTab->columnCount(), 2);
  // Cells 214 and 80 wide, each with its grid line.
  EXPECT_EQ(form.RezTab->columnWidth(0), 215);
  EXPECT_EQ(form.RezTab->columnWidth(1), 81);
  EXPECT_EQ(form.RezTab->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(form.RezTab->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(form.RezTab->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(form.RezTab->verticalScrollBar()->isVisible());
  // A second form is needed because the fixture has already set a unit on its own. Its table is
  // the header row alone, the smallest size the window has to fit.
  TMensurRezForm fresh;
  fresh.show();
  QApplication::processEvents();
  EXPECT_TRUE(fresh.UnitName.isEmpty());
  ExpectTable(fresh, {});
  ExpectFitted(fresh);
}

struct FillerCase {
  const char *name;
  std::function<void(TMensurRezForm &)> fill;
  Rows rows;
};

TEST_F(RezWindTest, FillersWriteTheirRowsAndFitTheWindow) {
  CircleResult circle;
  {
    // All three points lie 50 from (100, 100); for the last one, 30² + 40² = 50². The expected
    // area 7853,75 and circumference 314,15 follow from 3.1415 as pi; a more exact pi would give
    // 7853,98 and 314,16.
    const QPoint p[3] = {{150, 100}, {100, 150}, {130, 140}};
    ASSERT_TRUE(MeasureCircle(p, 1.0f, circle));
  }
  QuadResult quad;
  {
    // Corners of a 40 by 30 rectangle, listed with opposite corners next to each other. The
    // expected perimeter of 140 is that of the rectangle, 2 * (40 + 30), whereas joining the
    // points as listed would give 160.
    const QPoint p[4] = {{10, 20}, {50, 50}, {50, 20}, {10, 50}};
    MeasureQuad(p, 1.0f, quad);
  }
  CircleResult leftOfOrigin = circle;
  // Tells truncation from rounding and from flooring: the expected text is "-5;2", while rounding
  // would give -6 and 3, and flooring would turn -5.7 into -6.
  leftOfOrigin.CenterX = -5.7f;
  leftOfOrigin.CenterY = 2.9f;

  const FillerCase cases[] = {
      {"line", [](TMensurRezForm &f) { f.ShowLineResult(25.0f, -90.0f); },
       {{"Длина, мм", "25,00"}, {"Угол, град", "-90,00"}}},
      {"angle", [](TMensurRezForm &f) { f.ShowAngleResult(30.5f); }, {{"Угол, град", "30°30'"}}},
      {"circle", [&](TMensurRezForm &f) { f.ShowCircleResult(circle); },
       {{"Радиус, мм", "50,00"},
        {"Диаметр, мм", "100,00"},
        {"Площадь круга, мм2", "7853,75"},
        {"Длина окружности, мм", "314,15"},
        {"Координаты центра, пикс", "100;100"}}},
      {"circle left of the origin", [&](TMensurRezForm &f) { f.ShowCircleResult(leftOfOrigin); },
       {{"Радиус, мм", "50,00"},
        {"Диаметр, мм", "100,00"},
        {"Площадь круга, мм2", "7853,75"},
        {"Длина окружности, мм", "314,15"},
        {"Координаты центра, пикс", "-5;2"}}},
      {"quad", [&](TMensurRezForm &f) { f.ShowQuadResult(quad); },
       {{"Большая диагональ, мм", "50,00"},
        {"Меньшая диагональ, мм", "50,00"},
        {"Средняя диагональ, мм", "50,00"},
        {"Площадь, мм2", "1200,00"},
        {"Периметр, мм", "140,00"}}},
  };
  // Run the tables twice in a row, so that every table follows a longer
  // and a shorter one: nothing stale may remain.
  for (int round = 0; round < 2; ++round) {
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      c.fill(form);
      // Lets the pending layout work finish, since ExpectFitted reads real widget positions.
      QApplication::processEvents();
      ExpectTable(form, c.rows);
      ExpectFitted(form);
    }
  }
}

TEST_F(RezWindTest, HeaderRowAndLabelColumnLookFixed) {
  form.ShowLineResult(1.0f, 2.0f);
  const QColor header = form.palette().color(QPalette::Button);
  EXPECT_EQ(form.RezTab->item(0, 0)->background().color(), header);
  EXPECT_EQ(form.RezTab->item(0, 1)->background().color(), header);
  // Row 2 is an ordinary result row: its label shares the header colour, while its value cell has
  // no brush of its own.
  EXPECT_EQ(form.RezTab->item(2, 0)->background().color(), header);
  EXPECT_EQ(form.RezTab->item(2, 1)->background().style(), Qt::NoBrush);
  EXPECT_FALSE(form.RezTab->item(2, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(RezWindTest, UnitAndPointSeparator) {
  immtest::LocaleScope locale(QLocale::c());
  form.UnitName = QStringLiteral("пикс");
  // Unit and locale change after the window was built and shown, so both must be taken up when the
  // table is filled. As a float 2.345 lies slightly above the half, hence 2.35.
  form.ShowLineResult(2.345f, 180.0f);
  ExpectTable(form, {{"Длина, пикс", "2.35"}, {"Угол, град", "180.00"}});
}

TEST_F(RezWindTest, CloseButtonEndsWithResultOk) {
  // The fixture has already shown the form; it is hidden so that exec can open it modally.
  form.hide();
  form.ShowAngleResult(90.0f);
  // Has to be set up before exec, which blocks until the window closes; the click arrives from
  // inside that wait.
  auto answered = immtest::answerModal<TMensurRezForm>([](TMensurRezForm *f) { f->CloseButton->click(); });
  EXPECT_EQ(form.exec(), 1);
  EXPECT_TRUE(*answered);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
