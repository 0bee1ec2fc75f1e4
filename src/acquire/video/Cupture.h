#pragma once
// The capture window: live picture of a video device, choice of device,
// size, input and standard, preview and save scale, edge crop, the mark,
// and frames saved under numbered names into the working list.

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

#include "base/PictureScale.h"
#include "imagelib/DeepFrame.h"

#include "acquire/video/CuptureLogic.h"
#include "acquire/video/V4l2Calls.h"

class CaptureSeries;
class CaptureSource;
class CaptureSourceSet;
class QBoxLayout;
class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QColorDialog;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QScrollArea;
class QSpinBox;
class QToolButton;
class CaptureAids;
class MastBase;
class TShape;
class TVideoView;
class VideoGrabber;
class DeviceReplug;

class TCupMaster : public QDialog {
  Q_OBJECT

 public:
  explicit TCupMaster(QWidget *parent = nullptr, const V4l2Calls &calls = RealV4l2Calls());
  ~TCupMaster() override;

  // Set by the main window before each opening.
  QWidget *MainWindow = nullptr;
  // Receives each saved frame: its file name, the picture as saved and the
  // scale it was saved with.
  std::function<void(const QString &path, const QImage &picture, const base::PictureScale &scale)> AddImage;
  // The scale a saved frame gets (the active one), the note that carries it
  // in the file and its resolution in dots per metre (0: none).
  std::function<base::PictureScale()> FrameScale;
  std::function<QString(const base::PictureScale &)> ScaleNote;
  std::function<double(const base::PictureScale &)> ScaleDotsPerMetre;
  // The catalogue's scale names, and the scale of a name (none when the
  // catalogue has no scale of that name), for the scale bound to a set-up.
  std::function<QStringList()> ScaleNames;
  std::function<base::PictureScale(const QString &name)> ScaleNamed;
  // The program folder, whose settings file keeps the bindings.
  QString SettingsFolder;

  // The set-up now (device, frame size, save percent, crop) and the name of
  // the scale bound to it (empty: none, frames get the active scale).
  QString SetupKey() const;
  QString BoundScaleName() const;
  // The scale the next saved frame gets, before the save percent.
  base::PictureScale ScaleOfNextFrame() const;
  // The scale catalogue, for the overlay's bar length and colour.
  const ::MastBase *Catalogue = nullptr;
  QString ConfigPath;
  QString FileTemplate;
  float PreviewPercent = 100.0f;
  float SavePercent = 100.0f;
  int CaptureCounter = 0;

  // Every camera the window reaches, as one device list: the Video4Linux2
  // grabber first, then what the program adds (GenICam cameras). The window
  // and the camera settings window act on the selected one through it.
  CaptureSourceSet *Sources = nullptr;
  // The Video4Linux2 grabber among them, for its own dialogs.
  VideoGrabber *Video = nullptr;
  // Opens the selected camera's own dialog where its source has one (the
  // feature dialog of a GenICam camera); false where it has none. Set by the
  // shell, which knows the sources.
  std::function<bool(CaptureSource *source, QWidget *parent)> ShowCameraDialog;
  // Whether the grabber's dialogs apply: its device is selected, or none is
  // (they say so then).
  bool V4l2Selected() const;
  // Reopens the camera when it is plugged in again (CuptureReplug.cpp);
  // watches "/dev" unless told another folder.
  DeviceReplug *Replug = nullptr;
  void WatchDevicesIn(const QString &folder);

  // The timed series (CuptureSeries.cpp).
  QFrame *SeriesPanel = nullptr;
  QSpinBox *SeriesCount = nullptr;
  QDoubleSpinBox *SeriesInterval = nullptr;
  QPushButton *SeriesButton = nullptr;
  QLabel *SeriesProgress = nullptr;
  CaptureSeries *Series = nullptr;
  void SeriesButtonClick();

  // Controls, by their names.
  QFrame *Panel1;
  QGroupBox *GroupBox3, *GroupBox1, *GroupBox4, *GroupBox2;
  QComboBox *DeviceBox, *VideoSizeBox, *CrossBox, *VideoStandBox, *ComboView, *ComboSave;
  QToolButton *DeviceBtn, *CupButton, *FileButton;
  QLabel *Label1, *Label2, *Label3, *FileLabel;
  // What the last capture saved (its file, and whether it replaced one) and
  // how many frames this opening of the window saved.
  QLabel *LastCaptureLabel;
  int FramesSavedThisOpening = 0;
  QFrame *FilePanel;
  QCheckBox *CheckCrop, *CheckAutoNum, *CheckBox;
  // The scale bound to the set-up: "Активный масштаб" (none bound) or a
  // catalogue name, and the word beneath it.
  QLabel *SetupScaleLabel;
  QComboBox *SetupScaleBox;
  QLabel *SetupScaleNotice;
  void UpdateSetupScale();
  void SetupScaleBoxChange();
  QSpinBox *CropW, *SpinMark;
  TShape *ShapeColor, *Shape, *Shape1;
  QScrollArea *ScrollVideo;
  QWidget *VideoArea;
  TVideoView *VideoGrabber1;
  QMenu *PopupMenuVideo;
  QAction *MenuDevSetup, *MenuStreamSetup, *CrossDialog;
  // The still and the overlay on the live picture.
  CaptureAids *Aids;

  // Handlers.
  void FormShow();
  void FormClose();
  void FormResize();
  void DeviceBoxChange();
  void VideoStandBoxChange();
  void CrossBoxChange();
  void VideoSizeBoxChange();
  void ComboViewChange();
  void ComboSaveChange();
  void CheckBoxClick();
  void ShapeColorMouseDown();
  void DeviceBtnClick();
  void MenuDevSetupClick();
  void MenuStreamSetupClick();
  void CrossDialogClick();
  void CupButtonClick();
  void FileButtonClick();
  void VideoGrabber1VideoDeviceSelected();
  void VideoGrabber1FrameCaptureCompleted(const QImage &frameBitmap, int bitmapWidth, int bitmapHeight,
                                          qint64 frameNumber, double frameTime, int destType,
                                          const QString &fileName, bool success, qint64 frameId);
  void VideoGrabber1FrameOverlayUsingDC(QPainter &dc, qint64 frameNumber);

  void CenterVideo();
  void ApplyMark();
  // Ends the capture thread (before the windows go at exit).
  void StopVideo();
  // The record of the current selections and controls.
  CaptureConfigRecord CurrentRecord() const;

 protected:
  void showEvent(QShowEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void done(int r) override;

 private:
  void Wire();
  void RecentreMark();
  void SetTemplateTexts();
  void ApplyViewScale(int entry);
  void RestartAround(const std::function<void()> &change);
  void ShowError(const QString &message);
  void MakeSeriesControls(QBoxLayout *windowColumn);
  void UpdateSeriesButton();
  void SeriesFinished(const QString &error);
  void LockForSeries(bool on);
  void DevicesFound();
  void UpdateDialogActions();
  // The device (and its size entry) to select when a search that is still
  // under way finds it: the stored one, or the first found when the window
  // opened with none.
  int pendingDevice_ = -1, pendingSize_ = -1;
  // Runs the selected camera's own dialog in place of a driver dialog.
  bool CameraDialog();
  // Deep frames under a template that drops their depth are told once.
  imagelib::DepthDropNotice depthNotice_;
  bool closing_ = false;
  bool configFailureTold_ = false;  // "Capture.cfg" could not be written, and the user knows
};

extern TCupMaster *CupMaster;
