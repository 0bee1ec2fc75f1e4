#include "acquire/scan/ScanSource.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/WorkerWindow.h"

QString ScanDeviceTitle(const ScanDeviceInfo &d) {
  QString t = (d.vendor + QLatin1Char(' ') + d.model).trimmed();
  if (t.isEmpty()) t = QString::fromUtf8(d.name);
  if (!d.type.isEmpty()) t += QStringLiteral(" (") + d.type + QLatin1Char(')');
  return t;
}

TScanSearchDialog::TScanSearchDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScanSearchDialog"));
  setWindowTitle(QStringLiteral("Сканеры"));
  setModal(true);
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("Поиск сканеров…"), this));
  auto *bar = new QProgressBar(this);
  bar->setRange(0, 0);
  bar->setMinimumWidth(300);
  lay->addWidget(bar);
}

bool SearchScanDevices(SaneLibrary &lib, QList<ScanDeviceInfo> &devices, QWidget *parent) {
  bool ok = false;
  QList<ScanDeviceInfo> found;
  TScanSearchDialog busy(parent);
  // Network backends may take seconds; the window stays alive meanwhile.
  base::WorkerWindowOptions options;
  options.showAfterMs = 300;
  options.userInput = false;  // nothing to press: the search cannot be stopped
  base::RunBehindWindow(busy, [&] { ok = ListScanDevices(lib, found); }, options);
  devices = found;
  return ok;
}

TScanSourceDialog::TScanSourceDialog(const QList<ScanDeviceInfo> &devices, const QByteArray &current,
                                     QWidget *parent)
    : QDialog(parent), devices_(devices) {
  setObjectName(QStringLiteral("ScanSourceDialog"));
  setWindowTitle(QStringLiteral("Настройка TWAIN"));
  auto *lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("Сканер для получения изображений:"), this));
  DeviceList = new QListWidget(this);
  DeviceList->setObjectName(QStringLiteral("DeviceList"));
  DeviceList->setMinimumSize(420, 160);
  lay->addWidget(DeviceList, 1);
  for (const ScanDeviceInfo &d : devices) {
    // With its device name: two scanners of one model are otherwise alike.
    auto *item = new QListWidgetItem(ScanDeviceTitle(d) + QStringLiteral(" — ") + QString::fromUtf8(d.name), DeviceList);
    item->setToolTip(QString::fromUtf8(d.name));
  }
  int row = 0;
  for (int i = 0; i < devices.size(); ++i)
    if (devices[i].name == current) row = i;
  DeviceList->setCurrentRow(row);
  auto *box = new QDialogButtonBox(this);
  OkButton = box->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  CancelButton = box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  lay->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(DeviceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QByteArray TScanSourceDialog::Chosen() const {
  const int row = DeviceList->currentRow();
  return row >= 0 && row < devices_.size() ? devices_[row].name : QByteArray();
}
