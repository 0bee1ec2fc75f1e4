#include "MainWind.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "AboutMensurDialog.h"
#include "Artwork.h"
#include "DrawGrid.h"
#include "ImageControl.h"
#include "ImageLib.h"
#include "LoadImWin.h"
#include "MastWidgets.h"
#include "MastabDialog.h"
#include "MensurRezWind.h"
#include "MensurStart.h"
#include "Mensurmetods.h"
#include "NumberText.h"
#include "Serviceunit.h"

TMainForm *MainForm = nullptr;

namespace {

constexpr int kTileW = 120;
constexpr int kTileH = 90;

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

// The measuring figures: red solid 2-pixel pens and hollow brushes on the
// marks layer of the image control.
void DrawSegment(TImageControl *image, int x1, int y1, int x2, int y2, bool xorMode) {
  // A zero-length line draws nothing, so the first rubber line after a click
  // leaves no dot on the marker.
  if (x1 == x2 && y1 == y2) return;
  image->drawSegment(QPoint(x1, y1), QPoint(x2, y2), xorMode);
}

void DrawCircle(TImageControl *image, int x, int y, int r) {
  image->drawEllipse(QRect(QPoint(x - r, y - r), QPoint(x + r + 2, y + r + 2)));
}

void DrawQuad(TImageControl *image, const QPoint *points) {
  image->drawPolygon(QPolygon({points[0], points[1], points[2], points[3]}));
}

int PointsOfTool(MeasureTool t) {
  switch (t) {
    case mtLine: return 2;
    case mtAngle: return 3;
    case mtGuideAngle: return 4;
    case mtCircle: return 3;
    case mtQuad: return 4;
    case mtTwoCircles: return 6;
    default: return 0;
  }
}

}  // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("KORVANE Vizorta Mensur 1.0"));
  setMinimumSize(960, 570);
  BuildToolBar();
  BuildPanels();
  Wire();
  FormCreate();
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildToolBar() {
  MainToolBar = new QToolBar(this);
  MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
  MainToolBar->setMovable(false);
  MainToolBar->setFloatable(false);
  MainToolBar->setIconSize(QSize(36, 36));
  MainToolBar->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, MainToolBar);
  QToolBar *tb = MainToolBar;

  OpenButton = MakeToolButton(tb, "OpenButton", QStringLiteral("Открыть изображения с диска"), "open");
  ClosePicButton = MakeToolButton(tb, "ClosePicButton", QStringLiteral("Закрыть изображение"), "close");
  CloseAllPicButton = MakeToolButton(tb, "CloseAllPicButton", QStringLiteral("Закрыть все изображения"), "closeall");
  VideoButton = MakeToolButton(tb, "VideoButton", QStringLiteral("Получить видеокадры с WDM устройства"), "video");
  TWAINButton = MakeToolButton(tb, "TWAINButton", QStringLiteral("Получить изображение с TWAIN устройства"), "twain");
  ScanMenu = new QMenu(TWAINButton);
  ScanMenu->setObjectName(QStringLiteral("ScanMenu"));
  TWAINButton->setMenu(ScanMenu);
  TWAINButton->setPopupMode(QToolButton::MenuButtonPopup);
  TWAINButton->setFixedSize(55, 42);
  for (QToolButton *b : {OpenButton, ClosePicButton, CloseAllPicButton, VideoButton, TWAINButton})
    tb->addWidget(b);
  tb->addSeparator();

  SaveAsButton = MakeToolButton(tb, "SaveAsButton", QStringLiteral("Сохранить изображение с заданным именем"), "saveas");
  PrintButton = MakeToolButton(tb, "PrintButton", QStringLiteral("Печатать изображение"), "print");
  tb->addWidget(SaveAsButton);
  tb->addWidget(PrintButton);
  tb->addSeparator();

  ScaleButton = MakeToolButton(tb, "ScaleButton", QStringLiteral("Отобразить размерную шкалу"), "scale");
  ScaleButton->setFixedSize(55, 42);
  ScaleMenu = new QMenu(ScaleButton);
  ScaleMenu->setObjectName(QStringLiteral("ScaleMenu"));
  ScaleMenuGroup = new QActionGroup(ScaleMenu);
  ScaleMenuGroup->setExclusive(true);
  pm1 = ScaleMenu->addAction(QStringLiteral("Отрезок"));
  pm2 = ScaleMenu->addAction(QStringLiteral("Перекрестие"));
  pm3 = ScaleMenu->addAction(QStringLiteral("Сетка"));
  const char *pmNames[] = {"pm1", "pm2", "pm3"};
  int k = 0;
  for (QAction *a : {pm1, pm2, pm3}) {
    a->setObjectName(QString::fromLatin1(pmNames[k++]));
    a->setCheckable(true);
    ScaleMenuGroup->addAction(a);
  }
  pm2->setChecked(true);
  ScaleButton->setMenu(ScaleMenu);
  ScaleButton->setPopupMode(QToolButton::MenuButtonPopup);
  tb->addWidget(ScaleButton);
  tb->addSeparator();

  DiopMinusAction = new QAction(ToolIcon(QStringLiteral("zoomminus")), QStringLiteral("Уменьшить изображение на экране"), this);
  DiopNormalAction = new QAction(ToolIcon(QStringLiteral("zoomnormal")), QStringLiteral("Установить исходный размер на экране"), this);
  DiopPlusAction = new QAction(ToolIcon(QStringLiteral("zoomplus")), QStringLiteral("Увеличить изображение на экране"), this);
  DiopMinusAction->setObjectName(QStringLiteral("DiopMinusAction"));
  DiopNormalAction->setObjectName(QStringLiteral("DiopNormalAction"));
  DiopPlusAction->setObjectName(QStringLiteral("DiopPlusAction"));
  DiopMinusAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  DiopNormalAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  DiopPlusAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
  addAction(DiopMinusAction);
  addAction(DiopNormalAction);
  addAction(DiopPlusAction);
  const char *zoomNames[] = {"DiopMinusButton", "DiopNormalButton", "DiopPlusButton"};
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

  NoToolButton = MakeToolButton(tb, "NoToolButton", QStringLiteral("Отменить режим измерений"), "notool");
  LineButton = MakeToolButton(tb, "LineButton", QStringLiteral("Измерение длины"), "line");
  UgolButton = MakeToolButton(tb, "UgolButton", QStringLiteral("Измерение угла"), "angle");
  VectorButton = MakeToolButton(tb, "VectorButton", QStringLiteral("Измерение угла по направляющим"), "guideangle");
  CircButton = MakeToolButton(tb, "CircButton", QStringLiteral("Измерение параметров окружности"), "circle");
  PolyButton = MakeToolButton(tb, "PolyButton", QStringLiteral("Измерение параметров выпуклого четырёхугольника"), "quad");
  ToolButtonDoubleR = MakeToolButton(tb, "ToolButtonDoubleR", QStringLiteral("Расстояние между центрами окружностей"), "twocircles");
  ToolGroup = new QButtonGroup(this);
  ToolGroup->setObjectName(QStringLiteral("ToolGroup"));
  ToolGroup->setExclusive(true);
  int id = 0;
  for (QToolButton *b : {NoToolButton, LineButton, UgolButton, VectorButton, CircButton, PolyButton, ToolButtonDoubleR}) {
    b->setCheckable(true);
    ToolGroup->addButton(b, id++);
    tb->addWidget(b);
  }
  tb->addSeparator();
  ToolButton8 = MakeToolButton(tb, "ToolButton8", QStringLiteral("О программе"), "about");
  ToolButton9 = MakeToolButton(tb, "ToolButton9", QStringLiteral("Выход из программы"), "exit");
  tb->addWidget(ToolButton8);
  tb->addWidget(ToolButton9);
}

void TMainForm::BuildPanels() {
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  setCentralWidget(Splitter1);

  ImageListPanel = new QWidget(Splitter1);
  ImageListPanel->setObjectName(QStringLiteral("ImageListPanel"));
  ImageListPanel->setMinimumWidth(205);
  ImageListPanel->installEventFilter(this);
  auto *left = new QVBoxLayout(ImageListPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(2);

  Label1 = new QLabel(QStringLiteral(" Изображениe"), ImageListPanel);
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
  SpeedButton1 = MakeToolButton(scaleArea, "SpeedButton1", QStringLiteral("Калибровка"), "calibr");
  SpeedButton1->setGeometry(4, 2, 43, 42);
  Label2 = new QLabel(QStringLiteral("Масштаб"), scaleArea);
  Label2->setObjectName(QStringLiteral("Label2"));
  MastLabel = new QLabel(scaleArea);
  MastLabel->setObjectName(QStringLiteral("MastLabel"));
  MastLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  MastBox = new QComboBox(scaleArea);
  MastBox->setObjectName(QStringLiteral("MastBox"));
  MastBox->setMaxVisibleItems(30);
  MastBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  left->addWidget(scaleArea);

  WorkImageList = new QListWidget(ImageListPanel);
  WorkImageList->setObjectName(QStringLiteral("WorkImageList"));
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
  PropGrid->setFixedHeight(5 * 20 + 2 * PropGrid->frameWidth());
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) PropGrid->setItem(r, c, new QTableWidgetItem);
  left->addWidget(PropGrid);

  PageControl1 = new QTabWidget(Splitter1);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TabSheetImage = new QWidget;
  TabSheetImage->setObjectName(QStringLiteral("TabSheetImage"));
  TabSheetAlbum = new QWidget;
  TabSheetAlbum->setObjectName(QStringLiteral("TabSheetAlbum"));
  PageControl1->addTab(TabSheetImage, QStringLiteral("Изображение"));
  PageControl1->addTab(TabSheetAlbum, QStringLiteral("Альбом"));

  ImageBox = new QScrollArea(TabSheetImage);
  ImageBox->setObjectName(QStringLiteral("ImageBox"));
  ImageBox->setWidgetResizable(false);
  ImageBox->setAlignment(Qt::AlignCenter);
  ImageBox->setBackgroundRole(QPalette::Dark);
  WorkImage = new TImageControl;
  WorkImage->setObjectName(QStringLiteral("WorkImage"));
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

  Splitter1->addWidget(ImageListPanel);
  Splitter1->addWidget(PageControl1);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({205, 1000});

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  StatusPanel0 = new QLabel(statusBar());
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  statusBar()->addWidget(StatusPanel0, 1);
}

void TMainForm::Wire() {
  connect(OpenButton, &QToolButton::clicked, this, &TMainForm::OpenButtonClick);
  connect(ClosePicButton, &QToolButton::clicked, this, &TMainForm::ClosePicButtonClick);
  connect(CloseAllPicButton, &QToolButton::clicked, this, &TMainForm::CloseAllPicButtonClick);
  connect(DiopMinusAction, &QAction::triggered, this, &TMainForm::DiopMinusActionExecute);
  connect(DiopNormalAction, &QAction::triggered, this, &TMainForm::DiopNormalActionExecute);
  connect(DiopPlusAction, &QAction::triggered, this, &TMainForm::DiopPlusActionExecute);
  connect(WorkImageList, &QListWidget::currentRowChanged, this, [this](int) { WorkImageListClick(); });
  DrawGridAlbum->drawCell = [this](QPainter &p, int c, int r, const QRect &rect) { DrawGridAlbumDrawCell(p, c, r, rect); };
  connect(DrawGridAlbum, &TDrawGrid::clicked, this, &TMainForm::DrawGridAlbumClick);
  // The album's columns follow its width, which a hidden page does not know.
  connect(DrawGridAlbum, &TDrawGrid::resized, this, [this] {
    if (BtnImageList.isEmpty()) return;
    LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
    if (SelectedIndex() >= 0) SelectAlbumCell(DrawGridAlbum, SelectedIndex());
  });
  connect(DrawGridAlbum, &TDrawGrid::keyDown, this, [this](int key, Qt::KeyboardModifiers) { WorkImageListKeyDown(key); });
  connect(MastBox, &QComboBox::activated, this, [this](int) { MastBoxChange(); });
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
    if (shownOverlay_) shownOverlay_->DrawOverlay(p, WorkImage->size(), Zoom, exposed);
  };
  connect(SaveAsButton, &QToolButton::clicked, this, &TMainForm::SaveAsButtonClick);
  connect(PrintButton, &QToolButton::clicked, this, &TMainForm::PrintButtonClick);
}

// ---------------------------------------------------------------------------
// Start-up, shutdown, tool states

void TMainForm::FormCreate() {
  UpdateToolStates();
  ProgramFolder = ResolveProgramFolder();
  QDir folder(ProgramFolder);
  if (!folder.exists(QStringLiteral("Config"))) folder.mkpath(QStringLiteral("Config"));
  if (!folder.exists(QStringLiteral("Image"))) folder.mkpath(QStringLiteral("Image"));
  OpenFolder = ProgramFolder + QStringLiteral("Image") + QLatin1Char('/');
  ScaleFilePath = ProgramFolder + QStringLiteral("Mast.dat");
  CaptureConfigPath = ProgramFolder + QStringLiteral("Capture.cfg");
  TwainLibraryPath = ProgramFolder + QStringLiteral("Eztw32.dll");
  ScanTemplate = ProgramFolder + QStringLiteral("Image/Кадр.jpg");
  CaptureTemplate = ProgramFolder + QStringLiteral("Image/Кадр.jpg");

  const MastLoadStatus status = MastBase.Load(ScaleFilePath);
  FillNameList(MastBase, MastBox);
  CheckStoredOverlayKind();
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

void TMainForm::CheckStoredOverlayKind() {
  switch (MastBase.Overlay) {
    case okSegment: pm1->setChecked(true); break;
    case okCrossHair: pm2->setChecked(true); break;
    case okGrid: pm3->setChecked(true); break;
    default: break;  // the design-time check on pm2 stays
  }
}

void TMainForm::UpdateToolStates() {
  const bool open = WorkImageList->count() > 0;
  for (QWidget *w : std::initializer_list<QWidget *>{SaveAsButton, PrintButton, NoToolButton, LineButton, UgolButton, VectorButton, CircButton, PolyButton, ToolButtonDoubleR, ScaleButton, ClosePicButton, CloseAllPicButton})
    w->setEnabled(open);
  DiopMinusAction->setEnabled(open);
  DiopNormalAction->setEnabled(open);
  DiopPlusAction->setEnabled(open);
  PropGrid->setVisible(open);
}

void TMainForm::FormResize() {
  LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
  CentreInScrollBox(ImageBox, WorkImage);
}

void TMainForm::resizeEvent(QResizeEvent *e) {
  QMainWindow::resizeEvent(e);
  // After the panels have taken their new sizes.
  QTimer::singleShot(0, this, &TMainForm::FormResize);
}

bool TMainForm::FormCloseQuery() {
  return QMessageBox::question(this, QStringLiteral("Vizorta Mensur"),
                               QStringLiteral("Вы желаете завершить работу с программой?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::FormClose() {
  WorkImage->clearPicture();
  WorkBitmap = QImage();
  SaveCatalogue(true);
  ImagePaths.clear();
}

void TMainForm::SaveCatalogue(bool atExit) {
  const MastSaveStatus st = MastBase.Save(ScaleFilePath);
  if (!st.ok) {
    QString text = SaveMessageText(st, ScaleFilePath);
    if (atExit) text += QStringLiteral("\n\nПрограмма будет закрыта.");
    QMessageBox::critical(this, QStringLiteral("Vizorta Mensur"), text);
  }
}

void TMainForm::closeEvent(QCloseEvent *e) {
  if (closing_) {
    e->accept();
    return;
  }
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  closing_ = true;
  FormClose();
  e->accept();
}

void TMainForm::ToolButton8Click() {
  if (AboutMensur) AboutMensur->exec();
}

void TMainForm::ToolButton9Click() { close(); }

void TMainForm::SpeedButton1Click() {
  if (!MastForm) return;
  MastForm->Base = &MastBase;
  FillScaleGrid(MastBase, MastForm->MastGrid);
  MastForm->exec();
  FillNameList(MastBase, MastBox);
  MastLabel->setText(MastBase.LabelText(-1));
  SaveCatalogue(false);
  if (WorkImageList->count() > 0) {
    RefreshImageInfo();
    if (MastBase.OverlayVisible == 1) RedisplayImage(true);
  }
}

void TMainForm::ImageListPanelResize() {
  const int w = qMax(0, ImageListPanel->width() - 52);
  MastBox->setGeometry(SpeedButton1->geometry().right() + 5, 20, w, 24);
  Label2->setGeometry(SpeedButton1->geometry().right() + 5, 2, 60, 16);
  MastLabel->setGeometry(SpeedButton1->geometry().right() + 65, 2, qMax(0, w - 60), 16);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ImageListPanel && event->type() == QEvent::Resize) ImageListPanelResize();
  if (watched == WorkImageList && event->type() == QEvent::KeyPress)
    WorkImageListKeyDown(static_cast<QKeyEvent *>(event)->key());
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The working list

int TMainForm::SelectedIndex() const { return WorkImageList->currentRow(); }

void TMainForm::SelectEntry(int index) {
  const QSignalBlocker block(WorkImageList);
  WorkImageList->setCurrentRow(index);
}

void TMainForm::OpenButtonClick() {
  if (opening_) return;  // one open at a time; the loop below lets clicks through
  const QStringList names =
      imagelib::OpenImagesDialog(QStringLiteral("Открытие изображения"), OpenFolder, this);
  if (names.isEmpty()) return;
  opening_ = true;
  const int n = int(names.size());
  if (n > 1) {
    LoadImageForm->ImageProgressBar->setValue(0);
    LoadImageForm->showCentredOn(this);
  }
  // Thumbnails are decoded by the thread pool, ahead of the loop; the loop
  // takes them in list order, so the list, the progress and the selection
  // are those of a file-by-file open.
  const QColor face = ButtonFaceColour();
  QFuture<QImage> tiles = QtConcurrent::mapped(names, [face](const QString &path) {
    return TileOfThumbnail(imagelib::LoadImageThumbnail(path, kTileW, kTileH), kTileW, kTileH, face);
  });
  QFutureWatcher<QImage> watcher;
  watcher.setFuture(tiles);
  for (int i = 0; i < n; ++i) {
    QCoreApplication::processEvents();
    if (!tiles.isResultReadyAt(i)) {
      // The windows keep painting while the tile is decoded.
      QEventLoop wait;
      connect(&watcher, &QFutureWatcher<QImage>::resultReadyAt, &wait, [&](int) {
        if (tiles.isResultReadyAt(i)) wait.quit();
      });
      connect(&watcher, &QFutureWatcher<QImage>::finished, &wait, &QEventLoop::quit);
      if (!tiles.isResultReadyAt(i)) wait.exec();
    }
    const QString &path = names[i];
    ImagePaths.append(path);
    WorkImageList->addItem(QFileInfo(path).fileName());
    BtnImageList.append(tiles.resultAt(i));
    if (i == n - 1) {
      imagelib::LoadImageFile(path, WorkBitmap);
      LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
      UpdateToolStates();
      SelectEntry(WorkImageList->count() - 1);
      OpenFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
      SelectAlbumCell(DrawGridAlbum, SelectedIndex());
      RedisplayImage(true);
      DrawGridAlbum->viewport()->update();
    }
    if (n >= 2) LoadImageForm->ImageProgressBar->setValue(i * 100 / (n - 1));
  }
  if (n > 1) LoadImageForm->hide();
  opening_ = false;
}

void TMainForm::AddImageFile(const QString &path) {
  if (!QFileInfo::exists(path)) return;
  ImagePaths.append(path);
  WorkImageList->addItem(QFileInfo(path).fileName());
  BtnImageList.append(LoadTileFromFile(path));
  LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
  UpdateToolStates();
  SelectEntry(WorkImageList->count() - 1);
  LoadSelectedImage();
}

void TMainForm::LoadSelectedImage() {
  if (ImagePaths.isEmpty()) return;
  const int i = SelectedIndex();
  if (i < 0 || i >= ImagePaths.size()) return;
  imagelib::LoadImageFile(ImagePaths[i], WorkBitmap);
  SelectAlbumCell(DrawGridAlbum, i);
  RedisplayImage(true);
}

void TMainForm::WorkImageListClick() {
  AlbumClickArmed = false;
  LoadSelectedImage();
  AlbumClickArmed = true;
}

void TMainForm::DrawGridAlbumClick() {
  if (!AlbumClickArmed) return;
  const int index = DrawGridAlbum->col() + DrawGridAlbum->row() * DrawGridAlbum->colCount();
  if (index < WorkImageList->count()) {
    SelectEntry(index);
  } else {
    SelectEntry(WorkImageList->count() - 1);
    SelectAlbumCell(DrawGridAlbum, SelectedIndex());
  }
  LoadSelectedImage();
}

void TMainForm::DrawGridAlbumDrawCell(QPainter &p, int col, int row, const QRect &rect) {
  const QRect r = rect.adjusted(4, 4, -4, -4);
  const int index = col + row * DrawGridAlbum->colCount();
  if (index < BtnImageList.size()) p.drawImage(r.topLeft(), BtnImageList[index]);
  else p.fillRect(r, ButtonFaceColour());
}

void TMainForm::RemoveEntry(int index) {
  ImagePaths.removeAt(index);
  delete WorkImageList->takeItem(index);
  BtnImageList.removeAt(index);
  LayoutAlbum(DrawGridAlbum, int(BtnImageList.size()), kTileW, kTileH);
}

void TMainForm::ClosePicButtonClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  {
    const QSignalBlocker block(WorkImageList);
    RemoveEntry(index);
  }
  if (WorkImageList->count() == 0) {
    WorkImage->clearPicture();
    shownOverlay_.reset();
  } else {
    SelectEntry(index > 0 ? index - 1 : 0);
    LoadSelectedImage();
  }
  UpdateToolStates();
  DrawGridAlbum->viewport()->update();
}

void TMainForm::CloseAllPicButtonClick() {
  {
    const QSignalBlocker block(WorkImageList);
    while (WorkImageList->count() > 0) {
      const int index = qMax(0, SelectedIndex());
      RemoveEntry(index);
      if (WorkImageList->count() > 0) WorkImageList->setCurrentRow(index > 0 ? index - 1 : 0);
    }
  }
  WorkImage->clearPicture();
  shownOverlay_.reset();
  UpdateToolStates();
  DrawGridAlbum->viewport()->update();
}

void TMainForm::WorkImageListKeyDown(int key) {
  if (key != Qt::Key_Delete) return;
  if (SelectedIndex() < 0) return;
  ClosePicButtonClick();
}

// ---------------------------------------------------------------------------
// Display

void TMainForm::RedisplayImage(bool recentre) {
  if (MastBase.OverlayVisible == 1) shownOverlay_ = MastBase;
  else shownOverlay_.reset();
  WorkImage->setPicture(&WorkBitmap, Zoom);
  if (recentre) CentreInScrollBox(ImageBox, WorkImage);
  PointCount = 0;
  RefreshImageInfo();
}

void TMainForm::RefreshImageInfo() {
  const int sel = SelectedIndex();
  StatusPanel0->setText(QStringLiteral("   ") + (sel >= 0 && sel < ImagePaths.size() ? ImagePaths[sel] : QString()));
  const QString unit = QStringLiteral(", ") + MastBase.UnitText(-1);
  const double upp = MastBase.UnitsPerPixelOf(-1);
  const double mpp = MastBase.MetresPerPixel(-1);
  const int W = WorkBitmap.width(), H = WorkBitmap.height();
  const double pw = upp * W, ph = upp * H;
  QSize screen(1920, 1080);
  if (QScreen *s = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) screen = s->size();
  const double d = std::sqrt(double(screen.width()) * screen.width() + double(screen.height()) * screen.height());
  const double magnification = double(MastBase.ScreenDiagonal) / (d * 1000.0 * mpp) * Zoom;
  auto set = [this](int col, int row, const QString &text) { PropGrid->item(row, col)->setText(text); };
  set(0, 0, QStringLiteral("Разрешение"));
  set(1, 0, QStringLiteral("%1x%2").arg(W).arg(H));
  set(0, 1, QStringLiteral("Ширина") + unit);
  set(1, 1, FormatFixed(pw, 2));
  set(0, 2, QStringLiteral("Высота") + unit);
  set(1, 2, FormatFixed(ph, 2));
  set(0, 3, QStringLiteral("Площадь") + unit + QStringLiteral("2"));
  set(1, 3, FormatFixed(pw * ph, 2));
  set(0, 4, QStringLiteral("Увеличение"));
  set(1, 4, FormatFixed(magnification, 2));
}

void TMainForm::DiopNormalActionExecute() {
  Zoom = 1.0f;
  RedisplayImage(true);
}

void TMainForm::ZoomKeepingCentre(float step) {
  const int w = WorkImage->width(), h = WorkImage->height();
  QScrollBar *hs = ImageBox->horizontalScrollBar(), *vs = ImageBox->verticalScrollBar();
  const int cw = ImageBox->viewport()->width(), ch = ImageBox->viewport()->height();
  // The image point at the view's centre, before the change.
  const int cx = int((hs->value() + cw / 2) / Zoom);
  const int cy = int((vs->value() + ch / 2) / Zoom);
  if (step > 0 || Zoom > 0.125f) Zoom += step;
  RedisplayImage(true);
  if (cw < w) hs->setValue(int(Zoom * cx - cw / 2));
  if (ch < h) vs->setValue(int(Zoom * cy - ch / 2));
}

void TMainForm::DiopPlusActionExecute() { ZoomKeepingCentre(0.125f); }

// 0.125 is the smallest zoom.
void TMainForm::DiopMinusActionExecute() { ZoomKeepingCentre(-0.125f); }

// ---------------------------------------------------------------------------
// Scale selection and overlay

void TMainForm::MastBoxChange() {
  MastBase.Current = quint16(qMax(0, MastBox->currentIndex()));
  MastLabel->setText(MastBase.LabelText(-1));
  if (WorkImageList->count() > 0) {
    RefreshImageInfo();
    if (MastBase.OverlayVisible == 1) RedisplayImage(true);
  }
}

void TMainForm::ScaleButtonClick() {
  MastBase.OverlayVisible = quint8(1 - MastBase.OverlayVisible);
  RedisplayImage(true);
}

void TMainForm::pm1Click() {
  pm1->setChecked(true);
  MastBase.Overlay = okSegment;
  if (MastBase.OverlayVisible == 1) RedisplayImage(true);
}

void TMainForm::pm2Click() {
  pm2->setChecked(true);
  MastBase.Overlay = okCrossHair;
  if (MastBase.OverlayVisible == 1) RedisplayImage(true);
}

void TMainForm::pm3Click() {
  pm3->setChecked(true);
  MastBase.Overlay = okGrid;
  if (MastBase.OverlayVisible == 1) RedisplayImage(true);
}

// ---------------------------------------------------------------------------
// Measuring tools

void TMainForm::ChooseTool(MeasureTool tool, int pointsNeeded) {
  Measuring = false;
  RedisplayImage(false);
  Tool = tool;
  if (tool != mtNone) PointsNeeded = pointsNeeded;
  PointCount = 0;
  if (QAbstractButton *b = ToolGroup->button(int(tool))) b->setChecked(true);
}

void TMainForm::NoToolButtonClick() { ChooseTool(mtNone, 0); }
void TMainForm::LineButtonClick() { ChooseTool(mtLine, PointsOfTool(mtLine)); }
void TMainForm::UgolButtonClick() { ChooseTool(mtAngle, PointsOfTool(mtAngle)); }
void TMainForm::VectorButtonClick() { ChooseTool(mtGuideAngle, PointsOfTool(mtGuideAngle)); }
void TMainForm::CircButtonClick() { ChooseTool(mtCircle, PointsOfTool(mtCircle)); }
void TMainForm::PolyButtonClick() { ChooseTool(mtQuad, PointsOfTool(mtQuad)); }
void TMainForm::ToolButtonDoubleRClick() { ChooseTool(mtTwoCircles, PointsOfTool(mtTwoCircles)); }

void TMainForm::WorkImageMouseDown(Qt::MouseButton, QPoint pos) {
  Measuring = true;
  DownPoint = pos;
  WorkImage->setCursor(Qt::PointingHandCursor);
  if (Tool == mtNone) return;
  for (int i = PointCount; i < 10; ++i) Points[i] = pos;
  DrawCircle(WorkImage, pos.x(), pos.y(), 2);
  if (PointCount < 9) ++PointCount;
  if (PointCount < PointsNeeded) return;
  CompleteMeasurement();
  // Clean-up: remove the rubber-band sides and draw the markers again.
  if (Tool == mtLine || Tool == mtAngle || Tool == mtGuideAngle)
    for (int i = 0; i <= PointCount - 2; ++i) {
      if (Tool == mtGuideAngle && i == 1) continue;
      DrawSegment(WorkImage, Points[i].x(), Points[i].y(), Points[i + 1].x(), Points[i + 1].y(), true);
    }
  for (int i = 0; i < PointCount; ++i) DrawCircle(WorkImage, Points[i].x(), Points[i].y(), 2);
  Measuring = false;
  PointCount = 0;
}

void TMainForm::CompleteMeasurement() {
  const float LengthFactor = MastBase.UnitsPerPixelOf(-1) / Zoom;
  MensurRezForm->UnitName = MastBase.UnitText(-1);
  const QPoint *p = Points;
  bool shown = false;
  auto seg = [this](QPoint a, QPoint b) { DrawSegment(WorkImage, a.x(), a.y(), b.x(), b.y(), false); };
  auto circleFigure = [this](const QPoint *q, const CircleResult &c) {
    const int cx = int(c.CenterX), cy = int(c.CenterY);
    const double dx = q[0].x() - double(c.CenterX), dy = q[0].y() - double(c.CenterY);
    DrawCircle(WorkImage, cx, cy, int(std::sqrt(dx * dx + dy * dy)));
  };
  switch (Tool) {
    case mtLine: {
      LineResult r;
      if (MeasureLine(p, LengthFactor, r)) {
        seg(p[0], p[1]);
        MensurRezForm->ShowLineResult(r.Length, r.Angle);
        shown = true;
      }
      break;
    }
    case mtAngle: {
      AngleResult r;
      if (MeasureAngle(p, r)) {
        seg(p[0], p[1]);
        seg(p[1], p[2]);
        MensurRezForm->ShowAngleResult(r.Angle);
        shown = true;
      }
      break;
    }
    case mtGuideAngle: {
      AngleResult r;
      if (MeasureGuideAngle(p, r)) {
        seg(p[0], p[1]);
        seg(p[2], p[3]);
        MensurRezForm->ShowAngleResult(r.Angle);
        shown = true;
      }
      break;
    }
    case mtCircle: {
      CircleResult c;
      if (MeasureCircle(p, LengthFactor, c)) {
        circleFigure(p, c);
        MensurRezForm->ShowCircleResult(c);
        shown = true;
      }
      break;
    }
    case mtQuad: {
      QuadResult q;
      if (MeasureQuad(p, LengthFactor, q)) {
        DrawQuad(WorkImage, p);
        MensurRezForm->ShowQuadResult(q);
        shown = true;
      }
      break;
    }
    case mtTwoCircles: {
      CircleResult c1, c2;
      if (MeasureCircle(p, LengthFactor, c1) && MeasureCircle(p + 3, LengthFactor, c2)) {
        const QPoint centres[2] = {QPoint(int(c1.CenterX), int(c1.CenterY)),
                                   QPoint(int(c2.CenterX), int(c2.CenterY))};
        LineResult r;
        MeasureLine(centres, LengthFactor, r);  // coinciding centres show 0,00
        circleFigure(p, c1);
        circleFigure(p + 3, c2);
        seg(centres[0], centres[1]);
        MensurRezForm->ShowLineResult(r.Length, r.Angle);
        shown = true;
      }
      break;
    }
    case mtNone: break;
  }
  if (shown) {
    MensurRezForm->exec();
    RedisplayImage(false);
  }
}

void TMainForm::WorkImageMouseMove(QPoint pos) {
  if (!Measuring) return;
  if (Tool == mtNone) {
    QScrollBar *hs = ImageBox->horizontalScrollBar(), *vs = ImageBox->verticalScrollBar();
    hs->setValue(hs->value() + (DownPoint.x() - pos.x()));
    vs->setValue(vs->value() + (DownPoint.y() - pos.y()));
    return;
  }
  const bool rubber = Tool == mtLine || Tool == mtAngle || (Tool == mtGuideAngle && PointCount != 2);
  if (!rubber || PointCount < 1) return;
  QPoint &from = Points[PointCount - 1];
  QPoint &to = Points[PointCount];
  DrawSegment(WorkImage, from.x(), from.y(), to.x(), to.y(), true);
  to = pos;
  DrawSegment(WorkImage, from.x(), from.y(), to.x(), to.y(), true);
}

void TMainForm::WorkImageMouseUp(Qt::MouseButton, QPoint) {
  if (Tool == mtNone) Measuring = false;
  WorkImage->unsetCursor();
}
