#pragma once
// The window a scan runs behind: the scan itself on a thread of its own, a
// progress bar (bytes read against the announced size, or busy while the
// height is unknown) and «Отмена», which asks the scanner to stop.

#include <QDialog>
#include <memory>

#include "acquire/scan/ScanRun.h"

class QLabel;
class QProgressBar;
class QPushButton;
class ScanDevice;

class TScanProgress : public QDialog {
  Q_OBJECT
public:
  TScanProgress(ScanDevice &device, const QString &title, QWidget *parent = nullptr);
  ~TScanProgress() override;
  // Runs the scan and shows its progress; returns when it has ended.
  ScanOutcome Run();

  QLabel *StatusLabel;
  QProgressBar *ProgressBar;
  QPushButton *CancelButton;

  void CancelButtonClick();

protected:
  void reject() override;  // Escape and the window's close box cancel too

private:
  void Progress(int permille);
  ScanDevice &device_;
  ScanRun run_;
  ScanOutcome outcome_;
  std::atomic<int> shown_{-2};
  bool finished_ = false;
};
