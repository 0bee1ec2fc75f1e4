#pragma once
// The device's dialogs, built from what the device reports: its controls
// («Настройка устройства»), its pixel format, frame size and rate
// («Настройка видеопотока»), its inputs and TV standard («Настройка
// видеорежима»).

#include <QDialog>

#include <vector>

#include "acquire/video/V4l2Controls.h"

class VideoGrabber;
class QComboBox;
class QLabel;
class QTabWidget;

enum class VideoDialog { dlg_VideoDevice, dlg_StreamConfig, dlg_VideoCrossbar };

// Shows the dialog modally over `parent`; returns the dialog's result.
int ShowVideoDialog(VideoGrabber &grabber, VideoDialog which, QWidget *parent);

// The control panel: one tab per control class, one row per control.
class TVideoDeviceDialog : public QDialog {
  Q_OBJECT
 public:
  TVideoDeviceDialog(VideoGrabber &grabber, QWidget *parent = nullptr);
  // Reads every control again and shows what the device keeps.
  void Reload();
  QTabWidget *Tabs;

 private:
  struct Row {
    V4l2ControlInfo info;
    QWidget *label = nullptr;
    std::vector<QWidget *> editors;
  };
  void Build();
  void Change(size_t row, int64_t value);
  void Show(Row &r);
  VideoGrabber &grabber_;
  std::vector<Row> rows_;
};

class TStreamConfigDialog : public QDialog {
  Q_OBJECT
 public:
  TStreamConfigDialog(VideoGrabber &grabber, QWidget *parent = nullptr);
  QComboBox *FormatBox, *SizeBox, *RateBox;
  void accept() override;

 private:
  void FillSizes();
  void FillRates();
  VideoGrabber &grabber_;
};

class TCrossbarDialog : public QDialog {
  Q_OBJECT
 public:
  TCrossbarDialog(VideoGrabber &grabber, QWidget *parent = nullptr);
  QComboBox *InputBox, *StandardBox;
  QLabel *StatusLabel;
  void ShowStatus();

 private:
  VideoGrabber &grabber_;
};
