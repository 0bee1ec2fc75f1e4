// Renders the scanner's windows over SANE's test backend to PNG files: the
// device dialog (plain and with «Дополнительно»), the dialog after a preview
// with a dragged area, «Настройка TWAIN», the busy window of a device search
// and the progress window of a slow scan. Run under
// xvfb-run -s '-screen 0 1600x1000x24'; not run by ctest.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>
#include <cstdio>

#include "acquire/scan/ScanHelper.h"
#include "support/SaneTestBackend.h"
#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanDeviceDialog.h"
#include "acquire/scan/ScanPreview.h"
#include "acquire/scan/ScanProgress.h"
#include "acquire/scan/ScanSource.h"
#include "acquire/scan/Twainmodul.h"
#include "base/UiLanguage.h"
#include <QComboBox>
#include <QPushButton>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Puts each window into the state to be shown and saves a grab of it as PNG, printing the path, or
// an error if the write fails, and going on either way. The blocks in main are independent: each
// builds its own windows and lets them go at its end. The backend's settings are written before
// the helper or scan that is to see them. A helper or device that cannot be had ends the run with
// exit code 1.
void Save(QWidget *w, const QString &folder, const char *name) {
  QApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + QLatin1String(name);
  if (!w->grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char **argv) {
  // Set before the application and its widgets exist, so they start from Russian number formats
  // and not from the machine's locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QApplication app(argc, argv);
  // IMM_TOUR_LANG=en: the windows in English, as `--lang en` gives them.
  base::InstallUiLanguage(app, base::UiLanguageFromCode(qEnvironmentVariable("IMM_TOUR_LANG"))
                                   .value_or(base::UiLanguage::Russian));
  // Read after QApplication has taken its own options out of argv, so argv[1] is the output
  // folder.
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(folder);

  sanetest::WriteTestConf({QStringLiteral("enable-test-options true"), QStringLiteral("mode Color")});
  {
    // Declared in order of dependence: the dialog uses the model, the model the device, the device
    // the helper. They are destroyed in reverse.
    auto helper = sanetest::StartHelper();
    if (!helper) return 1;
    auto device = helper->Open("test:0");
    if (!device) return 1;
    ScanOptionModel model(*device);
    TScanDeviceDialog dialog(model, QStringLiteral("Сканер: Noname frontend-tester"));
    dialog.show();
    Save(&dialog, folder, "scan_dialog.png");
    dialog.AdvancedBox->click();
    Save(&dialog, folder, "scan_dialog_advanced.png");
    dialog.OptionsBox->ensureWidgetVisible(dialog.OptionControl("gamma-table"));
    Save(&dialog, folder, "scan_dialog_test_options.png");
    dialog.OptionsBox->ensureWidgetVisible(dialog.OptionControl("button"));
    Save(&dialog, folder, "scan_dialog_test_options2.png");
    // The second click undoes the first, so the preview is shown in the plain dialog.
    dialog.AdvancedBox->click();
    dialog.PreviewButtonClick();
    const QRectF bed = dialog.Preview->BedRect();
    // Turns fractions of the bed into widget pixels: with left 10 and width 200, fx 0.2 gives x
    // 50. The drag thus fits whatever size the preview has.
    auto at = [&](double fx, double fy) {
      return QPoint(int(bed.left() + fx * bed.width()), int(bed.top() + fy * bed.height()));
    };
    QTest::mousePress(dialog.Preview, Qt::LeftButton, {}, at(0.2, 0.15));
    QTest::mouseMove(dialog.Preview, at(0.5, 0.4));
    // From (0.2, 0.15) to (0.7, 0.55) the drag covers half the bed's width and 40% of its height.
    QTest::mouseRelease(dialog.Preview, Qt::LeftButton, {}, at(0.7, 0.55));
    Save(&dialog, folder, "scan_preview.png");
  }
  {
    // «Настройка TWAIN» with the backend's two devices, and the busy window of a search.
    auto helper = sanetest::StartHelper();
    if (!helper) return 1;
    QList<ScanDeviceInfo> devices;
    helper->ListDevices(devices);
    TScanSourceDialog source(devices, "test:1");
    source.show();
    // Waits until the window is really on screen, so the size printed next is the laid-out one.
    QTest::qWaitForWindowExposed(&source);
    std::printf("source dialog %dx%d\n", source.width(), source.height());
    Save(&source, folder, "scan_source.png");
    // While a fresh search runs beside the list of the last one.
    source.SetSearching(true);
    Save(&source, folder, "scan_source_searching.png");
    TScanSearchDialog search;
    search.show();
    Save(&search, folder, "scan_search.png");
  }
  {
    // The dialog opened again on the same scanner: the mode, resolution and
    // area of the last scan, from the program's settings file.
    sanetest::WriteTestConf({QStringLiteral("enable-test-options true")});
    // Settings and scan go to a temporary folder that is deleted with this block. The backend
    // settings just written name no mode, so Color in the second dialog has to come from Scan.cfg.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Config"));
    const QString config = home.filePath(QStringLiteral("Config/Scan.cfg"));
    int run = 0;
    // TwainAcquireToFile does not return while its dialog is open, so the dialog is worked from a
    // timer that fires inside its event loop.
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto *d = qobject_cast<TScanDeviceDialog *>(QApplication::activeModalWidget());
      // No scanner dialog is up at the moment, so the next tick tries again.
      if (!d) return;
      // Looks the row up afresh on every call and takes whichever spin box it holds. An integer
      // box gets the value with its fraction cut off.
      auto spin = [d](const char *name, double v) {
        if (auto *s = d->OptionControl(name)->findChild<QDoubleSpinBox *>()) s->setValue(v);
        else if (auto *s = d->OptionControl(name)->findChild<QSpinBox *>()) s->setValue(int(v));
      };
      // run counts the dialogs dealt with: the first is filled in and scanned, the second is
      // photographed and cancelled, and after that ticks do nothing.
      if (run == 0) {
        run = 1;
        auto *mode = d->OptionControl("mode")->findChild<QComboBox *>();
        // Changing a combo box from code does not emit activated, so the signal is sent by hand as
        // if the user had chosen. The entry is found by its data, not its label.
        emit mode->activated(mode->findData(QStringLiteral("Color")));
        QApplication::processEvents();
        spin("resolution", 150);
        spin("br-x", 60);
        spin("br-y", 40);
        QApplication::processEvents();
        d->ScanButton->click();
      } else if (run == 1) {
        run = 2;
        Save(d, folder, "scan_dialog_remembered.png");
        d->CancelButton->click();
      }
    });
    poll.start();
    QImage scanned;
    TwainAcquireToFile(0, DefaultScannerLibrary(), home.filePath(QStringLiteral("scan.jpg")), config, nullptr,
                       &scanned, nullptr);
    std::printf("first scan %dx%d\n", scanned.width(), scanned.height());
    TwainAcquireToFile(0, DefaultScannerLibrary(), home.filePath(QStringLiteral("scan.jpg")), config, nullptr,
                       &scanned, nullptr);
  }
  // Small reads and a delay of 200000 microseconds stretch the scan, so it is still running when
  // the shot is taken.
  sanetest::WriteTestConf({QStringLiteral("mode Color"), QStringLiteral("read-limit true"),
                           QStringLiteral("read-limit-size 4096"), QStringLiteral("read-delay true"),
                           QStringLiteral("read-delay-duration 200000"), QStringLiteral("resolution 300"),
                           QStringLiteral("br_x 200.0"), QStringLiteral("br_y 200.0")});
  {
    auto helper = sanetest::StartHelper();
    if (!helper) return 1;
    auto device = helper->Open("test:0");
    if (!device) return 1;
    TScanProgress progress(*device, QStringLiteral("Сканирование"));
    // Armed before Run(), which blocks until the scan ends. The shot comes at 1.5 seconds, then
    // the cancel lets Run() return.
    QTimer::singleShot(1500, &progress, [&] {
      Save(&progress, folder, "scan_progress.png");
      progress.CancelButtonClick();
    });
    QElapsedTimer t;
    t.start();
    const ScanOutcome out = progress.Run();
    // The time should be a little over 1500 ms; much more means the cancel was slow to take hold.
    std::printf("progress run: kind %d after %lld ms\n", int(out.kind), t.elapsed());
  }
  return 0;
}
