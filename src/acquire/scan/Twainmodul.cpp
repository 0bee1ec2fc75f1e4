#include "acquire/scan/Twainmodul.h"

#include <QMessageBox>

#include "imagelib/ImageLib.h"
#include "acquire/scan/SaneLibrary.h"
#include "acquire/scan/ScanConfig.h"
#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanDeviceDialog.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanProgress.h"
#include "acquire/scan/ScanRun.h"
#include "acquire/scan/ScanSource.h"

namespace {

const QString kTitle = QStringLiteral("Сканирование");

void NoScanner(QWidget *parent) {
  QMessageBox::information(parent, kTitle,
                           QStringLiteral("Сканер не найден. Проверьте, что он подключён и включён."));
}

}  // namespace

QString DefaultScannerLibrary() { return QString::fromLatin1(SaneLibrary::DefaultName); }

bool TwainAcquireToFile(qint32 hideUI, const QString &libraryPath, const QString &name, const QString &configPath,
                        QWidget *parent, QImage *image, const SaneLoader *loader) {
  const SaneLoader plain;
  std::unique_ptr<SaneLibrary> lib = (loader ? loader : &plain)->Load(libraryPath, nullptr);
  if (!lib) return false;

  // The remembered scanner is opened without a search; when it is gone, the
  // first one found takes its place.
  const QByteArray remembered = ReadScanConfig(configPath);
  std::unique_ptr<SaneDevice> device;
  QString title = QString::fromUtf8(remembered);
  SANE_Status status = SANE_STATUS_GOOD;
  if (!remembered.isEmpty()) device = SaneDevice::Open(*lib, remembered, &status);
  if (!device) {
    QList<ScanDeviceInfo> devices;
    SearchScanDevices(*lib, devices, parent);
    if (devices.isEmpty()) {
      NoScanner(parent);
      return false;
    }
    ScanDeviceInfo pick = devices.first();
    for (const ScanDeviceInfo &d : devices)
      if (d.name == remembered) pick = d;
    title = ScanDeviceTitle(pick);
    device = SaneDevice::Open(*lib, pick.name, &status);
    if (!device) {
      const QString advice = ScanStatusAdvice(status);
      QMessageBox::warning(parent, kTitle,
                           advice.isEmpty() ? QStringLiteral("Сканер «%1» не открывается: %2.")
                                                  .arg(title, QString::fromLocal8Bit(lib->strstatus(status)))
                                            : advice);
      return false;
    }
  }

  ScanOptionModel model(*device);
  if (hideUI == 0) {
    TScanDeviceDialog dialog(model, QStringLiteral("Сканер: ") + title, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  ScanOutcome out;
  {
    TScanProgress progress(*device, kTitle, parent);
    out = progress.Run();
  }
  device.reset();
  lib.reset();  // the scanner is free again before the file is written
  if (out.kind != ScanOutcome::Done) {
    if (!out.message.isEmpty()) QMessageBox::warning(parent, kTitle, out.message);
    return false;
  }
  QString error;
  if (!imagelib::SaveImageFile(name, out.image, &error)) {
    QMessageBox::warning(parent, kTitle,
                         QStringLiteral("Не удалось сохранить изображение в файл «%1»: %2").arg(name, error));
    return false;
  }
  if (image) *image = std::move(out.image);
  return true;
}

void TwainSelectSource(const QString &libraryPath, const QString &configPath, QWidget *parent,
                       const SaneLoader *loader) {
  const SaneLoader plain;
  std::unique_ptr<SaneLibrary> lib = (loader ? loader : &plain)->Load(libraryPath, nullptr);
  if (!lib) return;
  QList<ScanDeviceInfo> devices;
  SearchScanDevices(*lib, devices, parent);
  lib.reset();
  if (devices.isEmpty()) {
    NoScanner(parent);
    return;
  }
  TScanSourceDialog dialog(devices, ReadScanConfig(configPath), parent);
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return;
  QString error;
  if (!WriteScanConfig(configPath, dialog.Chosen(), &error))
    QMessageBox::warning(parent, QStringLiteral("Настройка TWAIN"),
                         QStringLiteral("Не удалось сохранить выбор сканера в файл «%1»: %2").arg(configPath, error));
}
