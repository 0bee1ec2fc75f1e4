/*
 * Builds and runs the window that previews a video device and saves single frames from it. Opening
 * it goes through FormShow, which fills the lists, applies the stored settings to the device and
 * starts the preview; closing it goes through FormClose, which stores them again and stops the
 * stream. A change of device, input, standard or size is wrapped in RestartAround, so that the
 * lists, the view and the mark follow it. A captured frame comes back to
 * VideoGrabber1FrameCaptureCompleted, where it is cropped, scaled, named, written and handed on
 * through AddImage. FileTemplate, CaptureCounter, SavePercent and the crop controls are shared by
 * these steps, and the last two also choose which stored scale a frame gets.
 */
#include "acquire/video/Cupture.h"

#include <QCoreApplication>
#include <QAction>
#include <QShowEvent>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QHBoxLayout>

#include <tuple>

#include <cmath>

#include "base/AppSettings.h"
#include "imagelib/BandedWriter.h"
#include "imagelib/ImageLib.h"
#include "acquire/source/CaptureSourceSet.h"
#include "acquire/video/CaptureSeries.h"
#include "acquire/video/DeviceReplug.h"
#include "acquire/video/CaptureAids.h"
#include "acquire/video/KorvaneCameraControl.h"
#include "acquire/video/VideoDialogs.h"
#include "acquire/video/VideoGrabber.h"
#include "acquire/video/VideoView.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Cupture)
};

}  // namespace

TCupMaster *CupMaster = nullptr;

namespace {

// Returns the widget with its own type, so that creation and placing fit in one expression. A
// widget that is later put in a layout gets its geometry from there, which is why many callers
// pass zeros.
template <class T>
T *Place(T *w, const char *name, int x, int y, int wd, int ht) {
  w->setObjectName(QLatin1String(name));
  w->setGeometry(x, y, wd, ht);
  return w;
}

QComboBox *DropDown(QWidget *parent, const char *name, const QString &hint, int x, int y, int w) {
  auto *c = Place(new QComboBox(parent), name, x, y, w, 22);
  c->setToolTip(hint);
  return c;
}

// The fixed size is what holds the button's size once a grid manages it; the geometry given to
// Place does not survive the layout.
QToolButton *BitmapButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap icon,
                          int x, int y, int w, int h) {
  auto *b = Place(new QToolButton(parent), name, x, y, w, h);
  b->setToolTip(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(false);
  b->setFixedSize(w, h);
  return b;
}

// The window's title and the caption of its messages.
QString Caption() { return Texts::tr("Мастер съемки"); }

}  // namespace

TCupMaster::TCupMaster(QWidget *parent, const V4l2Calls &calls) : QDialog(parent) {
  setObjectName(QStringLiteral("CupMaster"));
  setWindowTitle(Caption());
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumSize(1000, 260);
  resize(1000, 675);
  // The grabber is made first and added to the set at once. The rest of the window talks to
  // Sources, while Video is kept for the V4L2 dialogs and for telling whether the active source is
  // this one.
  Video = new VideoGrabber(calls, this);
  Sources = new CaptureSourceSet(this);
  Sources->Add(Video);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  // The groups, and beneath them the row of the scale bound to the set-up.
  Panel1->setFixedHeight(102);
  Panel1->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(Panel1);

  // Laid out by Qt so that no caption is cut in the fonts it uses.
  auto *panelColumn = new QVBoxLayout(Panel1);
  panelColumn->setContentsMargins(4, 0, 4, 2);
  panelColumn->setSpacing(2);
  auto *panelRow = new QHBoxLayout;
  panelRow->setSpacing(4);
  panelColumn->addLayout(panelRow);
  // Makes a titled group with its own grid and appends it to the panel row, so the groups stand in
  // the order of the calls. The pair is unpacked into the group's member and the shared grid
  // variable, which therefore means the group made last.
  auto group = [&](const QString &title, const char *name) {
    auto *g = new QGroupBox(title, Panel1);
    g->setObjectName(QLatin1String(name));
    auto *grid = new QGridLayout(g);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    panelRow->addWidget(g);
    return std::make_pair(g, grid);
  };
  // Gives back the same pointer type, so that the result can be assigned straight to a member.
  auto named = [](auto *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  QGridLayout *grid;
  std::tie(GroupBox3, grid) = group(Texts::tr("Настройка видеопотока WDM устройства"), "GroupBox3");
  DeviceBox = DropDown(GroupBox3, "DeviceBox", Texts::tr("Выбор устройства WDM"), 0, 0, 0);
  DeviceBox->setMinimumWidth(220);
  VideoSizeBox = DropDown(GroupBox3, "VideoSizeBox", Texts::tr("Разрешение видеокадров"), 0, 0, 0);
  VideoSizeBox->setMaxVisibleItems(30);
  VideoSizeBox->setMinimumWidth(110);
  // A GenICam camera's binning steps are longer than a size alone.
  VideoSizeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  CrossBox = DropDown(GroupBox3, "CrossBox", Texts::tr("Источник видеосигнала"), 0, 0, 0);
  VideoStandBox = DropDown(GroupBox3, "VideoStandBox", Texts::tr("Стандарт ТВ сигнала"), 0, 0, 0);
  VideoStandBox->setMaxVisibleItems(30);
  DeviceBtn = BitmapButton(GroupBox3, "DeviceBtn", Texts::tr("Конфигурация драйвера"), QStyle::SP_ComputerIcon,
                           0, 0, 44, 46);
  grid->addWidget(DeviceBox, 0, 0);
  grid->addWidget(VideoSizeBox, 0, 1);
  grid->addWidget(CrossBox, 1, 0);
  grid->addWidget(VideoStandBox, 1, 1);
  grid->addWidget(DeviceBtn, 0, 2, 2, 1);

  std::tie(GroupBox1, grid) = group(Texts::tr("Масштаб"), "GroupBox1");
  Label1 = named(new QLabel(Texts::tr("Просмотра,  %"), GroupBox1), "Label1");
  ComboView = DropDown(GroupBox1, "ComboView", QString(), 0, 0, 0);
  Label2 = named(new QLabel(Texts::tr("Сохранения, %"), GroupBox1), "Label2");
  ComboSave = DropDown(GroupBox1, "ComboSave", QString(), 0, 0, 0);
  ComboView->addItems(ViewScaleItems());
  ComboSave->addItems(ScaleItems());
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(ComboView, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(ComboSave, 1, 1);

  std::tie(GroupBox4, grid) = group(Texts::tr("Обрезка края"), "GroupBox4");
  CheckCrop = named(new QCheckBox(Texts::tr("Использовать"), GroupBox4), "CheckCrop");
  Label3 = named(new QLabel(Texts::tr("Ширина"), GroupBox4), "Label3");
  CropW = named(new QSpinBox(GroupBox4), "CropW");
  CropW->setRange(1, 30);
  CropW->setValue(2);
  grid->addWidget(CheckCrop, 0, 0, 1, 2);
  grid->addWidget(Label3, 1, 0);
  grid->addWidget(CropW, 1, 1);

  std::tie(GroupBox2, grid) = group(Texts::tr("Параметры сохранения"), "GroupBox2");
  CupButton = BitmapButton(GroupBox2, "CupButton", Texts::tr("Сохранить видеокадр на диске"),
                           QStyle::SP_DialogSaveButton, 0, 0, 46, 46);
  FilePanel = named(new QFrame(GroupBox2), "FilePanel");
  FilePanel->setFrameShape(QFrame::Panel);
  FilePanel->setFrameShadow(QFrame::Sunken);
  auto *fileRow = new QHBoxLayout(FilePanel);
  fileRow->setContentsMargins(3, 1, 3, 1);
  FileLabel = named(new QLabel(FilePanel), "FileLabel");
  FileLabel->setToolTip(Texts::tr("Имя сохраняемого файла"));
  FileLabel->setMinimumWidth(120);
  fileRow->addWidget(FileLabel);
  FileButton = BitmapButton(GroupBox2, "FileButton", Texts::tr("Установить путь, имя и формат файла"),
                            QStyle::SP_DirOpenIcon, 0, 0, 36, 22);
  CheckAutoNum = named(new QCheckBox(Texts::tr("Автонумерация"), GroupBox2), "CheckAutoNum");
  CheckAutoNum->setToolTip(Texts::tr("Режим автонумерации файлов"));
  CheckAutoNum->setChecked(true);
  CheckBox = named(new QCheckBox(Texts::tr("Метка"), GroupBox2), "CheckBox");
  CheckBox->setToolTip(Texts::tr("Режим отображения метки на видео"));
  ShapeColor = named(new TShape(GroupBox2), "ShapeColor");
  ShapeColor->setFixedSize(14, 14);
  ShapeColor->setToolTip(Texts::tr("Цвет метки"));
  ShapeColor->hide();
  // Hidden and in no layout, yet its value still takes part in the stored settings: FormShow
  // restores it and CurrentRecord writes it back.
  SpinMark = named(new QSpinBox(GroupBox2), "SpinMark");
  SpinMark->setToolTip(Texts::tr("Диаметр метки"));
  SpinMark->setRange(1, 10);
  SpinMark->setValue(10);
  SpinMark->hide();
  auto *markRow = new QHBoxLayout;
  markRow->setSpacing(6);
  markRow->addWidget(CheckAutoNum);
  markRow->addWidget(CheckBox);
  markRow->addWidget(ShapeColor);
  markRow->addStretch(1);
  grid->addWidget(CupButton, 0, 0, 2, 1);
  grid->addWidget(FilePanel, 0, 1);
  grid->addWidget(FileButton, 0, 2);
  grid->addLayout(markRow, 1, 1, 1, 2);
  MakeSeriesControls(layout);

  panelRow->addStretch(1);

  auto *scaleRow = new QHBoxLayout;
  scaleRow->setContentsMargins(6, 0, 6, 0);
  scaleRow->setSpacing(6);
  SetupScaleLabel = named(new QLabel(Texts::tr("Масштаб снимков этого режима"), Panel1), "SetupScaleLabel");
  SetupScaleBox = DropDown(Panel1, "SetupScaleBox",
                           Texts::tr("Масштаб, который получают снимки этого режима"), 0, 0, 0);
  SetupScaleBox->setMinimumWidth(220);
  SetupScaleBox->setMaxVisibleItems(30);
  SetupScaleNotice = named(new QLabel(Panel1), "SetupScaleNotice");
  scaleRow->addWidget(SetupScaleLabel);
  scaleRow->addWidget(SetupScaleBox);
  scaleRow->addWidget(SetupScaleNotice);
  scaleRow->addStretch(1);
  panelColumn->addLayout(scaleRow);
  Aids = new CaptureAids(this, panelColumn);

  ScrollVideo = new QScrollArea(this);
  ScrollVideo->setObjectName(QStringLiteral("ScrollVideo"));
  // The scroll area must not stretch its widget, because CenterVideo sets the size of VideoArea
  // and places the view inside it.
  ScrollVideo->setWidgetResizable(false);
  ScrollVideo->setFrameShape(QFrame::NoFrame);
  layout->addWidget(ScrollVideo, 1);
  // A line under the picture: what the last capture saved.
  LastCaptureLabel = named(new QLabel(this), "LastCaptureLabel");
  LastCaptureLabel->setText(Texts::tr("Кадры не сохранялись"));
  LastCaptureLabel->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(LastCaptureLabel);
  // Made without a parent: setWidget below hands its ownership to the scroll area.
  VideoArea = new QWidget;
  VideoArea->setObjectName(QStringLiteral("VideoArea"));
  ScrollVideo->setWidget(VideoArea);
  VideoGrabber1 = new TVideoView(VideoArea);
  VideoGrabber1->setObjectName(QStringLiteral("VideoGrabber1"));
  VideoGrabber1->SetGrabber(Sources);
  // The two bars of the mark: Shape is the upright one, 2 wide and 60 high, and Shape1 the level
  // one, 60 wide and 2 high. They stay hidden as widgets; ApplyMark gives them to the view as
  // overlay shapes, and their geometry says where.
  Shape = Place(new TShape(VideoGrabber1), "Shape", 0, 0, 2, 60);
  Shape1 = Place(new TShape(VideoGrabber1), "Shape1", 0, 0, 60, 2);
  Shape->hide();
  Shape1->hide();

  PopupMenuVideo = new QMenu(this);
  PopupMenuVideo->setObjectName(QStringLiteral("PopupMenuVideo"));
  MenuDevSetup = PopupMenuVideo->addAction(Texts::tr("Настройка устройства"));
  MenuDevSetup->setObjectName(QStringLiteral("MenuDevSetup"));
  MenuStreamSetup = PopupMenuVideo->addAction(Texts::tr("Настройка видеопотока"));
  MenuStreamSetup->setObjectName(QStringLiteral("MenuStreamSetup"));
  CrossDialog = PopupMenuVideo->addAction(Texts::tr("Настройка видеорежима"));
  CrossDialog->setObjectName(QStringLiteral("CrossDialog"));
  VideoGrabber1->SetPopupMenu(PopupMenuVideo);
  VideoGrabber1->OnDisplayOverlay = [this](QPainter &p, const QRect &exposed) { Aids->Paint(p, exposed); };
  // Comes after all the controls exist, since it connects them directly. The default values set
  // above therefore run none of the handlers.
  Wire();
  WatchDevicesIn(QStringLiteral("/dev"));
}

TCupMaster::~TCupMaster() { StopVideo(); }

void TCupMaster::StopVideo() {
  // The capture thread ends before the windows it reports to go.
  Sources->StopPreview();
}

void TCupMaster::Wire() {
  // The activated signal comes only from a choice made by the user. Refilling a list or restoring
  // its index from code therefore does not set the device again.
  connect(DeviceBox, qOverload<int>(&QComboBox::activated), this, [this] { DeviceBoxChange(); });
  connect(VideoStandBox, qOverload<int>(&QComboBox::activated), this, [this] { VideoStandBoxChange(); });
  connect(CrossBox, qOverload<int>(&QComboBox::activated), this, [this] { CrossBoxChange(); });
  connect(VideoSizeBox, qOverload<int>(&QComboBox::activated), this, [this] { VideoSizeBoxChange(); });
  connect(ComboView, qOverload<int>(&QComboBox::activated), this, [this] { ComboViewChange(); });
  connect(ComboSave, qOverload<int>(&QComboBox::activated), this, [this] { ComboSaveChange(); });
  // On the toggle, not the click: the accessibility bus toggles without one.
  connect(CheckBox, &QCheckBox::toggled, this, [this] { CheckBoxClick(); });
  connect(SetupScaleBox, qOverload<int>(&QComboBox::activated), this, [this] { SetupScaleBoxChange(); });
  // Crop state and width are part of the key under which a scale is bound, so either change may
  // select another binding. These signals also come when FormShow restores stored values, which
  // keeps the row right then too.
  connect(CheckCrop, &QCheckBox::toggled, this, [this] { UpdateSetupScale(); });
  connect(CropW, qOverload<int>(&QSpinBox::valueChanged), this, [this] { UpdateSetupScale(); });
  // The strips to be cut are painted over the picture, so it has to be redrawn even when no new
  // frame arrives.
  connect(CheckCrop, &QCheckBox::toggled, VideoGrabber1, qOverload<>(&QWidget::update));
  connect(CropW, qOverload<int>(&QSpinBox::valueChanged), VideoGrabber1, qOverload<>(&QWidget::update));
  ShapeColor->OnMouseDown = [this](QMouseEvent *) { ShapeColorMouseDown(); };
  connect(DeviceBtn, &QToolButton::clicked, this, [this] { DeviceBtnClick(); });
  connect(MenuDevSetup, &QAction::triggered, this, [this] { MenuDevSetupClick(); });
  connect(MenuStreamSetup, &QAction::triggered, this, [this] { MenuStreamSetupClick(); });
  connect(CrossDialog, &QAction::triggered, this, [this] { CrossDialogClick(); });
  connect(CupButton, &QToolButton::clicked, this, [this] { CupButtonClick(); });
  connect(FileButton, &QToolButton::clicked, this, [this] { FileButtonClick(); });
  connect(Sources, &CaptureSource::VideoDeviceSelected, this, [this] { VideoGrabber1VideoDeviceSelected(); });
  connect(Sources, &CaptureSource::DevicesChanged, this, [this] { DevicesFound(); });
  connect(Sources, &CaptureSource::FrameCaptureCompleted, this, &TCupMaster::VideoGrabber1FrameCaptureCompleted);
  connect(Sources, &CaptureSource::ErrorOccurred, this, &TCupMaster::ShowError);
  connect(Sources, &CaptureSource::DeviceLost, this, [this] {
    VideoGrabber1->SetMessage(Texts::tr("Устройство отключено"));
  });
  // The same signal sets and clears the message: a false value means frames come again, and the
  // empty text removes the notice.
  connect(Sources, &CaptureSource::NoFrames, this, [this](bool none) {
    VideoGrabber1->SetMessage(none ? Texts::tr("Нет кадров от устройства") : QString());
  });
  connect(Sources, &CaptureSource::StreamEnded, this, [this](const QString &message) {
    VideoGrabber1->SetMessage(Texts::tr("Видеопоток остановлен"));
    ShowError(message);
  });
  connect(VideoGrabber1, &TVideoView::Resized, this, [this] { CenterVideo(); });
  VideoGrabber1->OnFrameOverlay = [this](QPainter &p, qint64 n) { VideoGrabber1FrameOverlayUsingDC(p, n); };
}

void TCupMaster::ShowError(const QString &message) {
  QMessageBox::warning(this, windowTitle(), message);
}

// ------------------------------------------------------------------ geometry

void TCupMaster::RecentreMark() {
  // MarkBars takes a bar's thickness and then its length. For the upright bar these are width and
  // height, for the level one height and width, so it is called twice with the arguments swapped
  // and one rectangle is used from each result.
  const QSize f = VideoGrabber1->FrameSize();
  const auto bars = MarkBars(f.width(), f.height(), Shape->width(), Shape->height());
  Shape->setGeometry(bars[0]);
  Shape1->setGeometry(MarkBars(f.width(), f.height(), Shape1->height(), Shape1->width())[1]);
  VideoGrabber1->update();
}

// Centres the view in the scroll area, each axis on its own. With a viewport 800 wide, a view of
// 640 is moved to left = 80, while a view of 1280 stays at 0 and the bar is set to 240. The mark
// is placed again at the end, so callers that change the view's size need only call this.
void TCupMaster::CenterVideo() {
  QScrollBar *h = ScrollVideo->horizontalScrollBar(), *v = ScrollVideo->verticalScrollBar();
  const QSize client = ScrollVideo->viewport()->size();
  const QSize control = VideoGrabber1->size();
  // The area is made at least as large as both the viewport and the view. This has to come before
  // the scroll values, which a scroll bar clamps to its current range.
  VideoArea->resize(std::max(client.width(), control.width()), std::max(client.height(), control.height()));
  h->setValue(0);
  v->setValue(0);
  VideoGrabber1->move(0, 0);
  int left = 0, top = 0;
  if (client.width() < control.width())
    h->setValue((control.width() - client.width()) / 2);
  else
    left = (client.width() - control.width()) / 2;
  if (client.height() < control.height())
    v->setValue((control.height() - client.height()) / 2);
  else
    top = (client.height() - control.height()) / 2;
  VideoGrabber1->move(left, top);
  RecentreMark();
}

// Brings the view's overlay in line with the controls. The colour is read from ShapeColor, which
// holds the chosen one, and both bars are added or removed together by the state of CheckBox.
void TCupMaster::ApplyMark() {
  for (TShape *s : {Shape, Shape1})
    s->PenColor = s->BrushColor = ShapeColor->BrushColor;
  const bool on = CheckBox->isChecked();
  VideoGrabber1->SetShapeOverlayEnabled(on);
  VideoGrabber1->ShapeOverlayList(Shape, on);
  VideoGrabber1->ShapeOverlayList(Shape1, on);
  RecentreMark();
}

// Takes an index into the list of view scales. One outside the list changes neither the percentage
// nor the thickness of the bars, and the scale in force is applied again. The bars are only
// resized here, so a caller must follow with CenterVideo or RecentreMark to centre them.
void TCupMaster::ApplyViewScale(int entry) {
  if (entry >= 0 && entry < int(kViewPercents.size())) {
    PreviewPercent = kViewPercents[size_t(entry)];
    Shape->resize(kViewMarkThickness[size_t(entry)], Shape->height());
    Shape1->resize(Shape1->width(), kViewMarkThickness[size_t(entry)]);
  }
  VideoGrabber1->SetPreviewZoomSize(int(PreviewPercent));
}

// Has to be called after each change of FileTemplate: the title shows the folder, the label the
// bare name, and the sources get the folder as their storage path.
void TCupMaster::SetTemplateTexts() {
  const QString folder = TemplateFolder(FileTemplate);
  setWindowTitle(Texts::tr("Мастер съёмки [ ") + folder + QStringLiteral(" ]"));
  Sources->SetStoragePath(folder);
  FileLabel->setText(TemplateBaseName(FileTemplate));
}

// ------------------------------------------------------------------ lifecycle

void TCupMaster::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. Running FormShow for them would reset the window and read the settings again in the
  // middle of work.
  if (!e->spontaneous())
    FormShow();
}

void TCupMaster::resizeEvent(QResizeEvent *e) {
  QDialog::resizeEvent(e);
  FormResize();
}

void TCupMaster::done(int r) {
  // FormClose may open a modal message, and its event loop can bring another request to close. The
  // flag keeps such a nested call from running FormClose a second time.
  if (!closing_) {
    closing_ = true;
    FormClose();
    closing_ = false;
  }
  QDialog::done(r);
}

void TCupMaster::FormShow() {
  VideoGrabber1->SetMessage(QString());
  FramesSavedThisOpening = 0;
  LastCaptureLabel->setText(Texts::tr("Кадры не сохранялись"));
  // The lists are refreshed before the record is read, because the stored indices below are
  // checked against them.
  Sources->RefreshDevices();
  SetTemplateTexts();
  // Defaults are set first and the stored values laid over them later, so a field absent from the
  // record keeps its default instead of the value of the previous opening.
  ComboView->setCurrentIndex(0);
  PreviewPercent = 100.0f;
  ComboSave->setCurrentIndex(0);
  SavePercent = 100.0f;
  ApplyViewScale(0);

  bool exists = false;
  QString readError;
  const CaptureConfigRecord rec = ReadCaptureConfig(ConfigPath, &exists, &readError);
  if (!readError.isEmpty())
    QTimer::singleShot(0, this, [this, readError] {
      ShowError(Texts::tr("Не удалось прочитать настройки окна захвата из файла «%1»: %2.\n"
                               "Действуют настройки по умолчанию.")
                    .arg(QDir::toNativeSeparators(ConfigPath), readError));
    });
  // The stored device is applied to the device itself, and then its size,
  // input and standard, each when it fits the lists of that device: the
  // lists always name what is in use.
  const int devices = int(Sources->VideoDevices().size());
  // pendingDevice_ is the index of a device still hoped for, and -1 means none. With 2 devices
  // listed and a stored index of 2, device 0 is used if none is selected yet, and 2 is kept for
  // DevicesFound. With an empty list and no usable stored index it becomes 0, so the first device
  // found is taken.
  pendingDevice_ = pendingSize_ = -1;
  if (rec.DeviceIndex && *rec.DeviceIndex >= 0 && *rec.DeviceIndex < devices) {
    Sources->SetVideoDevice(*rec.DeviceIndex);
  } else {
    // A camera past the list may be one that a search under way finds.
    if (rec.DeviceIndex && *rec.DeviceIndex >= devices) {
      pendingDevice_ = *rec.DeviceIndex;
      pendingSize_ = rec.VideoSizeIndex.value_or(-1);
    }
    if (Sources->VideoDevice() < 0 && devices > 0)
      Sources->SetVideoDevice(0);
    else if (Sources->VideoDevice() < 0 && pendingDevice_ < 0)
      pendingDevice_ = 0;
  }
  // Refilled after the device is set, because the counts tested below must be those of this
  // device. It is done again after the input and the standard, so that the size is checked against
  // the sizes offered then, and once more to show the final choice.
  VideoGrabber1VideoDeviceSelected();
  if (rec.InputIndex && *rec.InputIndex >= 0 && *rec.InputIndex < CrossBox->count() &&
      *rec.InputIndex != Sources->VideoInput())
    Sources->SetVideoInput(*rec.InputIndex);
  if (rec.StandardIndex && *rec.StandardIndex >= 0 && *rec.StandardIndex < VideoStandBox->count() &&
      *rec.StandardIndex != Sources->AnalogVideoStandard())
    Sources->SetAnalogVideoStandard(*rec.StandardIndex);
  VideoGrabber1VideoDeviceSelected();
  if (rec.VideoSizeIndex && *rec.VideoSizeIndex >= 0 && *rec.VideoSizeIndex < VideoSizeBox->count() &&
      *rec.VideoSizeIndex != Sources->VideoSize())
    Sources->SetVideoSize(*rec.VideoSizeIndex);
  VideoGrabber1VideoDeviceSelected();
  // A failed start gets a message here only if the device is known to be lost.
  if (Sources->VideoDevice() >= 0 && !Sources->StartPreview() && Sources->IsDeviceLost())
    VideoGrabber1->SetMessage(Texts::tr("Устройство отключено"));
  if (Sources->VideoDevice() < 0)
    VideoGrabber1->SetMessage(Texts::tr("Нет видеоустройства"));

  if (exists) {
    if (rec.ViewScaleIndex) {
      // No range check: an index outside the list leaves it without a
      // selection (and the scale as it was).
      const int v = *rec.ViewScaleIndex;
      // Setting the index from code does not emit activated, so the scale is applied by the call
      // that follows.
      ComboView->setCurrentIndex(v >= 0 && v < ComboView->count() ? v : -1);
      ApplyViewScale(v);
    }
    if (rec.SaveScaleIndex) {
      const int v = *rec.SaveScaleIndex;
      ComboSave->setCurrentIndex(v >= 0 && v < ComboSave->count() ? v : -1);
      if (v >= 0 && v < int(kScalePercents.size()))
        SavePercent = kScalePercents[size_t(v)];
    }
    if (rec.AutoNumber)
      CheckAutoNum->setChecked(*rec.AutoNumber);
    if (rec.MarkOn)
      CheckBox->setChecked(*rec.MarkOn);
    if (rec.MarkSize)
      SpinMark->setValue(std::clamp(*rec.MarkSize, SpinMark->minimum(), SpinMark->maximum()));
    if (rec.CropOn)
      CheckCrop->setChecked(*rec.CropOn);
    if (rec.CropWidth)
      CropW->setValue(std::clamp(*rec.CropWidth, CropW->minimum(), CropW->maximum()));
  }
  // setChecked emits toggled only when the state really changes. The swatch and the mark are
  // therefore set here in any case, including when the stored state equals the present one.
  ShapeColor->setVisible(CheckBox->isChecked());
  VideoGrabber1->SetPreviewZoomSize(int(PreviewPercent));
  ApplyMark();
  CenterVideo();
  Aids->Refresh();
}

// Every field is filled, so the next opening finds a complete record. A list without a selection
// gives -1, which FormShow rejects for the device, size, input and standard, and turns into an
// empty selection for the two scales.
CaptureConfigRecord TCupMaster::CurrentRecord() const {
  CaptureConfigRecord r;
  r.DeviceIndex = DeviceBox->currentIndex();
  r.VideoSizeIndex = VideoSizeBox->currentIndex();
  r.InputIndex = CrossBox->currentIndex();
  r.StandardIndex = VideoStandBox->currentIndex();
  r.ViewScaleIndex = ComboView->currentIndex();
  r.SaveScaleIndex = ComboSave->currentIndex();
  r.AutoNumber = CheckAutoNum->isChecked();
  r.MarkOn = CheckBox->isChecked();
  r.MarkSize = SpinMark->value();
  r.CropOn = CheckCrop->isChecked();
  r.CropWidth = CropW->value();
  return r;
}

void TCupMaster::FormClose() {
  // Dropped first: a device found after closing must not start the preview.
  pendingDevice_ = -1;
  // A frame being written is finished and handed on while the window and its source are still in
  // place; the preview is stopped at the very end.
  Series->Stop();
  Replug->Cancel();
  // A file that cannot be written keeps nothing; the window closes anyway,
  // and says so the first time (not at every close of a full disk).
  QString error;
  if (!WriteCaptureConfig(ConfigPath, CurrentRecord(), &error) && !configFailureTold_) {
    configFailureTold_ = true;
    ShowError(Texts::tr("Не удалось сохранить настройки окна захвата в файл «%1»: %2.\n"
                             "При следующем открытии окна они не будут восстановлены.")
                  .arg(QDir::toNativeSeparators(ConfigPath), error));
  }
  // The settings window acts on this window's device, which goes now.
  if (frmVideoQuality && frmVideoQuality->isVisible())
    frmVideoQuality->close();
  Sources->StopPreview();
}

void TCupMaster::FormResize() { CenterVideo(); }

// ------------------------------------------------------------------ lists

void TCupMaster::VideoGrabber1VideoDeviceSelected() {
  // Signals are blocked while the list is rebuilt, as clearing and filling it would otherwise
  // report index changes nobody made. An index that does not fit the new items leaves the list
  // without a selection.
  auto fill = [](QComboBox *box, const QStringList &items, int selected) {
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : -1);
  };
  // The selections are read back from Sources rather than kept from the boxes, so a change the
  // device refused shows up as the old value.
  fill(DeviceBox, Sources->VideoDevices(), Sources->VideoDevice());
  fill(VideoStandBox, Sources->AnalogVideoStandards(), Sources->AnalogVideoStandard());
  fill(CrossBox, Sources->VideoInputs(), Sources->VideoInput());
  fill(VideoSizeBox, Sources->VideoSizes(), Sources->VideoSize());
  VideoStandBox->setEnabled(Sources->GetIsAnalogVideoDecoderAvailable());
  CrossBox->setEnabled(Sources->GetIsVideoCrossbarAvailable());
  UpdateDialogActions();
  // Comes after the device data is current, because the key of the bound scale contains the device
  // and its frame size.
  UpdateSetupScale();
}

// No active source counts as V4L2 too, so its dialogs stay available before a device is chosen.
bool TCupMaster::V4l2Selected() const { return !Sources->Active() || Sources->Active() == Video; }

void TCupMaster::UpdateDialogActions() {
  // A source other than V4L2 needs ShowCameraDialog for its settings. During a series all three
  // are off, since their dialogs could restart or change the stream the frames come from.
  for (QAction *a : {MenuDevSetup, MenuStreamSetup, CrossDialog})
    a->setEnabled((V4l2Selected() || ShowCameraDialog) && !Series->IsRunning());
}

void TCupMaster::DevicesFound() {
  const int pending = pendingDevice_;
  // The hoped-for device is taken only if the window is visible, the list has reached its index
  // and no series runs. Index 0 also needs that no device is in use; a higher one may replace a
  // V4L2 device, but not one of another source. With 3 pending, a list of 3 only refills the boxes
  // and a list of 4 switches over.
  if (!isVisible() || pending < 0 || pending >= Sources->VideoDevices().size() || Series->IsRunning() ||
      (pending != 0 && Sources->VideoDevice() >= 0 && Sources->Active() != Video) ||
      (pending == 0 && Sources->VideoDevice() >= 0)) {
    VideoGrabber1VideoDeviceSelected();
    return;
  }
  // Cleared before the switch, so that another notice of changed devices during it does not start
  // the same switch again.
  pendingDevice_ = -1;
  RestartAround([&] {
    VideoGrabber1->SetMessage(QString());
    if (!Sources->SetVideoDevice(pending)) return;
    // The size index belongs to the new device, so it is checked after that device is set, and it
    // is applied before the stream starts.
    if (pendingSize_ >= 0 && pendingSize_ < Sources->VideoSizes().size() && pendingSize_ != Sources->VideoSize())
      Sources->SetVideoSize(pendingSize_);
    Sources->StartPreview();
  });
  Aids->Refresh();
}

namespace {

// Reading, storing and removing a binding all build the key here, so they cannot disagree about
// it.
QString BindingKey(const QString &setup) {
  return QStringLiteral("CaptureScales/") + base::AppSettings::KeyPart(setup);
}

}  // namespace

// A setup is the device, its frame size, the save scale and the crop state with its width.
// Changing one of these may lead to a different binding, so the handlers of those controls end in
// UpdateSetupScale.
QString TCupMaster::SetupKey() const {
  return CaptureSetupKey(Sources->DeviceKey(), Sources->FrameSize(), SavePercent, CheckCrop->isChecked(),
                         CropW->value());
}

// Gives the name of a scale and not its value, so a scale edited under the same name is looked up
// afresh for each frame. It is empty without a settings folder or a device, and the callers treat
// that as unbound.
QString TCupMaster::BoundScaleName() const {
  if (SettingsFolder.isEmpty() || Sources->DeviceKey().isEmpty()) return {};
  return base::AppSettings(SettingsFolder).Value(BindingKey(SetupKey())).toString();
}

base::PictureScale TCupMaster::ScaleOfNextFrame() const {
  const QString bound = BoundScaleName();
  const base::PictureScale s = !bound.isEmpty() && ScaleNamed ? ScaleNamed(bound) : base::PictureScale();
  // Reads as: the bound scale if it is known, or if there is no FrameScale to ask; otherwise the
  // active scale. A binding whose name is no longer found thus falls back to the active one.
  return s.Known() || !FrameScale ? s : FrameScale();
}

void TCupMaster::UpdateSetupScale() {
  const QStringList names = ScaleNames ? ScaleNames() : QStringList();
  const QString bound = BoundScaleName();
  {
    const QSignalBlocker block(SetupScaleBox);
    SetupScaleBox->clear();
    SetupScaleBox->addItem(Texts::tr("Активный масштаб"));
    SetupScaleBox->addItems(names);
    // Entry 0 is the active scale, so the names start at 1: a name at position 2 is entry 3. A
    // bound name missing from the list gives -1 + 1 = 0, which matches the scale the frames then
    // get, and the notice beside the list names the missing one.
    const int at = bound.isEmpty() ? 0 : int(names.indexOf(bound)) + 1;
    SetupScaleBox->setCurrentIndex(at);
  }
  SetupScaleBox->setEnabled(!Sources->DeviceKey().isEmpty() && !SettingsFolder.isEmpty());
  if (bound.isEmpty())
    SetupScaleNotice->setText(Texts::tr("Для этого режима масштаб не задан"));
  else if (!names.contains(bound))
    SetupScaleNotice->setText(Texts::tr("Масштаба «%1» нет в каталоге: снимки получат активный").arg(bound));
  else
    SetupScaleNotice->clear();
}

void TCupMaster::SetupScaleBoxChange() {
  if (SettingsFolder.isEmpty() || Sources->DeviceKey().isEmpty()) return;
  const int i = SetupScaleBox->currentIndex();
  base::AppSettings settings(SettingsFolder);
  // Choosing the first entry removes the binding instead of storing its caption, so the setup
  // counts as unbound again.
  const base::WriteOutcome kept = i <= 0 ? settings.Remove(BindingKey(SetupKey()))
                                         : settings.SetValue(BindingKey(SetupKey()), SetupScaleBox->currentText());
  if (!kept.ok)
    QMessageBox::warning(this, windowTitle(),
                         Texts::tr("Не удалось запомнить масштаб этого режима:\n%1").arg(kept.error));
  // Reads the binding back, so after a failed write the list shows what is stored and not what was
  // picked.
  UpdateSetupScale();
}

// Carries out a change that may alter the picture's size or the lists. The view is hidden
// meanwhile, so that no half-finished size is seen. The order matters: the lists are refilled from
// the changed device, the view takes its new size, and only then can it be centred and the mark
// placed on it.
void TCupMaster::RestartAround(const std::function<void()> &change) {
  VideoGrabber1->hide();
  change();
  VideoGrabber1VideoDeviceSelected();
  VideoGrabber1->AutoSize();
  CenterVideo();
  ApplyMark();
  VideoGrabber1->show();
  CenterVideo();
}

void TCupMaster::DeviceBoxChange() {
  // The index is taken before the change starts, because setting the device can refill this very
  // list. The three handlers below do the same.
  const int i = DeviceBox->currentIndex();
  // The user's choice stands over what a search may still bring.
  pendingDevice_ = -1;
  RestartAround([&] {
    VideoGrabber1->SetMessage(QString());
    if (Sources->SetVideoDevice(i))
      Sources->StartPreview();
  });
}

void TCupMaster::VideoStandBoxChange() {
  const int i = VideoStandBox->currentIndex();
  RestartAround([&] { Sources->SetAnalogVideoStandard(i); });
}

void TCupMaster::CrossBoxChange() {
  const int i = CrossBox->currentIndex();
  RestartAround([&] { Sources->SetVideoInput(i); });
}

void TCupMaster::VideoSizeBoxChange() {
  const int i = VideoSizeBox->currentIndex();
  RestartAround([&] { Sources->SetVideoSize(i); });
}

void TCupMaster::ComboViewChange() {
  // Only the size of the view changes here, so the stream and the lists are left alone and
  // RestartAround is not needed.
  VideoGrabber1->hide();
  ApplyViewScale(ComboView->currentIndex());
  CenterVideo();
  VideoGrabber1->show();
  CenterVideo();
}

void TCupMaster::ComboSaveChange() {
  const int e = ComboSave->currentIndex();
  if (e >= 0 && e < int(kScalePercents.size()))
    SavePercent = kScalePercents[size_t(e)];
  // The save scale is part of the setup's key, so another binding may apply now.
  UpdateSetupScale();
}

void TCupMaster::CheckBoxClick() {
  ApplyMark();
  ShapeColor->setVisible(CheckBox->isChecked());
}

void TCupMaster::ShapeColorMouseDown() {
  QColorDialog dialog(ShapeColor->BrushColor, this);
  // Qt's own dialog is used instead of the platform's.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const QColor c = dialog.selectedColor();
  // ShapeColor is set along with the bars, because ApplyMark copies its colour to them on each
  // later change.
  ShapeColor->PenColor = ShapeColor->BrushColor = c;
  ShapeColor->update();
  for (TShape *s : {Shape, Shape1})
    s->PenColor = s->BrushColor = c;
  VideoGrabber1->update();
}

void TCupMaster::DeviceBtnClick() {
  // The settings window is a separate object that may be absent. It is shown without blocking, and
  // raising it brings it forward when it was already open behind this one.
  if (!frmVideoQuality)
    return;
  frmVideoQuality->show();
  frmVideoQuality->raise();
  frmVideoQuality->activateWindow();
}

// ------------------------------------------------------------------ dialogs

bool TCupMaster::CameraDialog() {
  // Returns true only if the source's own dialog was shown. False has two meanings, a V4L2 source
  // or a camera without a dialog, so the callers test V4l2Selected again before opening a V4L2
  // dialog.
  if (V4l2Selected() || !ShowCameraDialog) return false;
  // The camera's features include its size and format: the lists follow.
  RestartAround([&] { ShowCameraDialog(Sources->Active(), this); });
  return true;
}

void TCupMaster::MenuDevSetupClick() {
  // Unlike the stream and crossbar dialogs, this one runs without RestartAround, so the view stays
  // visible while it is open.
  if (!CameraDialog() && V4l2Selected()) ShowVideoDialog(*Video, VideoDialog::dlg_VideoDevice, this);
}

void TCupMaster::MenuStreamSetupClick() {
  if (!CameraDialog() && V4l2Selected())
    RestartAround([&] { ShowVideoDialog(*Video, VideoDialog::dlg_StreamConfig, this); });
}

void TCupMaster::CrossDialogClick() {
  if (!CameraDialog() && V4l2Selected())
    RestartAround([&] { ShowVideoDialog(*Video, VideoDialog::dlg_VideoCrossbar, this); });
}

// ------------------------------------------------------------------ capture

void TCupMaster::CupButtonClick() {
  // The still saves what it shows.
  if (Aids->StillOn()) {
    // The held frame goes through the same path as a live one, so crop, scale, numbering and
    // messages are the same. An empty one is passed as a failure and ends in the message about a
    // missing frame.
    const QImage held = Aids->HeldFrame();
    VideoGrabber1FrameCaptureCompleted(held, held.width(), held.height(), 0, 0.0, fc_TBitmap, QString(), !held.isNull(), 0);
    return;
  }
  // The frame comes back through FrameCaptureCompleted, as a picture in memory without a file
  // name; it is not yet saved when this returns.
  Sources->CaptureFrameTo(fc_TBitmap, QString());
}

void TCupMaster::FileButtonClick() {
  const QString chosen = imagelib::SaveImageDialog(Texts::tr("Имя файла для съемки"), FileTemplate, this);
  if (chosen.isEmpty())
    return;
  FileTemplate = MakeNumberedFileName(chosen, 0, false);
  SetTemplateTexts();
}

void TCupMaster::VideoGrabber1FrameCaptureCompleted(const QImage &frameBitmap, int, int, qint64, double, int destType,
                                                    const QString &fileName, bool success, qint64) {
  if (Series->IsRunning())
    return;  // the series takes its frames itself
  const bool crop = CheckCrop->isChecked();
  // For other destinations the frame is known by its file name, so nothing is cropped or written
  // here. The name is handed on with an empty picture and no scale.
  if (destType != fc_TBitmap) {
    if (AddImage && success && !fileName.isEmpty())
      AddImage(fileName, QImage(), {});
    return;
  }
  if (!success || frameBitmap.isNull()) {
    ShowError(Texts::tr("Видеокадр не получен: видеопоток не идёт"));
    return;
  }
  QImage bitmap = frameBitmap;
  QString name = FileTemplate;
  // The samples of a deep frame take the same crop and save scale as its
  // picture; where the scale cannot keep them the picture is saved.
  imagelib::DeepFrame deep = Sources->LastCaptureAtDepth();
  // Copies of a QImage that share their data have the same cache key, so equal keys show that the
  // samples belong to this very picture. Otherwise, as with a held frame after a newer capture,
  // the samples would be those of another image. The test must come before the crop, which makes a
  // new picture.
  if (deep.picture.cacheKey() != frameBitmap.cacheKey() || !deep.IsDeep()) deep = {};
  if (crop)
    bitmap = CropFrame(bitmap, CropW->value());
  // A width of -1 tells CropSamples that the crop is off.
  if (deep.IsDeep()) deep.samples = CropSamples(deep.samples, crop ? CropW->value() : -1, SavePercent);
  int counter = CaptureCounter;
  // With numbering off the template itself is the name, so each capture writes the same file.
  if (CheckAutoNum->isChecked())
    name = FirstFreeNumberedName(FileTemplate, counter);
  CaptureCounter = counter;
  const QImage saved = ScaleFrame(bitmap, SavePercent);
  // The frame's scale is that of the picture as saved: a frame reduced to
  // p per cent has pixels 100/p times as long.
  base::PictureScale scale = ScaleOfNextFrame();
  if (scale.Known() && SavePercent > 0.0f && SavePercent != 100.0f) scale = scale.Zoomed(SavePercent / 100.0);
  const double dpm = scale.Known() && ScaleDotsPerMetre ? ScaleDotsPerMetre(scale) : 0.0;
  const QString note = scale.Known() && ScaleNote ? ScaleNote(scale) : QString();
  // Has to be asked before saving, since afterwards the file exists in either case.
  const bool replacing = QFileInfo::exists(name);
  QString error;
  // A frame that did not reach the disk is told, and nothing (least of all
  // an older file of that name) is handed on as the new frame.
  deep.picture = saved;
  // Samples are kept only if they match the saved picture point for point. If a 1000 by 800 frame
  // is saved at 50 per cent as 500 by 400 and the samples have another size, they are dropped and
  // the frame becomes a plain 8-bit picture.
  if (deep.samples.size() != saved.size()) deep = {saved, {}, 8};
  if (depthNotice_.ShouldTell(name, deep.IsDeep()))
    QMessageBox::information(this, windowTitle(), imagelib::DepthDroppedText(deep.bits));
  if (!imagelib::SaveFrameFile(name, deep, &error, imagelib::StoredResolution(name, dpm, saved.dotsPerMeterX()),
                               note)) {
    QMessageBox::warning(this, windowTitle(),
                         Texts::tr("Не удалось сохранить видеокадр в файл\n%1\n%2").arg(name, error));
    return;
  }
  // Moves on only once the file is written: if number 7 was free, a good save leaves 8, while a
  // failed one returned above and leaves 7 for the next try.
  if (CheckAutoNum->isChecked())
    ++CaptureCounter;
  ++FramesSavedThisOpening;
  // With numbering off every frame replaces the last: say so.
  LastCaptureLabel->setText(Texts::tr("Сохранён %1%2 · за это открытие: %3")
                                .arg(QFileInfo(name).fileName(),
                                     replacing ? Texts::tr(" (заменён)") : QString())
                                .arg(FramesSavedThisOpening));
  LastCaptureLabel->setToolTip(QDir::toNativeSeparators(name));
  // The picture handed on is the one in the file, after crop and scaling, with the scale corrected
  // to match.
  if (AddImage)
    AddImage(name, saved, scale);
}

void TCupMaster::VideoGrabber1FrameOverlayUsingDC(QPainter &dc, qint64) {
  if (!CheckCrop->isChecked())
    return;
  // Marks in blue the edges that the crop will cut, worked out anew at each paint from the frame
  // size and the width set now. This only paints on the view; the saved picture is cut separately
  // by CropFrame.
  const QSize f = VideoGrabber1->FrameSize();
  const int c = CropW->value();
  for (const QRect &r : CropStrips(f.width(), f.height(), c))
    dc.fillRect(r, QColor(0, 0, 255));
}
