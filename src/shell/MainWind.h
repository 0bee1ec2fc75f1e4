#pragma once
// The main window: the toolbar, the left panel with the scale selection, the
// list of working images and the information grid, the image and album pages
// and the status bar; the image workspace, the measuring tools and the
// overlay commands live here.

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <optional>

#include "measure/Annotations.h"
#include "measure/MeasureSession.h"
#include "measure/MensurReport.h"
#include <QHash>
#include "shell/PlatformBundle.h"
#include "workspace/WorkingList.h"
#include "scales/Mastmetods.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDrawGrid;
class TImageControl;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // How the windows reach the machine (devices, printer); set by
  // CreateWindows before any window that uses it is made.
  PlatformBundle Platform;

  // Fields
  QString ProgramFolder;
  QString OpenFolder;
  QImage WorkBitmap;
  // The working list; the paths and the tiles below are its entries under
  // their given names.
  WorkingList Images;
  const QStringList &ImagePaths = Images.Paths();
  float Zoom = 1.0f;
  bool AlbumClickArmed = true;
  // The measurement under way; the fields below are its parts under their
  // given names.
  MeasureSession Session;
  MeasureTool &Tool = Session.Tool;
  QPoint (&Points)[10] = Session.Points;
  qint32 &PointCount = Session.PointCount;
  qint32 &PointsNeeded = Session.PointsNeeded;
  bool &Measuring = Session.Measuring;
  QPoint &DownPoint = Session.DownPoint;
  ::MastBase MastBase;
  QString ScaleFilePath;
  QString CaptureConfigPath;
  QString CaptureTemplate;
  QString ScanTemplate;
  quint16 ScanCounter = 0;
  QString TwainLibraryPath;
  QString ScanConfigPath;  // the scanner chosen in «Настройка TWAIN»
  qint32 TwainHideUI = 0;
  const QList<QImage> &BtnImageList = Images.Tiles();  // thumbnail tiles, 120 x 90, parallel to ImagePaths

  // Controls
  QToolBar *MainToolBar;
  QToolButton *OpenButton, *ClosePicButton, *CloseAllPicButton, *VideoButton, *TWAINButton;
  QMenu *ScanMenu;
  QAction *SetTWAIN, *SaveScanAs, *AutoNum;
  QToolButton *SaveAsButton, *PrintButton, *ScaleButton;
  QMenu *ScaleMenu;
  QAction *pm1, *pm2, *pm3;
  QActionGroup *ScaleMenuGroup;
  QAction *DiopMinusAction, *DiopNormalAction, *DiopPlusAction;
  QToolButton *DiopMinusButton, *DiopNormalButton, *DiopPlusButton;
  QAction *FitAction;  // Ctrl+9: the picture fitted into the view
  QToolButton *NoToolButton, *LineButton, *UgolButton, *VectorButton, *CircButton, *PolyButton,
      *ToolButtonDoubleR;
  QButtonGroup *ToolGroup;
  QToolButton *LogButton;  // the measurement log window
  QToolButton *AnnotButton = nullptr;         // shows or hides the annotations
  QToolButton *SaveAnnotatedButton = nullptr;  // «Сохранить с разметкой...»
  QToolButton *ToolButton8, *ToolButton9;
  QSplitter *Splitter1;
  QWidget *ImageListPanel;
  QLabel *Label1;
  QToolButton *SpeedButton1;
  QLabel *Label2, *MastLabel;
  QComboBox *MastBox;
  QListWidget *WorkImageList;
  QTableWidget *PropGrid;
  QTabWidget *PageControl1;
  QWidget *TabSheetImage, *TabSheetAlbum;
  QScrollArea *ImageBox;
  TImageControl *WorkImage;
  TDrawGrid *DrawGridAlbum;
  QLabel *StatusPanel0;  // the path of the picture shown
  // What the next click of the measuring tool does, the zoom, and what the
  // overlay cannot show in the picture (a bar longer than it, the step of
  // the grid in the scale's units).
  QLabel *StatusToolPanel;
  // In the picture area while nothing is open and the catalogue is empty:
  // how to begin.
  QLabel *StartHint;
  // The second panel: the picture's own scale when another one is active,
  // with the button that makes the picture's scale active.
  QLabel *StatusPanel1;
  QToolButton *PictureScaleButton;
  // «Масштаб следует за снимком»: a picture shown makes its scale active.
  // Kept in the program's settings file.
  bool FollowPictureScale = false;

  // Workspace operations used by other windows
  void AddImageFile(const QString &path);
  // A picture already in memory, saved as `path` (a video frame, a scan).
  void AddImageFile(const QString &path, const QImage &picture);
  void LoadSelectedImage();
  void RedisplayImage(bool recentre);
  void RefreshImageInfo();
  void UpdateToolStates();
  void RefreshToolPanel();
  // The modal windows of a command have closed: the keyboard comes back to
  // this window. The window system gives it to no window when the one that
  // had it goes (with no window manager always, with one now and then, as
  // after a progress window that closed before it was mapped), and the
  // shortcuts then do nothing until a click.
  void TakeBackKeyboard();
  void RefreshStartHint();

  // Handlers
  void FormCreate();
  void FormResize();
  bool FormCloseQuery();
  void FormClose();
  void ToolButton8Click();
  void SpeedButton1Click();
  void ToolButton9Click();
  void SaveAsButtonClick();
  void PrintButtonClick();
  void ImageListPanelResize();
  void OpenButtonClick();
  // The files as the open dialog gives them: in this order, with the loading
  // window for several, the last one selected. The command line and drops
  // come this way too.
  void OpenImageFiles(const QStringList &names);
  // The names whose decoding fits in the memory free now: above half of it
  // the user is asked, above all of it the picture is refused (told once).
  QStringList PicturesThatFitInMemory(const QStringList &names);
  // The command line's files: those that cannot be read are told in one
  // message and skipped, the others opened.
  void OpenCommandLineFiles(const QStringList &files);
  void VideoButtonClick();
  // Hands the capture window what it takes from this window before each
  // opening: where saved frames go, the scales and the settings.
  void PrepareCapture();
  void ClosePicButtonClick();
  void CloseAllPicButtonClick();
  void DiopMinusActionExecute();
  void DiopNormalActionExecute();
  void DiopPlusActionExecute();
  void FitActionExecute();
  // The zoom changed about a point of the view (the wheel, the pinch): the
  // picture's point there stays under it.
  void ZoomAtPoint(float zoom, QPoint atViewport);
  void WorkImageListClick();
  void WorkImageListKeyDown(int key);
  void DrawGridAlbumDrawCell(QPainter &p, int col, int row, const QRect &rect);
  void DrawGridAlbumClick();
  void MastBoxChange();
  void PictureScaleButtonClick();
  // The scale the shown picture was taken or opened with (none without one).
  base::PictureScale ShownPictureScale() const;
  // The scale of a file being opened: its own tags, else the catalogue
  // scale of its resolution.
  base::PictureScale ScaleOfOpenedFile(const QString &path) const;
  void ScaleButtonClick();
  void pm1Click();
  void pm2Click();
  void pm3Click();
  void ChooseTool(MeasureTool tool, int pointsNeeded);
  void NoToolButtonClick();
  void LineButtonClick();
  void UgolButtonClick();
  void VectorButtonClick();
  void CircButtonClick();
  void PolyButtonClick();
  void ToolButtonDoubleRClick();
  void LogButtonClick();
  void AnnotButtonClick();
  void SaveAnnotatedButtonClick();

  // Annotations: the completed measurements of each picture of the working
  // list, in its own pixels; shown over the picture while AnnotButton is
  // down, never in WorkBitmap or the displayed copy.
  const QList<Annotation> &AnnotationsOf(int index) const;
  bool AnnotationsShown() const;
  // The picture at full size with its annotations (and the overlay when it
  // is on) burned in.
  QImage AnnotatedCopy() const;
  // The sections of the log window's report: the pictures of its records
  // with their annotations, then the records with no picture at hand.
  QList<ReportPicture> ReportPictures() const;
  // Called once the log window exists.
  void ConnectLogWindow();
  void WorkImageMouseDown(Qt::MouseButton button, QPoint pos);
  void WorkImageMouseMove(QPoint pos);
  void WorkImageMouseUp(Qt::MouseButton button, QPoint pos);
  void TWAINButtonClick();
  void SetTWAINClick();
  void SaveScanAsClick();
  void AutoNumClick();

  // The index of the selected entry, -1 when none.
  int SelectedIndex() const;
  // Selects an entry as the program does, without the user's click.
  void SelectEntry(int index);

protected:
  void closeEvent(QCloseEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildToolBar();
  void BuildPanels();
  void BuildScanMenu();
  void Wire();
  void RemoveEntry(int index);
  // The list widget and the album follow the working list.
  void ImagesEntryAdded(int index, const QImage &picture);
  void ImagesEntryRemoved(int index);
  // A capture or a scan wrote the file of a listed entry anew: that entry
  // shows the new picture, selected, instead of a second entry.
  void ImagesEntryReplaced(int index, const QImage &picture);
  void CompleteMeasurement();
  // Saving the displayed copy over a listed picture's file replaces the
  // original with the zoomed copy and its overlay: true when the user
  // agrees, or when no listed file is at stake.
  bool ConfirmOverlayOverwrite(const QString &target, QSize saved);
  // The working picture has 8 bits per channel: writing it over a file of
  // deeper samples (a 16-bit camera frame) loses their depth. True when the
  // user agrees, or when the target is no such file.
  bool ConfirmDepthLoss(const QString &target);
  void InstallKeysAndWheel();
  void ZoomByNotches(int notches, QPoint atViewport);
  // Wheel and pinch on the picture; true when the event was taken.
  bool ImageBoxEvent(QObject *watched, QEvent *event);
  // Files dropped on the list, the album or the picture; true when taken.
  bool DropEvent(QObject *watched, QEvent *event);
  void InstallDrops();
  int wheelRemainder_ = 0;
  double pinchScale_ = 1.0;
  // Keeps a completed measurement in the log window and its journal; gives
  // the text to tell when the journal has just stopped taking lines.
  QString LogMeasurement(const MeasureOutcome &out, int *number);
  void AddAnnotation(const Annotation &a);
  void RemoveAnnotations(const QList<int> &numbers);
  void DropAnnotationsOfClosedEntries();
  void LoadAnnotationSetting();
  void PaintAnnotationLayer(QPainter &p, const QRect &exposed);
  QHash<int, QList<Annotation>> annotations_;  // by working-list entry id
  bool journalFailing_ = false;  // told once until the journal works again
  void ZoomKeepingCentre(float step);
  void SaveCatalogue(bool atExit);
  void CheckStoredOverlayKind();
  // The second panel says whether the shown picture's scale is the active
  // one; with FollowPictureScale, a picture shown for the first time makes
  // its scale active.
  void UpdateScaleNotice();
  // Makes `s` the active scale, adding it to the catalogue when it is not
  // there. False when the catalogue is full (nothing changes).
  bool MakeScaleActive(const base::PictureScale &s);
  // The catalogue's Current as the user last chose it while the automatic
  // following moved it (-1: Current is the user's own choice); saved in its
  // place in "Mast.dat".
  int chosenScale_ = -1;
  int followedEntry_ = 0;  // the entry whose scale the following last took
  // A word for the second panel while entry `entry` is shown.
  QString scaleNote_;
  int scaleNoteEntry_ = 0;
  void ShowScaleNote(int entry, const QString &text);
  // The scale of a scan at `dpi`: 25,4/dpi мм, named as the catalogue names
  // that value or «Сканер N dpi».
  base::PictureScale ScanScale(double dpi) const;
  // The overlay as it was at the last redisplay.
  std::optional<::MastBase> shownOverlay_;
  bool closing_ = false;
  bool opening_ = false;
  // Reads the file into WorkBitmap; one that cannot be read leaves it empty
  // and its reason in loadError_ for the status bar.
  bool ReadWorkBitmap(const QString &path);
  QString loadError_;
  // The shown picture's file ends early: the part read is shown, and the
  // status bar says so.
  bool endsEarly_ = false;
};

extern TMainForm *MainForm;
