#pragma once
// The scanner's own dialog, made from its option descriptors: groups as group
// boxes, booleans as check boxes, ranges as sliders with spin boxes in the
// option's unit, lists as drop-down lists, strings as text fields, buttons;
// advanced options behind «Дополнительно», automatic ones with «Авто»; a
// preview of the bed on which the scan area is dragged out.

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QRectF>
#include <functional>
#include <optional>

#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanRun.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TScanPreview;

class TScanDeviceDialog : public QDialog {
  Q_OBJECT
public:
  TScanDeviceDialog(ScanOptionModel &model, const QString &deviceTitle, QWidget *parent = nullptr);

  TScanPreview *Preview;
  QPushButton *PreviewButton, *ScanButton, *CancelButton;
  QCheckBox *AdvancedBox;
  QLabel *SizeLabel, *MessageLabel;
  QScrollArea *OptionsBox;

  // The control made for an option (by its name), null when it has none.
  QWidget *OptionControl(const char *name) const;

  void PreviewButtonClick();
  void ScanButtonClick();
  void AdvancedBoxClick();
  // Writes a dragged area into the scan area options.
  void PreviewAreaChosen(const QRectF &area);

  // How a scan is run from the dialog (the preview); the progress window by
  // default.
  std::function<ScanOutcome(ScanDevice &, const QString &)> runScan;

  // Builds the controls again from the descriptors.
  void Rebuild();

private:
  // The scan area's options and the bed they span. The pointers hold only
  // until the options are read again.
  struct Bed {
    const ScanOption *tlx, *tly, *brx, *bry;
    double x0, y0, x1, y1;
    bool millimetres;
  };
  std::optional<Bed> FindBed() const;
  QWidget *MakeControl(const ScanOption &o, QWidget *parent);
  void Apply(int index, const QVariant &value);
  void ApplyAuto(int index);
  void Answered(int index, int info, const QString &error);
  void ShowValue(const ScanOption &o);
  void UpdateSize();
  void UpdatePreviewArea();
  void ShowAdvanced();

  ScanOptionModel &model_;
  QWidget *panel_ = nullptr;
  QHash<int, QWidget *> controls_;   // option index -> its control
  QList<QWidget *> advancedRows_;
  QSet<QByteArray> automatic_;  // options left to the scanner with «Авто», kept over a rebuild
  bool loading_ = false;
};
