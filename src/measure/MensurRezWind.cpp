/*
 * Shows the outcome of one measurement as label and value rows under a header row, and can copy
 * the table as text. A filler sets the row count, writes the cells, then calls FitToRows, which
 * stacks grid, button and window to the new height. The grid is reused between results, so a
 * filler replaces the previous rows while the header written by the constructor stays. UnitName is
 * read while a filler runs and must be set before it.
 */
#include "measure/MensurRezWind.h"

#include <QCoreApplication>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <cmath>

#include "base/UiLanguage.h"

#include "measure/MensurLog.h"
#include "base/NumberText.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MensurRezWind)
};

}  // namespace

TMensurRezForm *MensurRezForm = nullptr;

namespace {

constexpr int kClientWidth = 307;
constexpr int kGridLeft = 4, kGridTop = 4;
constexpr int kGridClientWidth = 296;
// Cell widths as drawn; Qt counts the grid line into the column, so each
// column is one pixel wider than its cell and the two fill the 296 pixels.
constexpr int kLabelColumnWidth = 214, kValueColumnWidth = 80;
constexpr int kButtonLeft = 228, kButtonWidth = 75, kButtonHeight = 25;
// A decimal exponent, not a digit count: FormatValue turns -2 into two decimals, so 12.345 is
// shown with two digits after the separator.
constexpr std::int8_t kTwoDecimals = -2;

// Cuts towards zero without rounding: 120.7 gives 120 and -3.7 gives -3.
QString Truncated(float v) { return FormatInteger(static_cast<long long>(std::trunc(double(v)))); }

}  // namespace

TMensurRezForm::TMensurRezForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MensurRezForm"));
  setWindowTitle(Texts::tr("Результат измерения"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

  RezTab = new QTableWidget(this);
  RezTab->setObjectName(QStringLiteral("RezTab"));
  RezTab->horizontalHeader()->hide();
  RezTab->verticalHeader()->hide();
  RezTab->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RezTab->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  RezTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RezTab->setSelectionMode(QAbstractItemView::NoSelection);
  RezTab->setFocusPolicy(Qt::NoFocus);
  RezTab->setWordWrap(false);
  // Must be read before the default section size is changed below; otherwise the grid line pixel
  // would be counted twice, here and in FitToRows.
  defaultRowHeight_ = RezTab->verticalHeader()->defaultSectionSize();
  RezTab->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  RezTab->verticalHeader()->setMinimumSectionSize(1);
  RezTab->verticalHeader()->setDefaultSectionSize(defaultRowHeight_ + 1);
  RezTab->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  RezTab->setColumnCount(2);
  // With the grid line pixel the columns take 215 + 81 = 296, exactly kGridClientWidth, so no
  // strip stays empty and nothing is cut while the scroll bars are off.
  RezTab->setColumnWidth(0, kLabelColumnWidth + 1);
  RezTab->setColumnWidth(1, kValueColumnWidth + 1);
  const int frame = RezTab->frameWidth();
  // The frame lies outside the viewport, so it is added on both sides. The height 120 is
  // provisional; FitToRows replaces it.
  RezTab->setGeometry(kGridLeft, kGridTop, kGridClientWidth + 2 * frame, 120);

  CloseButton = new QPushButton(Texts::tr("Закрыть"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setGeometry(kButtonLeft, 128, kButtonWidth, kButtonHeight);
  CloseButton->setDefault(true);

  connect(CloseButton, &QPushButton::clicked, this, &TMensurRezForm::CloseButtonClick);

  // The row has to exist before SetCell can place items in it.
  SetRowCount(1);
  SetCell(0, 0, Texts::tr("Параметр"));
  SetCell(0, 1, Texts::tr("Результат"));
  FitToRows();
  move(273, 107);
}

void TMensurRezForm::CloseButtonClick() { done(QDialog::Accepted); }  // modal result OK, 1

// A cell without an item contributes an empty string, so a row keeps its two columns.
void TMensurRezForm::CopyRows() {
  QList<QStringList> rows;
  for (int r = 0; r < RezTab->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < 2; ++c) row << (RezTab->item(r, c) ? RezTab->item(r, c)->text() : QString());
    rows << row;
  }
  QApplication::clipboard()->setText(ClipboardText(rows));
}

// The grid takes no focus, so Ctrl+C arrives here rather than in the table. Other keys must go on
// to QDialog, which handles Enter and Escape.
void TMensurRezForm::keyPressEvent(QKeyEvent *event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyRows();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Shrinking deletes the items of the dropped rows; growing adds rows without items, which SetCell
// then creates. Going from a circle (6) to a line (3) drops rows 3 to 5.
void TMensurRezForm::SetRowCount(int rows) { RezTab->setRowCount(rows); }

void TMensurRezForm::SetCell(int row, int column, const QString &text) {
  QTableWidgetItem *item = RezTab->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // Enabled keeps the text from being greyed; leaving out the other flags makes the cell neither
    // selectable nor editable.
    item->setFlags(Qt::ItemIsEnabled);
    // The header row and the label column look like fixed grid cells.
    if (row == 0 || column == 0) item->setBackground(palette().brush(QPalette::Button));
    // The table owns the item from here on, so later calls find it and change just its text.
    RezTab->setItem(row, column, item);
  }
  item->setText(text);
}

// The label must be marked with QT_TR_NOOP inside this class, because tr looks it up in the
// context of the form, not that of Texts.
QString TMensurRezForm::WithUnit(const char *label) const {
  return tr(label) + QStringLiteral(", ") + base::ShownUnitName(UnitName);
}

void TMensurRezForm::ShowLineResult(float length, float angle) {
  SetRowCount(3);
  SetCell(1, 0, WithUnit(QT_TR_NOOP("Длина")));
  SetCell(1, 1, FormatValue(length, kTwoDecimals));
  SetCell(2, 0, Texts::tr("Угол, град"));
  SetCell(2, 1, FormatValue(angle, kTwoDecimals));
  FitToRows();
}

void TMensurRezForm::ShowAngleResult(float angle) {
  SetRowCount(2);
  SetCell(1, 0, Texts::tr("Угол, град"));
  // Degrees and whole minutes, unlike the decimal degrees of a line: 45.5 reads 45°30'.
  SetCell(1, 1, FormatDegMin(angle));
  FitToRows();
}

void TMensurRezForm::ShowCircleResult(const CircleResult &circle) {
  SetRowCount(6);
  SetCell(1, 0, WithUnit(QT_TR_NOOP("Радиус")));
  SetCell(1, 1, FormatValue(circle.Radius, kTwoDecimals));
  SetCell(2, 0, WithUnit(QT_TR_NOOP("Диаметр")));
  SetCell(2, 1, FormatValue(circle.Diameter, kTwoDecimals));
  // The digit follows the unit directly, so the label ends in a square unit.
  SetCell(3, 0, WithUnit(QT_TR_NOOP("Площадь круга")) + QLatin1Char('2'));
  SetCell(3, 1, FormatValue(circle.Area, kTwoDecimals));
  SetCell(4, 0, WithUnit(QT_TR_NOOP("Длина окружности")));
  SetCell(4, 1, FormatValue(circle.Circumference, kTwoDecimals));
  SetCell(5, 0, Texts::tr("Координаты центра, пикс"));
  // The centre is in display pixels and is not scaled, hence the fixed unit in its label; 120.7
  // and 85.2 give 120;85.
  SetCell(5, 1, Truncated(circle.CenterX) + QLatin1Char(';') + Truncated(circle.CenterY));
  FitToRows();
}

void TMensurRezForm::ShowQuadResult(const QuadResult &quad) {
  SetRowCount(6);
  SetCell(1, 0, WithUnit(QT_TR_NOOP("Большая диагональ")));
  SetCell(1, 1, FormatValue(quad.GreaterDiagonal, kTwoDecimals));
  SetCell(2, 0, WithUnit(QT_TR_NOOP("Меньшая диагональ")));
  SetCell(2, 1, FormatValue(quad.SmallerDiagonal, kTwoDecimals));
  SetCell(3, 0, WithUnit(QT_TR_NOOP("Средняя диагональ")));
  SetCell(3, 1, FormatValue(quad.MeanDiagonal, kTwoDecimals));
  SetCell(4, 0, WithUnit(QT_TR_NOOP("Площадь")) + QLatin1Char('2'));
  SetCell(4, 1, FormatValue(quad.Area, kTwoDecimals));
  SetCell(5, 0, WithUnit(QT_TR_NOOP("Периметр")));
  SetCell(5, 1, FormatValue(quad.Perimeter, kTwoDecimals));
  FitToRows();
}

// The order matters, as the button is placed from the new grid height and the window from the new
// button position. With a default row height of 24, a 1-pixel frame and 3 rows, the grid is 3 * 25
// + 2 = 77 high, the button sits at 4 + 77 + 4 = 85 and the window is 85 + 25 + 4 = 114 high.
void TMensurRezForm::FitToRows() {
  const int rowHeight = defaultRowHeight_ + 1;
  for (int r = 0; r < RezTab->rowCount(); ++r) RezTab->setRowHeight(r, rowHeight);
  const int frame = RezTab->frameWidth();
  RezTab->resize(RezTab->width(), rowHeight * RezTab->rowCount() + 2 * frame);
  CloseButton->move(CloseButton->x(), RezTab->y() + RezTab->height() + 4);
  setFixedSize(kClientWidth, CloseButton->y() + CloseButton->height() + 4);
}
