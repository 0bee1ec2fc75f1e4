#pragma once
// «Настройка TWAIN»: the scanners SANE reports, one to choose; and the device
// search behind a busy window, off the GUI thread.

#include <QDialog>
#include <QList>

#include "acquire/scan/SaneLibrary.h"

class QListWidget;
class QPushButton;

// Lists the devices on a thread of its own; a busy window shows when the
// search takes more than a moment. False when the library refused.
bool SearchScanDevices(SaneLibrary &lib, QList<ScanDeviceInfo> &devices, QWidget *parent);

// What a device is called in the lists: vendor, model and type.
QString ScanDeviceTitle(const ScanDeviceInfo &d);

class TScanSourceDialog : public QDialog {
  Q_OBJECT
public:
  TScanSourceDialog(const QList<ScanDeviceInfo> &devices, const QByteArray &current, QWidget *parent = nullptr);
  QByteArray Chosen() const;

  QListWidget *DeviceList;
  QPushButton *OkButton, *CancelButton;

private:
  QList<ScanDeviceInfo> devices_;
};

// The busy window of a device search.
class TScanSearchDialog : public QDialog {
  Q_OBJECT
public:
  explicit TScanSearchDialog(QWidget *parent = nullptr);
};
