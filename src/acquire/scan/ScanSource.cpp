/*
 * Finds the scanners, remembers them and lets the user choose one. A search runs either behind a
 * modal window, in SearchScanDevices(), or in the background, in ScanDeviceSearch, which answers
 * with Found. Both replace the list in memory only after a success; the list in the settings is
 * separate and changes only through StoreScanDevices(). The source dialog does not search: it
 * shows the list it is given and passes on the wish to refresh.
 */
#include "acquire/scan/ScanSource.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "base/AppSettings.h"
#include "base/WorkerWindow.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(ScanSource)
};

}  // namespace

// Trimming removes the blank left by a missing vendor or model. With both missing the device name
// stands in, and a type follows in brackets.
QString ScanDeviceTitle(const ScanDeviceInfo &d) {
  QString t = (d.vendor + QLatin1Char(' ') + d.model).trimmed();
  if (t.isEmpty()) t = QString::fromUtf8(d.name);
  if (!d.type.isEmpty()) t += QStringLiteral(" (") + d.type + QLatin1Char(')');
  return t;
}

// The list is handed out by reference and has no lock. Both writers in this file set it after the
// search thread has done its work, not from that thread.
QList<ScanDeviceInfo> &CachedScanDevices() {
  static QList<ScanDeviceInfo> cache;
  return cache;
}

namespace {

// A machine has a few scanners; a backend that reports thousands is not kept.
constexpr int kMostStoredDevices = 64;
// The keys are "ScanDevices/Count" and, for each device, its index and field, such as
// "ScanDevices/0/Name".
const QString kDevicesGroup = QStringLiteral("ScanDevices/");

// Order counts: the same scanners in another order are a different list and get stored again.
bool SameDevices(const QList<ScanDeviceInfo> &a, const QList<ScanDeviceInfo> &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].vendor != b[i].vendor || a[i].model != b[i].model || a[i].type != b[i].type)
      return false;
  return true;
}

}  // namespace

// A missing or unreadable count gives an empty list, as does a negative one; a large one is cut to
// kMostStoredDevices. The result can be shorter than the count, since entries without a name are
// skipped.
QList<ScanDeviceInfo> StoredScanDevices(const base::AppSettings &settings) {
  QList<ScanDeviceInfo> devices;
  bool ok = false;
  const int count = settings.Value(kDevicesGroup + QStringLiteral("Count")).toInt(&ok);
  for (int i = 0; ok && i < qMin(count, kMostStoredDevices); ++i) {
    const QString at = kDevicesGroup + QString::number(i) + QLatin1Char('/');
    ScanDeviceInfo d;
    d.name = settings.Value(at + QStringLiteral("Name")).toString().toUtf8();
    d.vendor = settings.Value(at + QStringLiteral("Vendor")).toString();
    d.model = settings.Value(at + QStringLiteral("Model")).toString();
    d.type = settings.Value(at + QStringLiteral("Type")).toString();
    if (!d.name.isEmpty()) devices.append(d);
  }
  return devices;
}

void StoreScanDevices(base::AppSettings &settings, const QList<ScanDeviceInfo> &devices) {
  // Cut before the comparison: a list of 70 would never equal the 64 that were stored and would be
  // written again each time.
  const QList<ScanDeviceInfo> kept = devices.mid(0, kMostStoredDevices);
  // The test for Count matters for an empty list: with nothing stored yet it would compare equal,
  // and the count of 0 would not be written.
  if (settings.Contains(kDevicesGroup + QStringLiteral("Count")) && SameDevices(StoredScanDevices(settings), kept))
    return;
  // Entries past the count from a longer list before are never read.
  QMap<QString, QVariant> values;
  values.insert(kDevicesGroup + QStringLiteral("Count"), int(kept.size()));
  for (int i = 0; i < kept.size(); ++i) {
    const QString at = kDevicesGroup + QString::number(i) + QLatin1Char('/');
    values.insert(at + QStringLiteral("Name"), QString::fromUtf8(kept[i].name));
    values.insert(at + QStringLiteral("Vendor"), kept[i].vendor);
    values.insert(at + QStringLiteral("Model"), kept[i].model);
    values.insert(at + QStringLiteral("Type"), kept[i].type);
  }
  settings.SetValues(values);
}

TScanSearchDialog::TScanSearchDialog(QWidget *parent, const QString &text) : QDialog(parent) {
  setObjectName(QStringLiteral("ScanSearchDialog"));
  setWindowTitle(Texts::tr("Сканеры"));
  setModal(true);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(text.isEmpty() ? Texts::tr("Поиск сканеров…") : text, this));
  auto *bar = new QProgressBar(this);
  // An empty range makes the bar run without a figure, as a search has no measurable progress.
  bar->setRange(0, 0);
  bar->setMinimumWidth(300);
  lay->addWidget(bar);
}

// The work runs while the window's events are still handled, so it must not touch widgets.
// SearchScanDevices() uses the results right after this returns, which is why it can capture its
// locals by reference.
void RunScannerCall(QWidget *parent, const QString &text, const std::function<void()> &work) {
  TScanSearchDialog busy(parent, text);
  // Network backends may take seconds; the window stays alive meanwhile.
  base::WorkerWindowOptions options;
  options.showAfterMs = 300;
  options.userInput = false;  // nothing to press: a hung call ends by its time-out
  base::RunBehindWindow(busy, work, options);
}

// Installs the notice once; later calls change nothing. The window belongs to whoever receives the
// pointer and disappears when that pointer is dropped.
void UseScanBusyWindow() {
  static bool set = false;
  if (set) return;
  set = true;
  SetScanBusyNotice([](const QString &) -> std::unique_ptr<QObject> {
    // A modal dialog comes first, so that the notice lies over it and not behind it. With no
    // active window this is null and the notice has no parent.
    QWidget *over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    auto busy = std::make_unique<TScanSearchDialog>(over, Texts::tr("Ожидание ответа сканера…"));
    // Set before show(), because a change of modality does not act on a window already visible.
    // show() returns at once, unlike exec(), so the caller can go on waiting for the scanner.
    busy->setWindowModality(Qt::ApplicationModal);
    busy->show();
    return busy;
  });
}

// The search fills a list of its own, so the caller's is not touched while events are being
// handled. On failure devices still receives what was found, but the cache keeps the last good
// list.
bool SearchScanDevices(ScanHelper &helper, QList<ScanDeviceInfo> &devices, QWidget *parent) {
  bool ok = false;
  QList<ScanDeviceInfo> found;
  RunScannerCall(parent, Texts::tr("Поиск сканеров…"), [&] { ok = helper.ListDevices(found); });
  devices = found;
  if (ok) CachedScanDevices() = found;
  return ok;
}

ScanDeviceSearch::ScanDeviceSearch(const ScanLauncher &launcher, const QString &libraryPath, QObject *parent)
    : QObject(parent), launcher_(launcher), libraryPath_(libraryPath) {}

// The thread writes to members of this object, so it has to end before they do. Found is not
// emitted for a search stopped this way.
ScanDeviceSearch::~ScanDeviceSearch() {
  if (thread_) {
    helper_->Abort();  // the search returns at once
    thread_->wait();
    delete thread_;
  }
}

void ScanDeviceSearch::Begin(std::unique_ptr<ScanHelper> started) {
  // One search at a time: a call during a running one is ignored, and a helper passed in with it
  // is destroyed.
  if (thread_) return;
  ScanHelper::StartResult result = ScanHelper::StartResult::Started;
  QString why;
  // Started here, on the GUI thread, so that the helper dies with the program.
  helper_ = started ? std::move(started) : launcher_.Start(libraryPath_, &result, &why);
  if (!helper_) {
    // A missing library is not reported as a fault: Found then carries an empty text.
    const QString fault = result == ScanHelper::StartResult::NoLibrary ? QString() : why;
    // Emitted from the event loop, so that Found comes after Begin() has returned, as it does for
    // a real search. If this object is gone by then, nothing is called.
    QTimer::singleShot(0, this, [this, fault] { emit Found(false, {}, fault); });
    return;
  }
  ok_ = false;
  found_.clear();
  // The helper ends on the search's thread too: the GUI thread never waits
  // for a backend's sane_exit.
  thread_ = QThread::create([this] {
    // These members belong to the thread until Ended() has waited for it; the GUI thread must not
    // read them earlier.
    ok_ = helper_->ListDevices(found_);
    fault_ = helper_->Fault();
    helper_->Close();
  });
  // Queued, so that Ended() runs on this object's thread and not on the one that is ending.
  // Connected before start(), or a quick search could finish unnoticed.
  connect(thread_, &QThread::finished, this, &ScanDeviceSearch::Ended, Qt::QueuedConnection);
  thread_->start();
}

void ScanDeviceSearch::Ended() {
  if (!thread_) return;
  // finished() comes shortly before the thread has really stopped, and deleting a running QThread
  // aborts the program.
  thread_->wait();
  delete thread_;
  // From here on Begin() accepts a new search.
  thread_ = nullptr;
  const QString fault = fault_;
  helper_.reset();  // ended already: the scanners are free again
  if (ok_) CachedScanDevices() = found_;
  emit Found(ok_, found_, fault);
}

TScanSourceDialog::TScanSourceDialog(const QList<ScanDeviceInfo> &devices, const QByteArray &current,
                                     QWidget *parent)
    : QDialog(parent), current_(current) {
  setObjectName(QStringLiteral("ScanSourceDialog"));
  setWindowTitle(Texts::tr("Настройка TWAIN"));
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(Texts::tr("Сканер для получения изображений:"), this));
  DeviceList = new QListWidget(this);
  DeviceList->setObjectName(QStringLiteral("DeviceList"));
  DeviceList->setMinimumSize(420, 160);
  lay->addWidget(DeviceList, 1);
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setWordWrap(true);
  lay->addWidget(StatusLabel);
  auto *box = new QDialogButtonBox(this);
  // With ActionRole the button neither accepts nor rejects, so a refresh leaves the dialog open.
  RefreshButton = box->addButton(Texts::tr("Обновить"), QDialogButtonBox::ActionRole);
  RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  RefreshButton->setToolTip(Texts::tr("Искать сканеры заново"));
  OkButton = box->addButton(Texts::tr("Выбрать"), QDialogButtonBox::AcceptRole);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  CancelButton = box->addButton(Texts::tr("Отмена"), QDialogButtonBox::RejectRole);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  lay->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(RefreshButton, &QPushButton::clicked, this, &TScanSourceDialog::RefreshRequested);
  connect(DeviceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  // Last, because it uses the list and OkButton made above. Nothing is chosen yet, so it selects
  // current_.
  SetDevices(devices);
}

void TScanSourceDialog::SetDevices(const QList<ScanDeviceInfo> &devices) {
  // Taken before the list is replaced, since Chosen() reads both the widget and devices_. A choice
  // made by the user survives a refresh; otherwise the current scanner is looked for.
  const QByteArray keep = Chosen().isEmpty() ? current_ : Chosen();
  devices_ = devices;
  DeviceList->clear();
  for (const ScanDeviceInfo &d : devices) {
    // With its device name: two scanners of one model are otherwise alike.
    auto *item = new QListWidgetItem(ScanDeviceTitle(d) + QStringLiteral(" — ") + QString::fromUtf8(d.name), DeviceList);
    item->setToolTip(QString::fromUtf8(d.name));
  }
  // If the wanted scanner is no longer there, the first row is selected.
  int row = 0;
  for (int i = 0; i < devices.size(); ++i)
    if (devices[i].name == keep) row = i;
  if (!devices.isEmpty()) DeviceList->setCurrentRow(row);
  OkButton->setEnabled(!devices.isEmpty());
}

// The message shows only once the search is over. The list and OkButton stay usable meanwhile, so
// a scanner already listed can be chosen.
void TScanSourceDialog::SetSearching(bool on, const QString &message) {
  RefreshButton->setEnabled(!on);
  StatusLabel->setText(on ? Texts::tr("Поиск сканеров…") : message);
}

// Rows and devices_ share one index. With no row selected currentRow() is -1 and the result is
// empty.
QByteArray TScanSourceDialog::Chosen() const {
  const int row = DeviceList->currentRow();
  return row >= 0 && row < devices_.size() ? devices_[row].name : QByteArray();
}
