/*
 * Builds and runs the window in which the scales of a catalogue are listed, added, edited,
 * deleted, moved and sorted. The button handlers change Base at once, then refill the grid with
 * FillScaleGrid and, where the count or the active scale can change, recompute the enabled
 * buttons; a selection in the grid in turn sets Base->Current. The diagonal and the colour stay in
 * their widgets from FormShow until FormHide, which done() calls on closing. Base must be set
 * before the window is shown; without it the handlers that touch scales return at once.
 */
#include "scales/MastabDialog.h"
#include "base/AppTitle.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "workspace/Artwork.h"
#include "scales/MSTDLG.h"
#include "scales/MastWidgets.h"
#include "scales/Mastmetods.h"
#include "scales/ModalResult.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(MastabDialog)
};

}  // namespace

TMastForm *MastForm = nullptr;

// ---------------------------------------------------------------------------

TColorShape::TColorShape(QWidget *parent) : QWidget(parent) {}

void TColorShape::setBrushColor(const QColor &c) {
  brush_ = c;
  // Only schedules a repaint; the new colour appears when Qt next calls paintEvent.
  update();
}

void TColorShape::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(brush_);
  // A 1-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and height,
  // so both shrink by one to keep the right and bottom edges inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorShape::mousePressEvent(QMouseEvent *e) { emit mouseDown(e->button()); }

// ---------------------------------------------------------------------------

namespace {

// The usual client size. The constructor may widen it for long labels, and it adds the check box's
// row below this height.
constexpr int kClientWidth = 435, kClientHeight = 287;

// Makes a flat icon button of fixed size and appends it to the bar, so the order of the calls is
// the order on screen. The bar owns the button.
QToolButton *MakeToolButton(QToolBar *bar, const char *name, const QString &hint, const char *icon) {
  auto *b = new QToolButton(bar);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(hint);
  b->setIcon(ToolIcon(QLatin1String(icon)));
  b->setIconSize(QSize(36, 36));
  b->setFixedSize(43, 42);
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

QFrame *MakeLoweredPanel(QWidget *parent, const char *name, QRect geometry) {
  auto *f = new QFrame(parent);
  f->setObjectName(QLatin1String(name));
  f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  f->setGeometry(geometry);
  return f;
}

// A diagonal of 1 to 65535 mm from the text, read as a strict whole number.
bool ParseDiagonal(const QString &text, quint16 *value) {
  // The number is read as an int and checked before it is narrowed: 70000 is refused here, while a
  // direct cast to quint16 would wrap it to 4464. Blanks around the digits are accepted, "355.5"
  // and an empty text are not, and on failure *value keeps what it held.
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (!ok || v < 1 || v > 65535) return false;
  *value = quint16(v);
  return true;
}

}  // namespace

// Creates the widgets once, as children that Qt deletes with the dialog. No scale is read here,
// since Base is still null; the values come later through FormShow and FillScaleGrid.
TMastForm::TMastForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MastForm"));
  setWindowTitle(Texts::tr("Список масштабов"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(36, 36));
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  AddMastButton = MakeToolButton(ToolBar1, "AddMastButton", Texts::tr("Добавить масштаб"), "add");
  EditMastButton = MakeToolButton(ToolBar1, "EditMastButton", Texts::tr("Редактировать масштаб"), "edit");
  DelMastButton = MakeToolButton(ToolBar1, "DelMastButton", Texts::tr("Удалить масштаб"), "delete");
  ToolBar1->addSeparator();
  UpButton = MakeToolButton(ToolBar1, "UpButton", Texts::tr("Переместить вверх"), "up");
  DnButton = MakeToolButton(ToolBar1, "DnButton", Texts::tr("Переместить вниз"), "down");
  ToolBar1->addSeparator();
  UpSortButton = MakeToolButton(ToolBar1, "UpSortButton", Texts::tr("Сортировать по возрастанию"), "sortup");
  DnSortButton = MakeToolButton(ToolBar1, "DnSortButton", Texts::tr("Сортировать по убыванию"), "sortdown");
  auto *gap = new QWidget(ToolBar1);  // the wide separator: pushes "Закрыть" to the right end
  gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  ToolBar1->addWidget(gap);
  CloseButton = MakeToolButton(ToolBar1, "CloseButton", Texts::tr("Закрыть"), "exit");

  MastGrid = new QTableWidget(this);
  MastGrid->setObjectName(QStringLiteral("MastGrid"));
  MastGrid->setGeometry(4, 52, 425, 193);
  MastGrid->horizontalHeader()->hide();
  MastGrid->verticalHeader()->hide();
  MastGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A style's own minimum section height can exceed 20 pixels and would override the default size
  // set next, so the minimum is lowered first.
  MastGrid->verticalHeader()->setMinimumSectionSize(1);
  MastGrid->verticalHeader()->setDefaultSectionSize(20);
  MastGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  MastGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  MastGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MastGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MastGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MastGrid->setWordWrap(false);
  MastGrid->setTextElideMode(Qt::ElideNone);
  {
    // Small enough for a label such as "1 : 1,0000 пикс" to fit the
    // 100-pixel scale column.
    QFont f = MastGrid->font();
    f.setPointSizeF(qMin(f.pointSizeF(), 8.0));
    MastGrid->setFont(f);
  }
  {
    QPalette pal = MastGrid->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    MastGrid->setPalette(pal);
  }
  // Stays hidden until FillScaleGrid finds at least one scale to show.
  MastGrid->hide();

  // The two panels share the row under the grid; their labels are measured
  // in the font in use so that neither text is cut, and the dialog grows
  // beyond its usual width when a large font needs it.
  Panel1 = MakeLoweredPanel(this, "Panel1", QRect());
  Label1 = new QLabel(Texts::tr("Диагональ экрана монитора"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  ScDiag = new QLineEdit(QStringLiteral("355"), Panel1);
  ScDiag->setObjectName(QStringLiteral("ScDiag"));
  Label2 = new QLabel(Texts::tr("мм"), Panel1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Panel2 = MakeLoweredPanel(this, "Panel2", QRect());
  Label3 = new QLabel(Texts::tr("Цвет размерной шкалы"), Panel2);
  Label3->setObjectName(QStringLiteral("Label3"));
  ColorShape = new TColorShape(Panel2);
  ColorShape->setObjectName(QStringLiteral("ColorShape"));
  {
    // Label1, ScDiag and Label2 are laid out from left to right, x being the left edge of the
    // latest one. With label widths of 150, 18 and 130 the edit field starts at 160 and Label2 at
    // 204, Panel1 is 228 wide, and Panel2 starts at 236.
    constexpr int kTop = 250, kHeight = 33, kPad = 6, kGap = 4, kEditWidth = 40, kRowTop = 6, kRowHeight = 21;
    const int w1 = Label1->sizeHint().width(), w2 = Label2->sizeHint().width(), w3 = Label3->sizeHint().width();
    int x = kPad;
    Label1->setGeometry(x, kRowTop, w1, kRowHeight);
    ScDiag->setGeometry(x += w1 + kGap, kRowTop, kEditWidth, kRowHeight);
    Label2->setGeometry(x += kEditWidth + kGap, kRowTop, w2, kRowHeight);
    const int panel1Width = x + w2 + kPad;
    Panel1->setGeometry(4, kTop, panel1Width, kHeight);
    const int panel2Left = 4 + panel1Width + kGap;
    const int shapeLeft = kPad + w3 + kGap;
    constexpr int kMinShapeWidth = 34;
    // Panel2 takes what Panel1 leaves, but the colour field must keep at least 34 pixels. In the
    // example above 236 + 140 + 34 + 6 + 4 = 420 fits into 435, and the field gets 49 pixels; with
    // a Label3 of 160 the sum is 450, the dialog widens to that, and the field gets exactly 34.
    const int clientWidth = qMax(kClientWidth, panel2Left + shapeLeft + kMinShapeWidth + kPad + 4);
    const int panel2Width = clientWidth - 4 - panel2Left;
    Label3->setGeometry(kPad, kRowTop, w3, kRowHeight);
    ColorShape->setGeometry(shapeLeft, kRowTop, panel2Width - kPad - shapeLeft, kRowHeight);
    Panel2->setGeometry(panel2Left, kTop, panel2Width, kHeight);
    FollowPictureBox = new QCheckBox(Texts::tr("Масштаб следует за снимком"), this);
    FollowPictureBox->setObjectName(QStringLiteral("FollowPictureBox"));
    FollowPictureBox->setToolTip(
        Texts::tr("Показанный снимок делает активным масштаб, с которым он снят или сохранён"));
    constexpr int kFollowHeight = 24;
    FollowPictureBox->setGeometry(8, kClientHeight, clientWidth - 16, kFollowHeight - 4);
    setFixedSize(clientWidth, kClientHeight + kFollowHeight);
    ToolBar1->setGeometry(0, 0, clientWidth, 45);
  }

  ColorDialog = new QColorDialog(this);
  ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
  ColorDialog->setOption(QColorDialog::DontUseNativeDialog, true);

  // Connected last, after the widgets have their first contents, so that building the dialog runs
  // no handler.
  connect(AddMastButton, &QToolButton::clicked, this, &TMastForm::AddMastButtonClick);
  connect(EditMastButton, &QToolButton::clicked, this, &TMastForm::EditMastButtonClick);
  connect(DelMastButton, &QToolButton::clicked, this, &TMastForm::DelMastButtonClick);
  connect(UpButton, &QToolButton::clicked, this, &TMastForm::UpButtonClick);
  connect(DnButton, &QToolButton::clicked, this, &TMastForm::DnButtonClick);
  connect(UpSortButton, &QToolButton::clicked, this, &TMastForm::UpSortButtonClick);
  connect(DnSortButton, &QToolButton::clicked, this, &TMastForm::DnSortButtonClick);
  connect(CloseButton, &QToolButton::clicked, this, &TMastForm::CloseButtonClick);
  // The selection, not the click: keyboard moves pick a scale too, and a
  // click on the caption row (not selectable) picks none.
  connect(MastGrid, &QTableWidget::itemSelectionChanged, this, &TMastForm::MastGridClick);
  // A double click on a scale's row edits that scale (its first click made
  // it the active one); the caption row is no scale.
  connect(MastGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // The button's state is tested because a double click bypasses the button, which is disabled
    // when there are no scales.
    if (row >= 1 && EditMastButton->isEnabled()) EditMastButtonClick();
  });
  connect(ColorShape, &TColorShape::mouseDown, this, [this](Qt::MouseButton) { ColorShapeMouseDown(); });
}

void TMastForm::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // A spontaneous show event comes from the window system, for instance when a minimised window is
  // restored. Running FormShow then would overwrite a diagonal or colour the user has changed but
  // not yet handed to Base.
  if (!e->spontaneous()) FormShow();
}

// The one way out for the close button, Escape and the title bar. FormHide runs first, while the
// dialog is still visible as the parent of a possible error message, and it runs whatever the
// result is.
void TMastForm::done(int result) {
  FormHide();
  QDialog::done(result);
}

// Replaces QDialog's own result code with mrCancel; going through done() keeps the diagonal and
// colour from being lost on Escape.
void TMastForm::reject() { done(mrCancel); }

// Derives the buttons' state from Count and Current alone, so it has to follow a change of either.
// The general rule comes first, and the ends of the list then switch off single buttons: with one
// scale both UpButton and DnButton end up disabled.
void TMastForm::UpdateButtons() {
  const int count = Base ? Base->Count : 0;
  const int current = Base ? Base->Current : 0;
  const bool any = count > 0;
  for (QToolButton *b : {DelMastButton, EditMastButton, UpButton, DnButton, UpSortButton, DnSortButton})
    b->setEnabled(any);
  if (current == 0) UpButton->setEnabled(false);
  // In int arithmetic an empty catalogue gives count - 1 = -1, so the comparison holds without
  // wrapping.
  if (current >= count - 1) DnButton->setEnabled(false);
  // A full catalogue has no free slot, and AddEntry would drop the new scale without a word.
  AddMastButton->setEnabled(Base && count < Base->Capacity);
}

// Loads the buttons, the diagonal and the colour from Base. The grid and FollowPictureBox are left
// as they are, so they must be ready before the dialog is shown.
void TMastForm::FormShow() {
  UpdateButtons();
  if (!Base) return;
  ScDiag->setText(QString::number(Base->ScreenDiagonal));
  ColorShape->setBrushColor(Base->OverlayColor());
}

void TMastForm::FormHide() {
  if (!Base) return;
  quint16 diagonal = 0;
  if (ParseDiagonal(ScDiag->text(), &diagonal)) {
    Base->ScreenDiagonal = diagonal;
  } else {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    Texts::tr("\"%1\" не является правильным целым числом от 1 до 65535.\n"
                                   "Диагональ экрана остаётся прежней: %2 мм.")
                        .arg(ScDiag->text())
                        .arg(Base->ScreenDiagonal),
                    QMessageBox::Ok, this);
    box.exec();
  }
  // Only the three colour channels are stored; the catalogue has no place for an alpha value.
  const QColor c = ColorShape->brushColor();
  Base->OverlayRed = quint8(c.red());
  Base->OverlayGreen = quint8(c.green());
  Base->OverlayBlue = quint8(c.blue());
}

void TMastForm::AddMastButtonClick() {
  if (!Base || !MstDialog) return;
  // Slot Count is the first free one, so the editor opens with the blank scale's values. The
  // catalogue changes only after the editor is confirmed with mrOk.
  MstDialog->ShowEntry(Base->GetEntry(Base->Count));
  if (MstDialog->exec() != mrOk) return;
  Base->AddEntry(MstDialog->ReadEntry());
  FillScaleGrid(*Base, MastGrid);
  UpdateButtons();
}

// Edits a copy of the active scale and puts it back into the same slot. Count and Current stay the
// same, so the buttons need no update.
void TMastForm::EditMastButtonClick() {
  if (!Base || !MstDialog) return;
  MstDialog->ShowEntry(Base->GetEntry(Base->Current));
  if (MstDialog->exec() != mrOk) return;
  Base->ReplaceEntry(MstDialog->ReadEntry(), Base->Current);
  FillScaleGrid(*Base, MastGrid);
}

void TMastForm::DelMastButtonClick() {
  if (!Base) return;
  QMessageBox box(QMessageBox::Question, Texts::tr("Удаление масштаба"),
                  Texts::tr("Удалить выбранный масштаб?"), QMessageBox::Yes | QMessageBox::No, this);
  if (box.exec() != QMessageBox::Yes) return;
  // DeleteCurrent picks the new active scale itself, so the buttons and the grid are refreshed
  // after it. Deleting the last remaining scale makes FillScaleGrid hide the grid.
  Base->DeleteCurrent();
  UpdateButtons();
  FillScaleGrid(*Base, MastGrid);
}

void TMastForm::UpButtonClick() {
  if (!Base) return;
  // The active scale moves and stays active, because SwapEntries sets Current to its second
  // argument. For the first scale that argument would be -1, which means Current there and swaps
  // nothing; UpdateButtons disables the button in that case anyway.
  Base->SwapEntries(Base->Current, Base->Current - 1);
  UpdateButtons();
  FillScaleGrid(*Base, MastGrid);
}

void TMastForm::DnButtonClick() {
  if (!Base) return;
  // For the last scale Current + 1 equals Count, which SwapEntries refuses.
  Base->SwapEntries(Base->Current, Base->Current + 1);
  UpdateButtons();
  FillScaleGrid(*Base, MastGrid);
}

// "По возрастанию" means by increasing magnification: the largest physical
// pixel (pixel scales) first.
void TMastForm::UpSortButtonClick() {
  if (!Base) return;
  // Sorting resets Current to 0, so the first row is selected afterwards and the buttons change
  // with it.
  Base->SortByPixelSizeDescending();
  FillScaleGrid(*Base, MastGrid);
  UpdateButtons();
}

void TMastForm::DnSortButtonClick() {
  if (!Base) return;
  Base->SortByPixelSizeAscending();
  FillScaleGrid(*Base, MastGrid);
  UpdateButtons();
}

void TMastForm::CloseButtonClick() { done(mrCancel); }

// Turns the selected grid row into the active scale. Row 0 holds the captions, so grid row 3 means
// scale 2; rows outside 1 to Count change nothing in Base.
void TMastForm::MastGridClick() {
  if (!Base) return;
  const QModelIndexList rows = MastGrid->selectionModel()->selectedRows();
  const int row = rows.isEmpty() ? -1 : rows.first().row();
  if (row < 1 || row > Base->Count) {
    // Nothing or the caption row: the active scale stays, and stays selected.
    SelectActiveRow();
    return;
  }
  Base->Current = quint16(row - 1);
  UpdateButtons();
}

// Puts the selection back on the active scale. The signals are blocked because MastGridClick calls
// this from within a selection change, and an unblocked selection would call it again.
void TMastForm::SelectActiveRow() {
  if (!Base || Base->Count == 0) return;
  const QSignalBlocker block(MastGrid);
  const QSignalBlocker blockSelection(MastGrid->selectionModel());
  MastGrid->setCurrentCell(Base->Current + 1, 0);
  MastGrid->selectRow(Base->Current + 1);
}

// The chosen colour goes into ColorShape only; Base receives it in FormHide. Cancelling the colour
// dialog leaves the field as it was.
void TMastForm::ColorShapeMouseDown() {
  ColorDialog->setCurrentColor(ColorShape->brushColor());
  if (ColorDialog->exec() == QDialog::Accepted) ColorShape->setBrushColor(ColorDialog->selectedColor());
}
