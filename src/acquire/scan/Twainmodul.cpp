#include "acquire/scan/Twainmodul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>

#include <cmath>

#include "imagelib/BandedWriter.h"
#include "base/AppSettings.h"
#include "base/DeviceIdentity.h"

#include "imagelib/ImageLib.h"
#include "acquire/scan/ScanConfig.h"
#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanDeviceDialog.h"
#include "acquire/scan/ScanHelper.h"
#include "acquire/scan/ScanOptions.h"
#include "acquire/scan/ScanProgress.h"
#include "acquire/scan/ScanRun.h"
#include "acquire/scan/ScanSource.h"

namespace {

// The translation context of this file's texts.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Twainmodul)
};

}  // namespace

namespace {

// The caption of the scanning messages.
QString Title() { return Texts::tr("Сканирование"); }
QString NoScanner() { return Texts::tr("Сканер не найден. Проверьте, что он подключён и включён."); }

void NoScanner(QWidget *parent) { QMessageBox::information(parent, Title(), NoScanner()); }

// The chosen scanner is then not known; the scan goes on with the first one.
void ConfigUnreadable(QWidget *parent, const QString &path, const QString &why) {
  QMessageBox::warning(parent, Title(),
                       Texts::tr("Не удалось прочитать выбор сканера из файла «%1»: %2.")
                           .arg(QDir::toNativeSeparators(path), why));
}

// The helper for one use. A missing library gives null silently; a missing
// or failing helper program is told.
std::unique_ptr<ScanHelper> StartHelper(const ScanLauncher *launcher, const QString &libraryPath, QWidget *parent,
                                        const QString &title) {
  const ScanLauncher plain;
  ScanHelper::StartResult result;
  QString why;
  std::unique_ptr<ScanHelper> helper = (launcher ? launcher : &plain)->Start(libraryPath, &result, &why);
  if (!helper && result != ScanHelper::StartResult::NoLibrary) QMessageBox::warning(parent, title, why);
  return helper;
}

std::unique_ptr<ScanDevice> OpenDevice(ScanHelper &helper, const QByteArray &name, SANE_Status *status,
                                       QString *statusText, QWidget *parent) {
  std::unique_ptr<ScanDevice> device;
  RunScannerCall(parent, Texts::tr("Открытие сканера…"), [&] { device = helper.Open(name, status, statusText); });
  return device;
}

// Closes the device and ends the helper off the GUI thread: a backend may
// take its time over sane_close.
void EndHelper(std::unique_ptr<ScanDevice> &device, std::unique_ptr<ScanHelper> &helper, QWidget *parent) {
  RunScannerCall(parent, Texts::tr("Закрытие сканера…"), [&] {
    device.reset();
    helper.reset();
  });
}

double NumberOption(ScanOptionModel &model, const char *name) {
  const ScanOption *o = model.Find(name);
  if (!o || !o->Active()) return 0.0;
  const std::optional<QVariant> v = model.Value(*o);
  return v && v->canConvert<double>() ? v->toDouble() : 0.0;
}

// The area asked for in millimetres, empty where the backend gives it in
// another unit or not at all.
QSizeF AreaMm(ScanOptionModel &model) {
  for (const char *n : {"tl-x", "tl-y", "br-x", "br-y"}) {
    const ScanOption *o = model.Find(n);
    if (!o || !o->Active() || o->unit != SANE_UNIT_MM) return {};
  }
  return QSizeF(NumberOption(model, "br-x") - NumberOption(model, "tl-x"),
                NumberOption(model, "br-y") - NumberOption(model, "tl-y"));
}

// What the dialog remembers per scanner between scans and runs, in this
// order: a source or a mode may bring other options (and other ranges) with
// it, so they go first, the area last.
const char *const kRememberedOptions[] = {"source", "mode", "resolution", "tl-x", "tl-y", "br-x", "br-y"};

// The settings of the program folder that holds "Config/Scan.cfg".
base::AppSettings SettingsBeside(const QString &configPath) {
  return base::AppSettings(QFileInfo(QFileInfo(configPath).absolutePath()).absolutePath());
}

QString ScannerGroup(const QByteArray &device) {
  return QStringLiteral("Scanner/") + base::AppSettings::KeyPart(base::SaneDeviceKey(QString::fromUtf8(device))) +
         QLatin1Char('/');
}

// Gives the device the values remembered for it; one it refuses (another
// model under the same name, a range that changed) stays as the scanner has it.
void RestoreScanSettings(ScanOptionModel &model, const base::AppSettings &settings, const QString &group) {
  for (const char *name : kRememberedOptions) {
    const QString key = group + QLatin1String(name);
    if (!settings.Contains(key)) continue;
    const ScanOption *o = model.Find(name);
    if (!o || !o->Settable() || !o->Active()) continue;
    const QVariant stored = settings.Value(key);
    QVariant v;
    switch (o->kind) {
      case ScanOption::Bool: v = stored.toBool(); break;
      case ScanOption::Int: v = stored.toInt(); break;
      case ScanOption::Fixed: v = stored.toDouble(); break;
      case ScanOption::String: v = stored.toString(); break;
      default: continue;
    }
    const int info = model.SetValue(*o, v);
    if (info >= 0 && (info & SANE_INFO_RELOAD_OPTIONS)) model.Reload();
  }
}

// Keeps what the user scanned with. A settings file that cannot be written
// costs only the remembering.
void RememberScanSettings(ScanOptionModel &model, base::AppSettings &settings, const QString &group) {
  QMap<QString, QVariant> values;
  for (const char *name : kRememberedOptions) {
    const ScanOption *o = model.Find(name);
    if (!o || !o->Settable() || !o->Active()) continue;
    if (const std::optional<QVariant> v = model.Value(*o)) values.insert(group + QLatin1String(name), *v);
  }
  if (!values.isEmpty()) settings.SetValues(values);
}

}  // namespace

ScanResolution ResolveScanResolution(double resolution, double xResolution, double yResolution, QSizeF areaMm,
                                     QSize delivered) {
  ScanResolution r;
  const double x = xResolution > 0 ? xResolution : resolution;
  const double y = yResolution > 0 ? yResolution : resolution;
  if (!(x > 0) || !(y > 0)) {
    r.notice = Texts::tr("Сканер не сообщает разрешение: у снимка нет масштаба.");
    return r;
  }
  if (std::abs(x - y) > 1e-6 * std::max(x, y)) {
    r.notice = Texts::tr("Разрешение сканера по горизонтали (%1 dpi) и по вертикали (%2 dpi) различается: "
                              "один масштаб к снимку не подходит, и он его не получает.")
                   .arg(x)
                   .arg(y);
    return r;
  }
  r.dpi = x;
  if (areaMm.width() > 0 && delivered.width() > 0) {
    // A backend may round the area to its own steps: a pixel or two, or one
    // per cent, is no other resolution.
    const double expected = areaMm.width() / 25.4 * x;
    if (std::abs(delivered.width() - expected) > std::max(2.0, 0.01 * expected)) {
      r.dpi = delivered.width() / (areaMm.width() / 25.4);
      r.notice = Texts::tr("Сканер выдал снимок шириной %1 пикселей вместо %2 для %3 dpi: "
                                "масштаб рассчитан по выданному снимку (%4 dpi).")
                     .arg(delivered.width())
                     .arg(qRound(expected))
                     .arg(x)
                     .arg(QString::number(r.dpi, 'f', 1));
    }
  }
  return r;
}

QString DefaultScannerLibrary() { return QStringLiteral("libsane.so.1"); }

bool TwainAcquireToFile(qint32 hideUI, const QString &libraryPath, const QString &name, const QString &configPath,
                        QWidget *parent, QImage *image, const ScanLauncher *launcher,
                        const std::function<QString(double dpi)> &noteOfDpi, ScanResult *result) {
  UseScanBusyWindow();
  std::unique_ptr<ScanHelper> helper = StartHelper(launcher, libraryPath, parent, Title());
  if (!helper) return false;
  std::unique_ptr<ScanDevice> device;
  auto told = [&](const QString &text) {
    QMessageBox::warning(parent, Title(), text);
    EndHelper(device, helper, parent);
    return false;
  };

  // The remembered scanner is opened without a search; when it is gone, the
  // first one found takes its place.
  QString configError;
  const QByteArray remembered = ReadScanConfig(configPath, &configError);
  if (!configError.isEmpty()) ConfigUnreadable(parent, configPath, configError);
  QString title = QString::fromUtf8(remembered);
  SANE_Status status = SANE_STATUS_GOOD;
  QString statusText;
  QByteArray opened = remembered;
  if (!remembered.isEmpty()) device = OpenDevice(*helper, remembered, &status, &statusText, parent);
  if (!device && helper->Failed()) return told(helper->Fault());
  if (!device) {
    QList<ScanDeviceInfo> devices;
    if (SearchScanDevices(*helper, devices, parent)) {
      base::AppSettings settings = SettingsBeside(configPath);
      StoreScanDevices(settings, devices);
    }
    if (helper->Failed()) return told(helper->Fault());
    if (devices.isEmpty()) {
      NoScanner(parent);
      EndHelper(device, helper, parent);
      return false;
    }
    ScanDeviceInfo pick = devices.first();
    for (const ScanDeviceInfo &d : devices)
      if (d.name == remembered) pick = d;
    title = ScanDeviceTitle(pick);
    opened = pick.name;
    device = OpenDevice(*helper, pick.name, &status, &statusText, parent);
    if (!device) {
      if (helper->Failed()) return told(helper->Fault());
      const QString advice = ScanStatusAdvice(status);
      return told(advice.isEmpty() ? Texts::tr("Сканер «%1» не открывается: %2.").arg(title, statusText) : advice);
    }
  }

  ScanOptionModel model(*device);
  base::AppSettings settings = SettingsBeside(configPath);
  const QString group = ScannerGroup(opened);
  RestoreScanSettings(model, settings, group);
  if (hideUI == 0) {
    model.Reload();
    TScanDeviceDialog dialog(model, Texts::tr("Сканер: ") + title, parent);
    if (dialog.exec() != QDialog::Accepted) {
      if (helper->Failed()) return told(helper->Fault());
      EndHelper(device, helper, parent);
      return false;
    }
    RememberScanSettings(model, settings, group);
  }
  const double resolution = NumberOption(model, "resolution");
  const double xResolution = NumberOption(model, "x-resolution");
  const double yResolution = NumberOption(model, "y-resolution");
  const QSizeF area = AreaMm(model);
  ScanOutcome out;
  {
    TScanProgress progress(*device, Title(), parent);
    out = progress.Run();
  }
  EndHelper(device, helper, parent);  // the scanner is free again before the file is written
  if (out.kind != ScanOutcome::Done) {
    if (!out.message.isEmpty()) QMessageBox::warning(parent, Title(), out.message);
    return false;
  }
  const ScanResolution res = ResolveScanResolution(resolution, xResolution, yResolution, area, out.image.size());
  // The file states the resolution of the scan (and the scale's note); with
  // none known the picture keeps the resolution it came with.
  const double dpm = res.dpi > 0 ? res.dpi / 0.0254 : 0.0;
  const QString note = res.dpi > 0 && noteOfDpi ? noteOfDpi(res.dpi) : QString();
  QString error;
  if (!imagelib::SaveImageFile(name, out.image, &error,
                               imagelib::StoredResolution(name, dpm, out.image.dotsPerMeterX()), note)) {
    QMessageBox::warning(parent, Title(),
                         Texts::tr("Не удалось сохранить изображение в файл «%1»: %2").arg(name, error));
    return false;
  }
  if (image) *image = std::move(out.image);
  if (result) result->resolution = res;
  return true;
}

void TwainSelectSource(const QString &libraryPath, const QString &configPath, QWidget *parent,
                       const ScanLauncher *launcher) {
  const QString title = Texts::tr("Настройка TWAIN");
  UseScanBusyWindow();
  std::unique_ptr<ScanHelper> helper = StartHelper(launcher, libraryPath, parent, title);
  if (!helper) return;
  const ScanLauncher plain;
  // The list of the last search shows at once; a fresh search runs meanwhile
  // and replaces it when it ends.
  QString configError;
  const QByteArray remembered = ReadScanConfig(configPath, &configError);
  if (!configError.isEmpty()) ConfigUnreadable(parent, configPath, configError);
  // After a restart, the list of the last run's search.
  base::AppSettings settings = SettingsBeside(configPath);
  TScanSourceDialog dialog(CachedScanDevices().isEmpty() ? StoredScanDevices(settings) : CachedScanDevices(),
                           remembered, parent);
  ScanDeviceSearch search(launcher ? *launcher : plain, libraryPath);
  QObject::connect(&search, &ScanDeviceSearch::Found, &dialog,
                   [&dialog, &settings](bool ok, const QList<ScanDeviceInfo> &devices, const QString &fault) {
                     if (ok) {
                       dialog.SetDevices(devices);
                       StoreScanDevices(settings, devices);
                     }
                     dialog.SetSearching(false, !fault.isEmpty() ? fault
                                                : ok && devices.isEmpty() ? NoScanner()
                                                                          : QString());
                   });
  QObject::connect(&dialog, &TScanSourceDialog::RefreshRequested, &search, [&] {
    dialog.SetSearching(true);
    search.Begin();
  });
  dialog.SetSearching(true);
  search.Begin(std::move(helper));
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return;
  QString error;
  if (!WriteScanConfig(configPath, dialog.Chosen(), &error))
    QMessageBox::warning(parent, title,
                         Texts::tr("Не удалось сохранить выбор сканера в файл «%1»: %2").arg(configPath, error));
}
