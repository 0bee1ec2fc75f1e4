#pragma once
// The camera settings window: exposure, gain, gamma, brightness, contrast,
// hue, saturation, sharpness, white balance and focus of the capture
// window's video device, each by hand or automatic, and the two mirrors,
// which are the only settings kept ("Config/Capture.stp").

#include <QDialog>

#include <array>
#include <vector>

#include "acquire/video/KorvaneCameraSettings.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

class TfrmVideoQuality : public QDialog {
  Q_OBJECT
public:
  // `owner` is the capture window: the settings window stays usable while
  // that one is shown modally, and goes when it goes. `target` is its video
  // device; `programFolder` ends with a separator.
  TfrmVideoQuality(QWidget *owner, CameraSettingsTarget *target, const QString &programFolder);

  struct SettingRow {
    QSlider *TrackBar = nullptr;
    QCheckBox *AutoBox = nullptr;
    QPushButton *DefaultButton = nullptr;
    // The bar's value, under the row's caption; the caption, the icon and
    // the value are grey while the bar is disabled.
    QLabel *ValueLabel = nullptr;
    QLabel *Caption = nullptr;
    QLabel *Icon = nullptr;
  };

  bool Updating = false;
  std::array<SettingRow, kSettingRowCount> Rows{};
  CapSave CaptureSetup;

  QFrame *pnlUpper, *pnlLower;
  QSlider *tbrExposure, *tbrGain, *tbrGamma, *tbrBrightness, *tbrContrast, *tbrHue,
      *tbrSaturation, *tbrSharpness, *tbrWhiteBalance, *tbrFocus;
  QPushButton *btnExposure, *btnGain, *btnGamma, *btnBrightness, *btnContrast, *btnHue,
      *btnSaturation, *btnSharpness, *btnWhiteBalance, *btnFocus;
  QCheckBox *chkExposure, *chkGain, *chkGamma, *chkBrightness, *chkContrast, *chkHue,
      *chkSaturation, *chkSharpness, *chkWhiteBalance, *chkFocus;
  QCheckBox *FlipVert, *FlipHor;
  QPushButton *btnClose;
  // «Сбросить всё»: every property to its driver default, and the camera's
  // kept settings forgotten (CameraSettingsProfile.cpp).
  QPushButton *btnResetAll = nullptr;

  void FormCreate();
  void RefreshControls();
  void BindQualityRow(const SettingRow &row, VideoQuality q);
  void BindCameraRow(const SettingRow &row, CameraControl c);
  void OnSetValueQuality(QObject *sender);
  void OnSetValueControl(QObject *sender);
  void OnSetDefaultQuality(QObject *sender);
  void OnSetDefaultControl(QObject *sender);
  void FlipVertClick();
  void FlipHorClick();
  void btnCloseClick();
  void btnResetAllClick();

protected:
  void showEvent(QShowEvent *e) override;  // FormShow
  void closeEvent(QCloseEvent *e) override;  // FormClose

private:
  SettingRow MakeRow(QFrame *panel, int index, const char *name, const QString &label);
  void PlaceColumns();
  void Wire();
  void ApplyRowState(const SettingRow &row, int tag, const RowState &state);
  void Save();
  // Kept-per-camera settings (CameraSettingsProfile.cpp).
  void MakeProfileControls();
  void RememberProfile();
  bool profileFailureTold_ = false;

  // Left edges and widths of a row's parts within its panel.
  struct Columns {
    int label = 4, labelWidth = 96, icon = 100, bar = 133, barWidth = 300;
    int button = 436, buttonWidth = 110, check = 549, checkWidth = 55;
  } columns_;
  std::vector<SettingRow> madeRows_;  // every row as MakeRow made it, with its labels
  CameraSettingsTarget *target_;
  bool writeFailureTold_ = false;
  // Why "Config/Capture.stp" could not be read at start, told when the
  // window is first shown.
  QString loadFailure_;
};

extern TfrmVideoQuality *frmVideoQuality;
