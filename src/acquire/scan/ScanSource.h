#pragma once
// «Настройка TWAIN»: the scanners SANE reports, one to choose; the device
// search in the helper off the GUI thread, the last list kept for the next
// opening, and a busy window for scanner calls that may take long.

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

#include "acquire/scan/ScanHelper.h"

class QLabel;
class QListWidget;
class QPushButton;
class QThread;

// Runs `work` on a thread of its own; a busy window with `text` shows when
// it takes more than a moment. The GUI thread keeps running meanwhile.
void RunScannerCall(QWidget *parent, const QString &text, const std::function<void()> &work);

// Calls of the GUI thread that wait long for the helper show the busy window
// (once set, for the rest of the run).
void UseScanBusyWindow();

// Lists the helper's devices behind the busy window. False when the search
// failed (the helper's fault, if any, in helper.Fault()).
bool SearchScanDevices(ScanHelper &helper, QList<ScanDeviceInfo> &devices, QWidget *parent);

// What a device is called in the lists: vendor, model and type.
QString ScanDeviceTitle(const ScanDeviceInfo &d);

// The devices the last search of this run found, shown at once the next time.
QList<ScanDeviceInfo> &CachedScanDevices();

namespace base {
class AppSettings;
}
// The devices the last search found, kept in the settings file (group
// "ScanDevices") for the first opening after a restart. Storing writes only
// when the list differs from the one kept; a file that cannot be written
// costs only the keeping.
QList<ScanDeviceInfo> StoredScanDevices(const base::AppSettings &settings);
void StoreScanDevices(base::AppSettings &settings, const QList<ScanDeviceInfo> &devices);

// A device search in a fresh helper on a thread of its own; Found comes on
// the GUI thread. A search still running when the object goes is stopped.
class ScanDeviceSearch : public QObject {
  Q_OBJECT
public:
  ScanDeviceSearch(const ScanLauncher &launcher, const QString &libraryPath, QObject *parent = nullptr);
  ~ScanDeviceSearch() override;
  // Starts a search unless one is running, in `started` when given (a helper
  // the caller has just started), else in a fresh one.
  void Begin(std::unique_ptr<ScanHelper> started = nullptr);
  bool Running() const { return thread_ != nullptr; }

signals:
  // `ok`: the helper answered; `fault`: why it failed (empty when it was
  // only a missing library, which is not told).
  void Found(bool ok, const QList<ScanDeviceInfo> &devices, const QString &fault);

private:
  void Ended();
  const ScanLauncher &launcher_;
  QString libraryPath_;
  std::unique_ptr<ScanHelper> helper_;
  QThread *thread_ = nullptr;
  bool ok_ = false;
  QList<ScanDeviceInfo> found_;
  QString fault_;
};

class TScanSourceDialog : public QDialog {
  Q_OBJECT
public:
  TScanSourceDialog(const QList<ScanDeviceInfo> &devices, const QByteArray &current, QWidget *parent = nullptr);
  QByteArray Chosen() const;
  // Shows a new list, keeping the device chosen if it is still there.
  void SetDevices(const QList<ScanDeviceInfo> &devices);
  // Shows that a search runs (or has ended with `message`).
  void SetSearching(bool on, const QString &message = {});

  QListWidget *DeviceList;
  QPushButton *OkButton, *CancelButton, *RefreshButton;
  QLabel *StatusLabel;

signals:
  void RefreshRequested();

private:
  QList<ScanDeviceInfo> devices_;
  QByteArray current_;
};

// The busy window of a long scanner call.
class TScanSearchDialog : public QDialog {
  Q_OBJECT
public:
  // Without `text` the window says «Поиск сканеров…».
  explicit TScanSearchDialog(QWidget *parent = nullptr, const QString &text = QString());
};
