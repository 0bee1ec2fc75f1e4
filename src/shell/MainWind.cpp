/*
 * Builds the main window in code and runs its start, layout, saving and closing. The constructor
 * makes the widgets, connects them and then lets FormCreate read the settings and the scale
 * catalogue, so later steps may count on earlier ones. Two conditions steer the tools: whether the
 * working list has entries and whether the current one has a readable picture in WorkBitmap. The
 * list, the album and the picture page follow one selection, which passes through Images. On
 * closing, the catalogue is saved with the scale the user chose, not one that was merely being
 * followed.
 */
#include "shell/MainWind.h"
#include "acquire/scan/Twainmodul.h"

#include <QCoreApplication>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "about/AboutMensurDialog.h"
#include "base/AppSettings.h"
#include "base/ProgramFolder.h"
#include "workspace/Artwork.h"
#include "workspace/DrawGrid.h"
#include "workspace/ImageControl.h"
#include "scales/MastWidgets.h"
#include "scales/MastabDialog.h"
#include "measure/MensurLogWind.h"
#include "shell/MensurStart.h"
#include "workspace/Serviceunit.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  // The context name is part of the key under which translations are looked up; renaming it leaves
  // the texts below untranslated.
  Q_DECLARE_TR_FUNCTIONS(MainWind)
};

}  // namespace

TMainForm *MainForm = nullptr;

namespace {

// Makes an icon-only button in the common size. The hint doubles as the accessible name, since
// there is no caption for a screen reader to read. Buttons with a menu arrow are widened to 55 by
// the caller.
QToolButton *MakeToolButton(QWidget *parent, const char *name, const QString &hint,
                            const QString &icon) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  b->setIcon(ToolIcon(icon));
  b->setIconSize(QSize(36, 36));
  b->setFixedSize(43, 42);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

namespace {

// The active scale's text beside its caption: right-aligned, and drawn in a
// smaller font (down to 70 %) rather than cut when the panel is too narrow
// for it, so that neither its start nor its unit is lost.
class ScaleTextLabel : public QLabel {
public:
  using QLabel::QLabel;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QFont f = font();
    const QRect area = contentsRect();
    // pointSizeF is negative for a font set in pixels; 9 points is the starting size then.
    const qreal full = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
    // From 9 points the floor is 6.3, so the sizes tried are 9, 8.75 and so on down to 6.5. If
    // none fits, the last one tried stays in `f` and is used.
    for (qreal size = full; size >= full * 0.7; size -= 0.25) {
      f.setPointSizeF(size);
      if (QFontMetrics(f).horizontalAdvance(text()) <= area.width()) break;
    }
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(area, int(alignment()), text());
  }
};

}  // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("KORVANE Vizorta Mensur 1.0"));
  setMinimumSize(960, 570);
  // The order matters: Wire connects widgets that both Build methods create, and FormCreate fills
  // and switches those same widgets.
  BuildToolBar();
  BuildPanels();
  Wire();
  InstallKeysAndWheel();
  InstallDrops();
  FormCreate();
}

TMainForm::~TMainForm() {
  // A global that points to another window by now is left alone; one that points here must not
  // outlive the object.
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildToolBar() {
  MainToolBar = new QToolBar(this);
  MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
  MainToolBar->setMovable(false);
  MainToolBar->setFloatable(false);
  MainToolBar->setIconSize(QSize(36, 36));
  // Takes the bar out of the window's context menu, where the user could otherwise hide it.
  MainToolBar->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, MainToolBar);
  QToolBar *tb = MainToolBar;

  OpenButton = MakeToolButton(tb, "OpenButton", Texts::tr("Открыть изображения с диска"), "open");
  ClosePicButton = MakeToolButton(tb, "ClosePicButton", Texts::tr("Закрыть изображение"), "close");
  CloseAllPicButton = MakeToolButton(tb, "CloseAllPicButton", Texts::tr("Закрыть все изображения"), "closeall");
  VideoButton = MakeToolButton(tb, "VideoButton", Texts::tr("Получить видеокадры с WDM устройства"), "video");
  TWAINButton = MakeToolButton(tb, "TWAINButton", Texts::tr("Получить изображение с TWAIN устройства"), "twain");
  ScanMenu = new QMenu(TWAINButton);
  ScanMenu->setObjectName(QStringLiteral("ScanMenu"));
  TWAINButton->setMenu(ScanMenu);
  // The button proper still reports a click while its arrow opens the menu, which is why it is
  // wider than its neighbours.
  TWAINButton->setPopupMode(QToolButton::MenuButtonPopup);
  TWAINButton->setFixedSize(55, 42);
  // Needs ScanMenu to exist already.
  BuildScanMenu();
  for (QToolButton *b : {OpenButton, ClosePicButton, CloseAllPicButton, VideoButton, TWAINButton})
    tb->addWidget(b);
  tb->addSeparator();

  SaveAsButton = MakeToolButton(tb, "SaveAsButton", Texts::tr("Сохранить изображение с заданным именем"), "saveas");
  PrintButton = MakeToolButton(tb, "PrintButton", Texts::tr("Печатать изображение"), "print");
  SaveAnnotatedButton = MakeToolButton(tb, "SaveAnnotatedButton", Texts::tr("Сохранить с разметкой..."),
                                       "saveannotated");
  tb->addWidget(SaveAsButton);
  tb->addWidget(SaveAnnotatedButton);
  tb->addWidget(PrintButton);
  tb->addSeparator();

  ScaleButton = MakeToolButton(tb, "ScaleButton", Texts::tr("Отобразить размерную шкалу"), "scale");
  ScaleButton->setFixedSize(55, 42);
  // Pressed while the overlay is shown: its state, kept in the scale file,
  // would otherwise come back after a restart unseen.
  ScaleButton->setCheckable(true);
  ScaleMenu = new QMenu(ScaleButton);
  ScaleMenu->setObjectName(QStringLiteral("ScaleMenu"));
  ScaleMenuGroup = new QActionGroup(ScaleMenu);
  ScaleMenuGroup->setExclusive(true);
  pm1 = ScaleMenu->addAction(Texts::tr("Отрезок"));
  pm2 = ScaleMenu->addAction(Texts::tr("Перекрестие"));
  pm3 = ScaleMenu->addAction(Texts::tr("Сетка"));
  const char *pmNames[] = {"pm1", "pm2", "pm3"};
  int k = 0;
  for (QAction *a : {pm1, pm2, pm3}) {
    a->setObjectName(QString::fromLatin1(pmNames[k++]));
    a->setCheckable(true);
    ScaleMenuGroup->addAction(a);
  }
  // An exclusive group starts with nothing checked, so one kind is marked here; FormCreate checks
  // the stored kind after the catalogue is loaded.
  pm2->setChecked(true);
  ScaleButton->setMenu(ScaleMenu);
  ScaleButton->setPopupMode(QToolButton::MenuButtonPopup);
  tb->addWidget(ScaleButton);
  tb->addSeparator();

  DiopMinusAction = new QAction(ToolIcon(QStringLiteral("zoomminus")), Texts::tr("Уменьшить изображение на экране"), this);
  DiopNormalAction = new QAction(ToolIcon(QStringLiteral("zoomnormal")), Texts::tr("Установить исходный размер на экране"), this);
  DiopPlusAction = new QAction(ToolIcon(QStringLiteral("zoomplus")), Texts::tr("Увеличить изображение на экране"), this);
  DiopMinusAction->setObjectName(QStringLiteral("DiopMinusAction"));
  DiopNormalAction->setObjectName(QStringLiteral("DiopNormalAction"));
  DiopPlusAction->setObjectName(QStringLiteral("DiopPlusAction"));
  DiopMinusAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  DiopNormalAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  DiopPlusAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
  // Added to the window itself, so the shortcuts work wherever the focus is in it. The buttons
  // below share these actions, and one setEnabled on an action switches both button and shortcut.
  addAction(DiopMinusAction);
  addAction(DiopNormalAction);
  addAction(DiopPlusAction);
  const char *zoomNames[] = {"DiopMinusButton", "DiopNormalButton", "DiopPlusButton"};
  // Addresses of the members, so that the loop can store each new button in its own field.
  QToolButton **zoomButtons[] = {&DiopMinusButton, &DiopNormalButton, &DiopPlusButton};
  QAction *zoomActions[] = {DiopMinusAction, DiopNormalAction, DiopPlusAction};
  for (int i = 0; i < 3; ++i) {
    auto *b = new QToolButton(tb);
    b->setObjectName(QString::fromLatin1(zoomNames[i]));
    b->setDefaultAction(zoomActions[i]);
    b->setIconSize(QSize(36, 36));
    b->setFixedSize(43, 42);
    b->setAutoRaise(true);
    *zoomButtons[i] = b;
    tb->addWidget(b);
  }
  tb->addSeparator();

  NoToolButton = MakeToolButton(tb, "NoToolButton", Texts::tr("Отменить режим измерений"), "notool");
  LineButton = MakeToolButton(tb, "LineButton", Texts::tr("Измерение длины"), "line");
  UgolButton = MakeToolButton(tb, "UgolButton", Texts::tr("Измерение угла"), "angle");
  VectorButton = MakeToolButton(tb, "VectorButton", Texts::tr("Измерение угла по направляющим"), "guideangle");
  CircButton = MakeToolButton(tb, "CircButton", Texts::tr("Измерение параметров окружности"), "circle");
  PolyButton = MakeToolButton(tb, "PolyButton", Texts::tr("Измерение параметров выпуклого четырёхугольника"), "quad");
  ToolButtonDoubleR = MakeToolButton(tb, "ToolButtonDoubleR", Texts::tr("Расстояние между центрами окружностей"), "twocircles");
  ToolGroup = new QButtonGroup(this);
  ToolGroup->setObjectName(QStringLiteral("ToolGroup"));
  ToolGroup->setExclusive(true);
  // The ids follow the order of this list: 0 for NoToolButton, 1 for LineButton, up to 6 for
  // ToolButtonDoubleR. A button put in the middle shifts the ids after it, so code that uses group
  // ids has to change with it.
  int id = 0;
  for (QToolButton *b : {NoToolButton, LineButton, UgolButton, VectorButton, CircButton, PolyButton, ToolButtonDoubleR}) {
    b->setCheckable(true);
    ToolGroup->addButton(b, id++);
    tb->addWidget(b);
  }
  LogButton = MakeToolButton(tb, "LogButton", Texts::tr("Журнал измерений"), "log");
  tb->addWidget(LogButton);
  tb->addSeparator();
  AnnotButton = MakeToolButton(tb, "AnnotButton", Texts::tr("Показать или скрыть разметку измерений на изображении"),
                               "annotations");
  AnnotButton->setCheckable(true);
  tb->addWidget(AnnotButton);
  tb->addSeparator();
  ToolButton8 = MakeToolButton(tb, "ToolButton8", Texts::tr("О программе"), "about");
  ToolButton9 = MakeToolButton(tb, "ToolButton9", Texts::tr("Выход из программы"), "exit");
  tb->addWidget(ToolButton8);
  tb->addWidget(ToolButton9);
}

void TMainForm::BuildPanels() {
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // Dragging the splitter stops at a panel's minimum width instead of making the panel vanish.
  Splitter1->setChildrenCollapsible(false);
  setCentralWidget(Splitter1);

  ImageListPanel = new QWidget(Splitter1);
  ImageListPanel->setObjectName(QStringLiteral("ImageListPanel"));
  ImageListPanel->setMinimumWidth(205);
  // The scale area has no layout of its own; eventFilter catches the panel's resize and has
  // ImageListPanelResize place its widgets.
  ImageListPanel->installEventFilter(this);
  auto *left = new QVBoxLayout(ImageListPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(2);

  Label1 = new QLabel(Texts::tr(" Изображениe"), ImageListPanel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFrameShape(QFrame::Panel);
  Label1->setFrameShadow(QFrame::Raised);
  Label1->setFixedHeight(22);
  left->addWidget(Label1);

  // The scale selection: the calibration button beside the label row and the
  // list, which keeps 52 pixels less than the panel's width.
  auto *scaleArea = new QWidget(ImageListPanel);
  scaleArea->setObjectName(QStringLiteral("ScalePanel"));
  scaleArea->setFixedHeight(46);
  SpeedButton1 = MakeToolButton(scaleArea, "SpeedButton1", Texts::tr("Калибровка"), "calibr");
  SpeedButton1->setGeometry(4, 2, 43, 42);
  Label2 = new QLabel(Texts::tr("Масштаб"), scaleArea);
  Label2->setObjectName(QStringLiteral("Label2"));
  MastLabel = new ScaleTextLabel(scaleArea);
  MastLabel->setObjectName(QStringLiteral("MastLabel"));
  MastLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  MastBox = new QComboBox(scaleArea);
  MastBox->setObjectName(QStringLiteral("MastBox"));
  MastBox->setMaxVisibleItems(30);
  // Keeps a long scale name from widening the box, and with it the panel's minimum width.
  MastBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  left->addWidget(scaleArea);

  WorkImageList = new QListWidget(ImageListPanel);
  WorkImageList->setObjectName(QStringLiteral("WorkImageList"));
  // Lets eventFilter see the list's key presses before the list handles them.
  WorkImageList->installEventFilter(this);
  left->addWidget(WorkImageList, 1);

  PropGrid = new QTableWidget(5, 2, ImageListPanel);
  PropGrid->setObjectName(QStringLiteral("PropGrid"));
  PropGrid->horizontalHeader()->hide();
  PropGrid->verticalHeader()->hide();
  PropGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PropGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PropGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PropGrid->setSelectionMode(QAbstractItemView::NoSelection);
  PropGrid->setFocusPolicy(Qt::NoFocus);
  PropGrid->setTextElideMode(Qt::ElideNone);
  {
    // Small enough for "Площадь, мкм2" to fit the 100-pixel label column.
    QFont f = PropGrid->font();
    f.setPointSizeF(qMin(f.pointSizeF(), 8.0));
    PropGrid->setFont(f);
  }
  PropGrid->verticalHeader()->setMinimumSectionSize(20);
  for (int r = 0; r < 5; ++r) PropGrid->setRowHeight(r, 20);
  PropGrid->setColumnWidth(0, 100);
  PropGrid->setColumnWidth(1, 1300);
  // Five rows of 20 plus the frame on both sides, 102 with a frame of 1. The scroll bars are off,
  // so a smaller height would hide the last row for good.
  PropGrid->setFixedHeight(5 * 20 + 2 * PropGrid->frameWidth());
  // An empty cell of a table widget has no item, and item() gives null for it. Filling the cells
  // now lets later code set texts directly.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) PropGrid->setItem(r, c, new QTableWidgetItem);
  left->addWidget(PropGrid);

  PageControl1 = new QTabWidget(Splitter1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheetImage = new QWidget;
  TabSheetImage->setObjectName(QStringLiteral("TabSheetImage"));
  TabSheetAlbum = new QWidget;
  TabSheetAlbum->setObjectName(QStringLiteral("TabSheetAlbum"));
  // The picture page must stay the first: the handler of currentChanged in Wire knows it as index
  // 0.
  PageControl1->addTab(TabSheetImage, Texts::tr("Изображение"));
  PageControl1->addTab(TabSheetAlbum, Texts::tr("Альбом"));

  ImageBox = new QScrollArea(TabSheetImage);
  ImageBox->setObjectName(QStringLiteral("ImageBox"));
  // The control sets its own size from the picture and the zoom. With resizing on, the scroll area
  // would stretch it, and its painting would stretch the picture too.
  ImageBox->setWidgetResizable(false);
  ImageBox->setAlignment(Qt::AlignCenter);
  ImageBox->setBackgroundRole(QPalette::Dark);
  WorkImage = new TImageControl;
  WorkImage->setObjectName(QStringLiteral("WorkImage"));
  // The scroll area takes ownership, which is why the control was made without a parent.
  ImageBox->setWidget(WorkImage);
  auto *imageLayout = new QVBoxLayout(TabSheetImage);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  imageLayout->addWidget(ImageBox);

  DrawGridAlbum = new TDrawGrid(TabSheetAlbum);
  DrawGridAlbum->setObjectName(QStringLiteral("DrawGridAlbum"));
  DrawGridAlbum->setDefaultColWidth(128);
  DrawGridAlbum->setDefaultRowHeight(98);
  DrawGridAlbum->setGridLineWidth(3);
  auto *albumLayout = new QVBoxLayout(TabSheetAlbum);
  albumLayout->setContentsMargins(0, 0, 0, 0);
  albumLayout->addWidget(DrawGridAlbum);

  // Both panels are already children of the splitter; adding them again fixes their order, left
  // and right.
  Splitter1->addWidget(ImageListPanel);
  Splitter1->addWidget(PageControl1);
  // Extra width goes to the pages, while the list panel keeps its own when the window grows.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({205, 1000});

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  StatusPanel0 = new QLabel(statusBar());
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  statusBar()->addWidget(StatusPanel0, 1);
  StatusToolPanel = new QLabel(statusBar());
  StatusToolPanel->setObjectName(QStringLiteral("StatusToolPanel"));
  // Permanent widgets stand at the right end. StatusPanel1 and the button added further down still
  // come to the left of this one.
  statusBar()->addPermanentWidget(StatusToolPanel, 0);

  // A child of the viewport outside of any layout, so it floats over the picture area.
  // RefreshStartHint gives it its place and decides when it shows.
  StartHint = new QLabel(ImageBox->viewport());
  StartHint->setObjectName(QStringLiteral("StartHint"));
  StartHint->setWordWrap(true);
  StartHint->setAlignment(Qt::AlignCenter);
  StartHint->setMargin(16);
  StartHint->setFrameShape(QFrame::StyledPanel);
  StartHint->setAutoFillBackground(true);
  StartHint->setBackgroundRole(QPalette::Base);
  StartHint->setText(Texts::tr("Каталог масштабов пуст: измерения будут в пикселях.\n\n"
      "Чтобы измерять в единицах длины, создайте масштаб: нажмите кнопку «Калибровка» слева, "
      "затем «Добавить масштаб» и введите длину одного пикселя, или нажмите в нём «Калибр» и "
      "измерьте на снимке эталон известного размера.\n\n"
      "Изображения открываются кнопкой «Открыть изображения с диска», снимаются с камеры "
      "или сканера."));
  StartHint->hide();
  StatusPanel1 = new QLabel(statusBar());
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  statusBar()->addWidget(StatusPanel1, 0);
  PictureScaleButton = new QToolButton(statusBar());
  PictureScaleButton->setObjectName(QStringLiteral("PictureScaleButton"));
  PictureScaleButton->setText(Texts::tr("Сделать активным"));
  PictureScaleButton->setToolTip(Texts::tr("Сделать масштаб снимка активным"));
  PictureScaleButton->setAutoRaise(true);
  statusBar()->addWidget(PictureScaleButton, 0);
  PictureScaleButton->hide();
}

// Connects the widgets to their handlers and gives the album, the picture control and the working
// list their callbacks. The callbacks capture this window, so they must not be called once it is
// gone.
void TMainForm::Wire() {
  connect(OpenButton, &QToolButton::clicked, this, &TMainForm::OpenButtonClick);
  connect(VideoButton, &QToolButton::clicked, this, &TMainForm::VideoButtonClick);
  connect(ClosePicButton, &QToolButton::clicked, this, &TMainForm::ClosePicButtonClick);
  connect(CloseAllPicButton, &QToolButton::clicked, this, &TMainForm::CloseAllPicButtonClick);
  connect(DiopMinusAction, &QAction::triggered, this, &TMainForm::DiopMinusActionExecute);
  connect(DiopNormalAction, &QAction::triggered, this, &TMainForm::DiopNormalActionExecute);
  connect(DiopPlusAction, &QAction::triggered, this, &TMainForm::DiopPlusActionExecute);
  connect(WorkImageList, &QListWidget::currentRowChanged, this, [this](int row) {
    // Images takes the new row before the handler runs, so the handler finds the selection already
    // moved. The row is -1 when the list has no current item.
    Images.Select(row);
    WorkImageListClick();
  });
  connect(&Images, &WorkingList::entryAdded, this, &TMainForm::ImagesEntryAdded);
  connect(&Images, &WorkingList::entryRemoved, this, &TMainForm::ImagesEntryRemoved);
  connect(&Images, &WorkingList::entryReplaced, this, &TMainForm::ImagesEntryReplaced);
  connect(&Images, &WorkingList::tileChanged, this, [this](int) { DrawGridAlbum->viewport()->update(); });
  DrawGridAlbum->drawCell = [this](QPainter &p, int c, int r, const QRect &rect) { DrawGridAlbumDrawCell(p, c, r, rect); };
  connect(DrawGridAlbum, &TDrawGrid::clicked, this, &TMainForm::DrawGridAlbumClick);
  DrawGridAlbum->cellToolTip = [this](int c, int r) {
    // Tiles run row by row: with 4 columns the cell (1,2) is picture 1 + 2 * 4 = 9. Cells after
    // the last picture get no tip.
    const int index = c + r * DrawGridAlbum->colCount();
    return index < ImagePaths.size() ? QFileInfo(ImagePaths[index]).fileName() : QString();
  };
  // A double click on a tile (its click has selected the picture) shows it.
  connect(DrawGridAlbum, &TDrawGrid::doubleClicked, this, [this](int c, int r) {
    if (c + r * DrawGridAlbum->colCount() < ImagePaths.size()) PageControl1->setCurrentWidget(TabSheetImage);
  });
  // The album's columns follow its width, which a hidden page does not know.
  connect(DrawGridAlbum, &TDrawGrid::resized, this, [this] {
    if (BtnImageList.isEmpty()) return;
    LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
    // A new column count moves the pictures to other cells: number 9 sits at (1,2) with 4 columns
    // and at (4,1) with 5. The selection has to be set again.
    if (SelectedIndex() >= 0) SelectAlbumCell(DrawGridAlbum, SelectedIndex());
  });
  // The album and the list share one key handler; the list's keys reach it through eventFilter.
  connect(DrawGridAlbum, &TDrawGrid::keyDown, this, [this](int key, Qt::KeyboardModifiers) { WorkImageListKeyDown(key); });
  // `activated` comes from the user's choice alone. Filling the box or setting its index from code
  // does not run MastBoxChange.
  connect(MastBox, &QComboBox::activated, this, [this](int) { MastBoxChange(); });
  connect(PictureScaleButton, &QToolButton::clicked, this, &TMainForm::PictureScaleButtonClick);
  Images.SetFileScaleResolver([this](const QString &path) { return ScaleOfOpenedFile(path); });
  connect(ScaleButton, &QToolButton::clicked, this, &TMainForm::ScaleButtonClick);
  connect(pm1, &QAction::triggered, this, &TMainForm::pm1Click);
  connect(pm2, &QAction::triggered, this, &TMainForm::pm2Click);
  connect(pm3, &QAction::triggered, this, &TMainForm::pm3Click);
  connect(NoToolButton, &QToolButton::clicked, this, &TMainForm::NoToolButtonClick);
  connect(LineButton, &QToolButton::clicked, this, &TMainForm::LineButtonClick);
  connect(UgolButton, &QToolButton::clicked, this, &TMainForm::UgolButtonClick);
  connect(VectorButton, &QToolButton::clicked, this, &TMainForm::VectorButtonClick);
  connect(CircButton, &QToolButton::clicked, this, &TMainForm::CircButtonClick);
  connect(PolyButton, &QToolButton::clicked, this, &TMainForm::PolyButtonClick);
  connect(ToolButtonDoubleR, &QToolButton::clicked, this, &TMainForm::ToolButtonDoubleRClick);
  connect(LogButton, &QToolButton::clicked, this, &TMainForm::LogButtonClick);
  connect(WorkImage, &TImageControl::mouseDown, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) { WorkImageMouseDown(b, p); });
  connect(WorkImage, &TImageControl::mouseMove, this, [this](Qt::KeyboardModifiers, QPoint p) { WorkImageMouseMove(p); });
  connect(WorkImage, &TImageControl::mouseUp, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) { WorkImageMouseUp(b, p); });
  connect(ToolButton8, &QToolButton::clicked, this, &TMainForm::ToolButton8Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TMainForm::SpeedButton1Click);
  connect(ToolButton9, &QToolButton::clicked, this, &TMainForm::ToolButton9Click);
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    // A hidden scroll box cannot centre; do it when its page comes back.
    if (index == 0) CentreInScrollBox(ImageBox, WorkImage);
  });
  WorkImage->overlayPainter = [this](QPainter &p, const QRect &exposed) {
    // The control calls this between the picture and the marks, in display pixels. The full size
    // goes along with the exposed part, so the overlay can be laid out for the whole picture while
    // one piece is repainted.
    if (shownOverlay_) shownOverlay_->DrawOverlay(p, WorkImage->size(), Zoom, exposed);
  };
  WorkImage->screenLayerPainter = [this](QPainter &p, const QRect &exposed) { PaintAnnotationLayer(p, exposed); };
  connect(AnnotButton, &QToolButton::clicked, this, &TMainForm::AnnotButtonClick);
  connect(SaveAnnotatedButton, &QToolButton::clicked, this, &TMainForm::SaveAnnotatedButtonClick);
  connect(SaveAsButton, &QToolButton::clicked, this, &TMainForm::SaveAsButtonClick);
  connect(PrintButton, &QToolButton::clicked, this, &TMainForm::PrintButtonClick);
}

// ---------------------------------------------------------------------------
// Start-up, shutdown, tool states, the about box and exit

void TMainForm::FormCreate() {
  // The list is empty at this point, so the picture tools start disabled. The start hint is
  // decided before the catalogue is read; FormResize, posted by the window's resize event, decides
  // it again.
  UpdateToolStates();
  // Names are appended to this path without a separator, so it has to end with a slash.
  ProgramFolder = ResolveProgramFolder();
  QDir folder(ProgramFolder);
  // Made at the start because the paths set below point into these folders.
  if (!folder.exists(QStringLiteral("Config"))) folder.mkpath(QStringLiteral("Config"));
  if (!folder.exists(QStringLiteral("Image"))) folder.mkpath(QStringLiteral("Image"));
  OpenFolder = ProgramFolder + QStringLiteral("Image") + QLatin1Char('/');
  ScaleFilePath = ProgramFolder + QStringLiteral("Mast.dat");
  CaptureConfigPath = ProgramFolder + QStringLiteral("Capture.cfg");
  TwainLibraryPath = DefaultScannerLibrary();
  ScanConfigPath = ProgramFolder + QStringLiteral("Config/Scan.cfg");
  ScanTemplate = ProgramFolder + QStringLiteral("Image/Кадр.jpg");
  CaptureTemplate = ProgramFolder + QStringLiteral("Image/Кадр.jpg");
  LoadAnnotationSetting();

  // Following the picture's scale is off unless the settings say otherwise.
  FollowPictureScale =
      base::AppSettings(ProgramFolder).Value(QStringLiteral("Scales/FollowPicture"), false).toBool();
  // The name list, the overlay kind, the button state and the label below are all taken from the
  // loaded catalogue, so loading comes first.
  const MastLoadStatus status = MastBase.Load(ScaleFilePath);
  FillNameList(MastBase, MastBox);
  CheckStoredOverlayKind();
  ScaleButton->setChecked(MastBase.OverlayVisible == 1);
  MastLabel->setText(MastBase.LabelText(-1));
  const QString message = LoadMessageText(status, ScaleFilePath);
  if (!message.isEmpty()) {
    // Told once, when the window is up, so that the user sees where it is.
    QTimer::singleShot(0, this, [this, message]() {
      QMessageBox::warning(this, QStringLiteral("Vizorta Mensur"), message);
    });
  }
  if (MensurStartForm) {
    MensurStartForm->setProgress(30);
    MensurStartForm->setProgress(40);
  }
  PropGrid->setColumnWidth(1, 1300);
  ImageListPanelResize();
}

// Has to run after a change to the working list or to WorkBitmap, since the state is worked out
// from these two and not remembered.
void TMainForm::UpdateToolStates() {
  const bool listed = WorkImageList->count() > 0;
  // An entry whose file could not be read has no picture: saving, printing,
  // zooming and measuring would work on nothing (or, before, on the
  // previous picture). Closing it stays possible.
  const bool open = listed && !WorkBitmap.isNull();
  for (QWidget *w : std::initializer_list<QWidget *>{SaveAsButton, SaveAnnotatedButton, PrintButton, NoToolButton, LineButton, UgolButton, VectorButton, CircButton, PolyButton, ToolButtonDoubleR, ScaleButton})
    w->setEnabled(open);
  // With one unreadable file in the list, `listed` is true and `open` false: these two buttons
  // work while the picture tools are grey.
  ClosePicButton->setEnabled(listed);
  CloseAllPicButton->setEnabled(listed);
  // Switching the action off also stops Ctrl+Minus, which a disabled button alone would not do.
  DiopMinusAction->setEnabled(open);
  DiopNormalAction->setEnabled(open);
  DiopPlusAction->setEnabled(open);
  PropGrid->setVisible(open);
  RefreshToolPanel();
  RefreshStartHint();
}

void TMainForm::TakeBackKeyboard() {
  // Taking the focus while closing, while hidden or under a modal dialog would disturb what the
  // user is doing there.
  if (closing_ || !isVisible() || QApplication::activeModalWidget()) return;
  // Null when no window of the program is active, for instance after a foreign dialog; the main
  // window is activated in that case.
  QWidget *active = QApplication::activeWindow();
  if (active && active != this && active->isVisible()) return;  // the user went to another window of ours
  activateWindow();
}

void TMainForm::RefreshStartHint() {
  // Both must hold: one scale in the catalogue or one picture in the list is enough to hide the
  // hint.
  const bool show = MastBase.Count == 0 && WorkImageList->count() == 0;
  if (show) {
    const QSize area = ImageBox->viewport()->size();
    // Between 200 and 560 wide, with 20 pixels free on either side where possible. A viewport of
    // 760 gives 560 and a left edge of 100; one of 400 gives 360 and a left edge of 20.
    const int w = qMax(200, qMin(560, area.width() - 40));
    StartHint->setFixedWidth(w);
    // The text wraps, so its height is known once the width is fixed.
    const int h = StartHint->heightForWidth(w);
    StartHint->setGeometry((area.width() - w) / 2, qMax(0, (area.height() - h) / 2), w, h);
  }
  StartHint->setVisible(show);
}

void TMainForm::FormResize() {
  // The album goes by its new width, the picture is centred again and the hint is placed anew;
  // each of them depends on sizes that the layouts have just set.
  LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
  CentreInScrollBox(ImageBox, WorkImage);
  RefreshStartHint();
}

void TMainForm::resizeEvent(QResizeEvent *e) {
  QMainWindow::resizeEvent(e);
  // After the panels have taken their new sizes.
  QTimer::singleShot(0, this, &TMainForm::FormResize);
}

bool TMainForm::FormCloseQuery() {
  // No is the default button, so a stray Enter keeps the program open.
  return QMessageBox::question(this, QStringLiteral("Vizorta Mensur"),
                               Texts::tr("Вы желаете завершить работу с программой?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::FormClose() {
  // The control holds a bare pointer to the image it shows, so it lets go before the window drops
  // its picture.
  WorkImage->clearPicture();
  WorkBitmap = QImage();
  SaveCatalogue(true);
  Images.Clear();
}

// Saves the catalogue and asks or reports where needed. It returns nothing: a refusal or a failed
// save does not stop the closing.
void TMainForm::SaveCatalogue(bool atExit) {
  // What the following moved is no choice of the user's: the file keeps the
  // scale the user chose.
  struct CurrentAsChosen {
    ::MastBase &base;
    int shown;
    // The number shown is remembered before the body changes Current. With Current 3 and the
    // user's choice 1, the file gets 1 and the window has 3 again afterwards. A choice of -1, or
    // one past the end, leaves Current as it is.
    CurrentAsChosen(::MastBase &b, int chosen) : base(b), shown(b.Current) {
      if (chosen >= 0 && chosen < b.Count) b.Current = quint16(chosen);
    }
    // Being a destructor, it also restores the number on the early return below, when the user
    // answers No.
    ~CurrentAsChosen() { base.Current = quint16(shown); }
  } asChosen(MastBase, chosenScale_);
  // The first try does not force anything. If it reports a changed file, the second call, with
  // true, replaces that file after the user has agreed.
  MastSaveStatus st = MastBase.Save(ScaleFilePath);
  if (st.changedOnDisk) {
    // Another copy of the program has saved its scales: replacing them keeps
    // them beside the file, so Yes loses nothing.
    if (QMessageBox::question(this, QStringLiteral("Vizorta Mensur"),
                              ChangedOnDiskQuestionText(ScaleFilePath, atExit),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
      return;
    st = MastBase.Save(ScaleFilePath, true);
  }
  // Judges whichever save ran last, the plain one or the forced one.
  if (!st.ok) {
    QString text = SaveMessageText(st, ScaleFilePath);
    if (atExit) text += Texts::tr("\n\nПрограмма будет закрыта.");
    QMessageBox::critical(this, QStringLiteral("Vizorta Mensur"), text);
  }
}

void TMainForm::closeEvent(QCloseEvent *e) {
  // A further close event after the user has agreed is let through, without a second question or a
  // second save.
  if (closing_) {
    e->accept();
    return;
  }
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  // Set before FormClose, which may show message boxes: events handled meanwhile already find the
  // window closing, and TakeBackKeyboard keeps still.
  closing_ = true;
  FormClose();
  e->accept();
}

void TMainForm::ToolButton8Click() {
  // The dialog is made elsewhere and may not exist.
  if (AboutMensur) AboutMensur->exec();
}

// Goes through closeEvent, so the question and the saving are the same as for the window's own
// close button.
void TMainForm::ToolButton9Click() { close(); }

void TMainForm::ImageListPanelResize() {
  // The button ends at pixel 46, so the box starts at 51. A panel of 205 gives it 153, and it ends
  // one pixel short of the panel's edge.
  const int w = qMax(0, ImageListPanel->width() - 52);
  MastBox->setGeometry(SpeedButton1->geometry().right() + 5, 20, w, 24);
  // The caption as wide as its text, the active scale after a gap: a long
  // scale text ran into the caption ("Масштаб1 : 0,5868 пикс").
  const int left = SpeedButton1->geometry().right() + 5;
  const int caption = Label2->fontMetrics().horizontalAdvance(Label2->text()) + 2;
  Label2->setGeometry(left, 2, caption, 16);
  const int gap = 6;
  // The text gets what the caption and the gap leave, never less than 0; ScaleTextLabel shrinks
  // its font to fit.
  MastLabel->setGeometry(left + caption + gap, 2, qMax(0, w - caption - gap), 16);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  // The picture area and the file drops come first, and an event one of them has used goes no
  // further.
  if (ImageBoxEvent(watched, event) || DropEvent(watched, event)) return true;
  // The two cases here just listen: the event still goes on, so the panel lays itself out and the
  // arrow keys still move through the list.
  if (watched == ImageListPanel && event->type() == QEvent::Resize) ImageListPanelResize();
  if (watched == WorkImageList && event->type() == QEvent::KeyPress)
    WorkImageListKeyDown(static_cast<QKeyEvent *>(event)->key());
  return QMainWindow::eventFilter(watched, event);
}

