// The main window's TWAIN button and its menu over SANE's test backend:
// numbering that keeps earlier scans, «Сохранить как...», «Автонумерация»,
// «Настройка TWAIN» with Config/Scan.cfg, and the failures that are told.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include "acquire/scan/ScanConfig.h"
#include "base/AppSettings.h"
#include "base/DeviceIdentity.h"
#include <QtTest/QTest>

#include "imagelib/FileTags.h"
#include "imagelib/ImageLib.h"
#include "scales/ScaleOfPicture.h"
#include "support/ScaleFixtures.h"
#include "acquire/scan/Twainmodul.h"

#include "support/SaneTestBackend.h"
#include "acquire/scan/ScanHelper.h"
#include "acquire/scan/ScanDeviceDialog.h"
#include "acquire/scan/ScanSource.h"
#include "ShellFixture.h"

namespace {

// Fixture for scans through a real loader: SetUp writes the backend's configuration, opens the
// main window on `realScanner`, and turns the scanner dialog off so that one TWAINButtonClick is
// one whole scan. Tests that need the dialog set TwainHideUI back to 0. Tests that need another
// backend behaviour rewrite the configuration between clicks, with the window already open.
class ScanFlowTest : public MainWindowTest {
protected:
  // The bundle holds only this object's address, so it is a member: a local of SetUp would be gone
  // before the first click.
  const ScanLauncher realScanner;
  void SetUp() override {
    MainWindowTest::SetUp();
    // A failed ASSERT here ends SetUp before any window exists, and the test body is then not run.
    ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
    sanetest::WriteTestConf();
    // The machine's own loader, for SANE's test backend in its private folder.
    PlatformBundle bundle = platform.Bundle();
    // Only the scanner is exchanged; the rest of the bundle stays as the fixture's platform gives
    // it.
    bundle.Scanner = &realScanner;
    CreateWindows(bundle);
    MainForm->resize(1200, 800);
    MainForm->show();
    QApplication::processEvents();
    MainForm->TwainHideUI = 1;  // straight to the scan; the dialog has its own tests
  }
  // A file that can't be opened reads as empty, just like an empty one. A before/after comparison
  // therefore means something only if the file existed at the first reading.
  QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A click whose message box (of any kind) is answered; its text, or empty
  // when none came.
  QString clickTelling() {
    // The answer is set up before the click because the box is modal: the click returns only after
    // the box was closed, and by then the handler has filled `text`. accept() closes the box
    // whatever buttons it has.
    QString text;
    auto answered = immtest::answerModal<QMessageBox>([&](QMessageBox *m) {
      text = m->text();
      m->accept();
    });
    MainForm->TWAINButtonClick();
    return text;
  }
};

// The counter starts at 0 and numbers 0 and 1 are taken on disk, so the first click moves on to 2
// and leaves the counter at 3; the second writes 3 and leaves 4.
TEST_F(ScanFlowTest, NumberedScansKeepEarlierFiles) {
  QDir().mkpath(home + QStringLiteral("Image"));
  const QString f0 = makeImage(QStringLiteral("Кадр0.jpg"), 40, 30, 1);
  const QString f1 = makeImage(QStringLiteral("Кадр1.jpg"), 40, 30, 2);
  const QByteArray old0 = bytes(f0), old1 = bytes(f1);
  ASSERT_TRUE(MainForm->AutoNum->isChecked());
  MainForm->TWAINButtonClick();
  MainForm->TWAINButtonClick();
  EXPECT_EQ(bytes(f0), old0);
  EXPECT_EQ(bytes(f1), old1);
  EXPECT_EQ(MainForm->ImagePaths, (QStringList{imagePath(QStringLiteral("Кадр2.jpg")), imagePath(QStringLiteral("Кадр3.jpg"))}));
  EXPECT_EQ(MainForm->ScanCounter, 4);
  // The scan itself: the test backend's colour pattern, 20 x 20 mm at 50 dpi.
  QImage scan;
  ASSERT_TRUE(imagelib::LoadImageFile(imagePath(QStringLiteral("Кадр2.jpg")), scan));
  // 20 mm / 25.4 * 50 dpi = 39.37, so 39 whole pixels each way.
  EXPECT_EQ(scan.size(), QSize(39, 39));
  EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(39, 39));
}

// Without numbering both scans go to the template's own name, yet each click still counts: 0, 1,
// 2. Turning numbering on again must drop that 2, or the next file would be "Кадр2.jpg".
TEST_F(ScanFlowTest, NumberingOffReplacesTheTemplateAndTheCounterStillAdvances) {
  MainForm->AutoNum->trigger();
  EXPECT_FALSE(MainForm->AutoNum->isChecked());
  EXPECT_EQ(MainForm->ScanCounter, 0);
  MainForm->TWAINButtonClick();
  MainForm->TWAINButtonClick();
  EXPECT_EQ(MainForm->ScanCounter, 2);
  EXPECT_TRUE(QFileInfo::exists(imagePath(QStringLiteral("Кадр.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(imagePath(QStringLiteral("Кадр0.jpg"))));
  // Switching numbering on again restarts at 0.
  MainForm->AutoNum->trigger();
  EXPECT_TRUE(MainForm->AutoNum->isChecked());
  EXPECT_EQ(MainForm->ScanCounter, 0);
  MainForm->TWAINButtonClick();
  EXPECT_TRUE(QFileInfo::exists(imagePath(QStringLiteral("Кадр0.jpg"))));
}

// With numbering off each scan replaces "Кадр.jpg": the entry holding it
// is reloaded and selected, not joined by a second «Кадр.jpg».
TEST_F(ScanFlowTest, AScanThatReplacesAListedFileReloadsItsEntry) {
  const QString scan = makeImage(QStringLiteral("Кадр.jpg"), 100, 80, 3);
  const QString other = makeImage(QStringLiteral("other.png"), 60, 40, 4);
  MainForm->AddImageFile(scan);
  MainForm->AddImageFile(other);
  // Taken before any scan, so both rounds compare with the tile of the 100 x 80 picture and not
  // with that of an earlier scan.
  const QImage oldTile = MainForm->BtnImageList[0];
  MainForm->AutoNum->trigger();
  ASSERT_FALSE(MainForm->AutoNum->isChecked());
  // The first round replaces a picture that was added by hand, the second one that a scan has
  // already reloaded; neither may add an entry.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The other entry is made current first, so that index 0 after the click can only come from
    // the scan selecting its own entry.
    MainForm->SelectEntry(1);
    MainForm->LoadSelectedImage();
    MainForm->TWAINButtonClick();
    EXPECT_EQ(MainForm->ImagePaths, (QStringList{scan, other}));
    EXPECT_EQ(MainForm->WorkImageList->count(), 2);
    EXPECT_EQ(MainForm->SelectedIndex(), 0);
    EXPECT_EQ(MainForm->WorkImageList->currentRow(), 0);
    EXPECT_EQ(MainForm->WorkBitmap.size(), QSize(39, 39));
    EXPECT_NE(MainForm->BtnImageList[0], oldTile);
    QImage file;
    ASSERT_TRUE(imagelib::LoadImageFile(scan, file));
    EXPECT_EQ(file.size(), QSize(39, 39));
  }
}

// The scanner's dialog comes back as the user left it for that scanner:
// mode, resolution and area, kept in the program's settings file; another
// scanner keeps its own. The template and the counter are not kept.
TEST_F(ScanFlowTest, TheDialogRemembersModeResolutionAndAreaPerScanner) {
  MainForm->TwainHideUI = 0;
  // Reads an option's number whether its control is a fractional or a whole-number spin box; the
  // two Qt classes are unrelated, so each is looked for. -1 stands for no such option or no spin
  // box in it.
  auto spin = [](TScanDeviceDialog *d, const char *name) -> double {
    QWidget *holder = d->OptionControl(name);
    if (!holder) return -1;
    if (auto *s = holder->findChild<QDoubleSpinBox *>()) return s->value();
    if (auto *s = holder->findChild<QSpinBox *>()) return s->value();
    return -1;
  };
  // The ASSERT leaves only this lambda, not the test. The control is looked up by name at each
  // call, so no pointer is kept across a change of another option.
  auto setSpin = [](TScanDeviceDialog *d, const char *name, double v) {
    QWidget *holder = d->OptionControl(name);
    ASSERT_NE(holder, nullptr) << name;
    if (auto *s = holder->findChild<QDoubleSpinBox *>()) s->setValue(v);
    else if (auto *s = holder->findChild<QSpinBox *>()) s->setValue(int(v));
    else ADD_FAILURE() << name;
  };
  auto mode = [](TScanDeviceDialog *d) { return d->OptionControl("mode")->findChild<QComboBox *>(); };
  struct Seen {
    QString mode;
    double resolution = 0, brx = 0, bry = 0;
  };
  // Copies the values out while the dialog is open; the comparisons run after it has closed.
  auto look = [&](TScanDeviceDialog *d) {
    return Seen{mode(d)->currentData().toString(), spin(d, "resolution"), spin(d, "br-x"), spin(d, "br-y")};
  };
  Seen defaults, again, other;
  {
    auto first = immtest::answerModal<TScanDeviceDialog>([&](TScanDeviceDialog *d) {
      defaults = look(d);
      QComboBox *m = mode(d);
      // Qt emits activated only for a choice made by the user, not for an index set from code, so
      // the signal is sent by hand with the index of "Color". Events are then processed before the
      // other options are looked up and set.
      emit m->activated(m->findData(QStringLiteral("Color")));
      QApplication::processEvents();
      setSpin(d, "resolution", 100);
      setSpin(d, "br-x", 15);
      setSpin(d, "br-y", 12);
      QApplication::processEvents();
      d->ScanButton->click();
    }, 20000);
    MainForm->TWAINButtonClick();
    ASSERT_TRUE(*first);
  }
  ASSERT_EQ(MainForm->ImagePaths.size(), 1);
  QImage scan;
  ASSERT_TRUE(imagelib::LoadImageFile(MainForm->ImagePaths[0], scan));
  // 15 / 25.4 * 100 = 59.06 and 12 / 25.4 * 100 = 47.2: the picture proves that the values reached
  // the scanner and not just the dialog.
  EXPECT_EQ(scan.size(), QSize(59, 47));  // 15 x 12 mm at 100 dpi
  {
    auto second = immtest::answerModal<TScanDeviceDialog>([&](TScanDeviceDialog *d) {
      again = look(d);
      d->CancelButton->click();
    }, 20000);
    MainForm->TWAINButtonClick();
    ASSERT_TRUE(*second);
  }
  // If "Color" were the default, finding it in the second dialog would prove nothing about
  // remembering.
  EXPECT_NE(defaults.mode, QStringLiteral("Color"));
  EXPECT_EQ(again.mode, QStringLiteral("Color"));
  EXPECT_EQ(again.resolution, 100);
  EXPECT_NEAR(again.brx, 15, 0.01);
  EXPECT_NEAR(again.bry, 12, 0.01);
  // Kept under the scanner's key in the program's settings file.
  const base::AppSettings settings(home);
  // The group is built with the same key functions, from the device name "test:0", so the test
  // doesn't spell out how a key is written in the file.
  const QString group = QStringLiteral("Scanner/") + base::AppSettings::KeyPart(base::SaneDeviceKey("test:0"));
  EXPECT_EQ(settings.Value(group + QStringLiteral("/mode")).toString(), QStringLiteral("Color"));
  EXPECT_EQ(settings.Value(group + QStringLiteral("/resolution")).toDouble(), 100.0);
  const QString ini = QString::fromUtf8(bytes(home + QStringLiteral("Config/ImMensur.ini")));
  EXPECT_FALSE(ini.contains(QStringLiteral("Кадр"))) << "the template is not kept";
  // The first letter is left out so that both "Counter" and "counter" would be found.
  EXPECT_FALSE(ini.contains(QStringLiteral("ounter"))) << "nor the counter";

  // The other scanner of the backend has its own settings: none yet.
  QString error;
  // Writing the record is enough to switch scanners: the next click in the same window already
  // opens "test:1".
  ASSERT_TRUE(WriteScanConfig(MainForm->ScanConfigPath, "test:1", &error)) << error.toStdString();
  {
    auto third = immtest::answerModal<TScanDeviceDialog>([&](TScanDeviceDialog *d) {
      other = look(d);
      d->CancelButton->click();
    }, 20000);
    MainForm->TWAINButtonClick();
    ASSERT_TRUE(*third);
  }
  EXPECT_EQ(other.mode, defaults.mode);
  EXPECT_EQ(other.resolution, defaults.resolution);
  EXPECT_NEAR(other.brx, defaults.brx, 0.01);
}

// The number is spent at the click, not at the save: the cancelled scan takes 0 and writes no
// file, so the next one that succeeds is "Кадр1.jpg", although "Кадр0.jpg" is free.
TEST_F(ScanFlowTest, ACancelledScanCostsANumberAndWritesNothing) {
  MainForm->TwainHideUI = 0;
  {
    auto answered = immtest::answerModal<TScanDeviceDialog>([](TScanDeviceDialog *d) { d->CancelButton->click(); });
    MainForm->TWAINButtonClick();
    EXPECT_TRUE(*answered);
  }
  EXPECT_EQ(MainForm->ScanCounter, 1);
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(imagePath(QStringLiteral("Кадр0.jpg"))));
  {
    auto answered = immtest::answerModal<TScanDeviceDialog>([](TScanDeviceDialog *d) { d->ScanButton->click(); });
    MainForm->TWAINButtonClick();
    EXPECT_TRUE(*answered);
  }
  EXPECT_EQ(MainForm->ImagePaths, QStringList{imagePath(QStringLiteral("Кадр1.jpg"))});
}

TEST_F(ScanFlowTest, SaveScanAsRestartsTheNumbersAtTheChosenName) {
  MainForm->TWAINButtonClick();
  ASSERT_EQ(MainForm->ScanCounter, 1);
  const QString folder = home + QStringLiteral("Scans");
  QDir().mkpath(folder);
  {
    auto answered = immtest::answerModal<QFileDialog>([&](QFileDialog *d) {
      d->setDirectory(folder);
      // "fileNameEdit" is the name field inside Qt's own file dialog; a native system dialog would
      // have no such child.
      d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("probe.bmp"));
      // QFileDialog::accept is protected, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(d, "accept");
    });
    MainForm->SaveScanAs->trigger();
    EXPECT_TRUE(*answered);
  }
  // The template keeps the name as chosen; the number goes in before the extension only when a
  // file is written, so probe.bmp with counter 0 gives probe0.bmp.
  EXPECT_EQ(MainForm->ScanTemplate, folder + QStringLiteral("/probe.bmp"));
  EXPECT_EQ(MainForm->ScanCounter, 0);
  MainForm->TWAINButtonClick();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/probe0.bmp")));
}

TEST_F(ScanFlowTest, TheCounterWrapsAfter65536Clicks) {
  // With no library to load, each click ends without a scan but still counts, which makes this
  // many clicks affordable.
  MainForm->TwainLibraryPath = home + QStringLiteral("no-such-libsane.so.1");
  for (int i = 0; i < 65535; ++i) MainForm->TWAINButtonClick();
  EXPECT_EQ(MainForm->ScanCounter, 65535);
  // The 65536th click goes from 65535 back to 0, the range of an unsigned 16-bit number.
  MainForm->TWAINButtonClick();
  EXPECT_EQ(MainForm->ScanCounter, 0);
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
}

TEST_F(ScanFlowTest, AMissingLibraryIsSilentAndAMissingScannerIsTold) {
  MainForm->TwainLibraryPath = home + QStringLiteral("no-such-libsane.so.1");
  EXPECT_TRUE(immtest::noModalWhile([] { MainForm->TWAINButtonClick(); }));
  EXPECT_EQ(MainForm->ScanCounter, 1);
  MainForm->TwainLibraryPath = QStringLiteral(SANE_STUB_PATH);  // a library without SANE's functions
  EXPECT_TRUE(immtest::noModalWhile([] { MainForm->TWAINButtonClick(); }));
  EXPECT_TRUE(immtest::noModalWhile([] { MainForm->SetTWAINClick(); }));

  // The real library is needed again here: a library that can't be used stays silent, while a
  // working one that finds no device must speak.
  MainForm->TwainLibraryPath = DefaultScannerLibrary();
  sanetest::NoBackends();
  EXPECT_TRUE(clickTelling().contains(QStringLiteral("Сканер не найден")));
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  QDir images(home + QStringLiteral("Image"));
  EXPECT_TRUE(images.entryList(QDir::Files).isEmpty());
}

TEST_F(ScanFlowTest, TheScannerIsReachedThroughTheProgramsLoaderOnly) {
  // Counts the starts and passes them on to the real launcher, so the scan below still delivers a
  // picture. The counter is mutable because Start is const.
  struct Counting : ScanLauncher {
    mutable int loads = 0;
    std::unique_ptr<ScanHelper> Start(const QString &path, ScanHelper::StartResult *result,
                                      QString *why) const override {
      ++loads;
      return ScanLauncher::Start(path, result, why);
    }
  } counting;
  MainForm->Platform.Scanner = &counting;
  MainForm->TWAINButtonClick();
  EXPECT_EQ(counting.loads, 1);
  EXPECT_EQ(MainForm->ImagePaths.size(), 1);
  {
    auto answered = immtest::answerModal<TScanSourceDialog>([](TScanSourceDialog *d) { d->CancelButton->click(); });
    MainForm->SetTWAINClick();
  }
  // One start for the scan and one for the settings window.
  EXPECT_EQ(counting.loads, 2);
  EXPECT_EQ(platform.saneLoads, 0);
}

TEST_F(ScanFlowTest, AStatusThatNeedsTheUserIsToldAndWritesNothing) {
  sanetest::WriteTestConf({QStringLiteral("read-status-code \"SANE_STATUS_JAMMED\"")});
  EXPECT_TRUE(clickTelling().contains(QStringLiteral("застряла")));
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(imagePath(QStringLiteral("Кадр0.jpg"))));
}

// Each failure a scanner can report while the picture comes: told in Russian
// with the status, nothing written, nothing added to the list.
TEST_F(ScanFlowTest, EveryFailureStatusIsToldAndWritesNothing) {
  // Each row pairs the status the backend is told to return with a piece of the Russian text
  // expected for it.
  const struct {
    const char *status;
    const char *told;
  } cases[] = {
      {"SANE_STATUS_IO_ERROR", "ввода-вывода"},     {"SANE_STATUS_NO_MEM", "памяти"},
      {"SANE_STATUS_ACCESS_DENIED", "доступа"},     {"SANE_STATUS_INVAL", "не принял"},
      {"SANE_STATUS_UNSUPPORTED", "не поддерживает"}, {"SANE_STATUS_JAMMED", "застряла"},
  };
  // The window is the same for all rows, so a file or list entry left by an earlier status would
  // also fail the later checks.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.status);
    sanetest::WriteTestConf({QStringLiteral("read-status-code \"%1\"").arg(QLatin1String(c.status))});
    const QString text = clickTelling();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.status))) << text.toStdString();
    EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
    EXPECT_TRUE(QDir(home + QStringLiteral("Image")).entryList(QDir::Files).isEmpty());
  }
}

// The scan itself succeeds and only the writing fails, as the folder doesn't exist. The message
// must name the numbered file that was tried, scan0.jpg, and not the template scan.jpg.
TEST_F(ScanFlowTest, AFailedSaveIsToldWithThePathAndTheNameIsNotHandedOn) {
  MainForm->ScanTemplate = home + QStringLiteral("missing-folder/scan.jpg");
  const QString text = clickTelling();
  EXPECT_TRUE(text.contains(home + QStringLiteral("missing-folder/scan0.jpg"))) << text.toStdString();
  EXPECT_TRUE(MainForm->ImagePaths.isEmpty());
}

TEST_F(ScanFlowTest, TheChosenScannerIsRememberedInScanCfg) {
  {
    auto answered = immtest::answerModal<TScanSourceDialog>([](TScanSourceDialog *d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Настройка TWAIN"));
      // Laid out in the window, below its caption, not lying over it.
      EXPECT_GE(d->layout()->indexOf(d->DeviceList), 0);
      EXPECT_GE(d->height(), d->DeviceList->minimumHeight() + d->OkButton->height());
      // The search runs in the helper while the window is open.
      ASSERT_TRUE(QTest::qWaitFor([&] { return d->RefreshButton->isEnabled(); }, 20000));
      ASSERT_EQ(d->DeviceList->count(), 2);
      EXPECT_EQ(d->DeviceList->item(0)->text(), QStringLiteral("Noname frontend-tester (virtual device) — test:0"));
      d->DeviceList->setCurrentRow(1);
      d->OkButton->click();
    });
    MainForm->SetTWAIN->trigger();
    EXPECT_TRUE(*answered);
  }
  const QByteArray record = bytes(MainForm->ScanConfigPath);
  // The record has a fixed size: 6 characters of the name, a closing zero, and 249 more zeros make
  // 256. The length 7 is given explicitly because a plain literal would stop at the first zero.
  ASSERT_EQ(record.size(), 256);
  EXPECT_EQ(record.left(7), QByteArray("test:1\0", 7));
  EXPECT_EQ(record.mid(7), QByteArray(249, '\0'));
  // Shown as the current choice next time.
  {
    auto answered = immtest::answerModal<TScanSourceDialog>([](TScanSourceDialog *d) {
      // From the list of the last search, before the new one has ended.
      ASSERT_EQ(d->DeviceList->count(), 2);
      EXPECT_EQ(d->DeviceList->currentRow(), 1);
      ASSERT_TRUE(QTest::qWaitFor([&] { return d->RefreshButton->isEnabled(); }, 20000));
      // The finished search must not move the choice that was shown from the earlier list.
      EXPECT_EQ(d->DeviceList->currentRow(), 1);
      d->CancelButton->click();
    });
    MainForm->SetTWAINClick();
    EXPECT_TRUE(*answered);
  }
  EXPECT_EQ(bytes(MainForm->ScanConfigPath), record);
  // A remembered device that is gone falls back to the first.
  QByteArray gone(256, '\0');
  // Six bytes replace six, so the record keeps its 256 bytes.
  gone.replace(0, 6, "gone:9");
  QFile f(MainForm->ScanConfigPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(gone) == 256);
  f.close();
  MainForm->TWAINButtonClick();
  EXPECT_EQ(MainForm->ImagePaths.size(), 1);
}

// The area is 20 mm wide, so 75 dpi gives 59.06 and 150 dpi gives 118.1 pixels, cut to 59 and 118.
// The third row repeats 75 dpi to show that a scale already in the catalogue is not added again.
TEST_F(ScanFlowTest, AScanCarriesItsResolutionAsItsScaleAndInItsFile) {
  struct {
    int dpi, width;
  } cases[] = {{75, 59}, {150, 118}, {75, 59}};
  int entries = MainForm->MastBase.Count;
  const int active = MainForm->MastBase.Current;
  bool seen75 = false;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dpi);
    sanetest::WriteTestConf({QStringLiteral("resolution %1").arg(c.dpi)});
    MainForm->TWAINButtonClick();
    const int last = MainForm->Images.Count() - 1;
    ASSERT_GE(last, 0);
    const QString name = QStringLiteral("Сканер %1 dpi").arg(c.dpi);
    const base::PictureScale s = MainForm->Images.ScaleAt(last);
    EXPECT_EQ(s.name, name);
    // An inch is 25.4 mm, so 75 dpi is about 0.3387 mm per pixel; unit code -3 means millimetres.
    EXPECT_NEAR(s.unitsPerPixel, 25.4 / c.dpi, 1e-12);
    EXPECT_EQ(s.unitCode, -3);
    EXPECT_EQ(MainForm->WorkBitmap.width(), c.width);
    // The file states the same resolution and carries the scale.
    const imagelib::FileTags tags = imagelib::ReadFileTags(MainForm->ImagePaths.at(last));
    // 75 / 0.0254 = 2952.76 dots per metre; the tolerance leaves room for a file that stores a
    // whole number.
    EXPECT_NEAR(tags.DotsPerMetreX(), c.dpi / 0.0254, 0.5);
    // An empty catalogue is passed in, so the name can only come from the file's own tags.
    EXPECT_EQ(ScaleOfFile(tags, MastBase()).name, name);
    // The catalogue gets the scale once; the user's active scale stays.
    const bool first = !(c.dpi == 75 && seen75);
    if (c.dpi == 75) seen75 = true;
    if (first) ++entries;
    EXPECT_EQ(MainForm->MastBase.Count, entries);
    EXPECT_EQ(MainForm->MastBase.Current, active);
    const int at = CatalogueIndexOf(MainForm->MastBase, s);
    ASSERT_GE(at, 0);
    EXPECT_EQ(MainForm->MastBase.GetEntry(at).NameText(), name);
    EXPECT_EQ(MainForm->MastBox->itemText(at), name);
    // Compared with `first`, so the note must also be absent when nothing was added.
    EXPECT_EQ(MainForm->StatusPanel1->text().contains(QStringLiteral("добавлен масштаб «%1»").arg(name)), first)
        << MainForm->StatusPanel1->text().toStdString();
  }
}

TEST_F(ScanFlowTest, AFullCatalogueIsToldAndTheScanKeepsItsOwnScale) {
  // Equal entries are accepted, so the same scale can fill the catalogue up to its capacity.
  while (MainForm->MastBase.Count < MainForm->MastBase.Capacity)
    MainForm->MastBase.AddEntry(immtest::MakeScale(QStringLiteral("Объектив"), 0.5f, -6));
  sanetest::WriteTestConf({QStringLiteral("resolution 150")});
  MainForm->TWAINButtonClick();
  ASSERT_EQ(MainForm->Images.Count(), 1);
  // Still 100: the scan's scale pushes no entry out and lives only with the picture and its file.
  EXPECT_EQ(MainForm->MastBase.Count, 100);
  EXPECT_EQ(MainForm->Images.ScaleAt(0).name, QStringLiteral("Сканер 150 dpi"));
  EXPECT_TRUE(MainForm->StatusPanel1->text().contains(QStringLiteral("полон"))) << MainForm->StatusPanel1->text().toStdString();
  EXPECT_NEAR(imagelib::ReadFileTags(MainForm->ImagePaths.at(0)).DotsPerMetreX(), 150 / 0.0254, 0.5);
}

TEST(ScanResolution, TheScaleFollowsWhatWasDeliveredAndDifferentAxesGiveNone) {
  // `res` is a single resolution for both axes, `x` and `y` are separate ones, and 0 means not
  // given. `dpi` is the expected result, with 0 for no scale; `told` says whether a notice is due.
  // At 150 dpi, 20 mm make 118.1 pixels, so 119 passes as rounding, while 59 pixels give 59 /
  // 0.787 in = 74.9 dpi and a notice.
  struct {
    double res, x, y;
    QSizeF area;
    QSize delivered;
    double dpi;
    bool told;
  } cases[] = {
      {150, 0, 0, {20, 20}, {118, 118}, 150, false},
      {150, 0, 0, {20, 20}, {119, 118}, 150, false},  // a backend's rounding of the area
      {150, 0, 0, {}, {500, 500}, 150, false},        // the area not in millimetres
      {150, 0, 0, {20, 20}, {59, 59}, 59 / (20 / 25.4), true},  // delivered at half the width
      {0, 300, 600, {20, 20}, {236, 472}, 0, true},   // x and y differ
      {0, 300, 300, {20, 20}, {236, 236}, 300, false},
      {0, 0, 0, {20, 20}, {100, 100}, 0, true},       // no resolution at all
  };
  for (const auto &c : cases) {
    const ScanResolution r = ResolveScanResolution(c.res, c.x, c.y, c.area, c.delivered);
    EXPECT_NEAR(r.dpi, c.dpi, 1e-9) << c.res << " " << c.x << " " << c.delivered.width();
    // A notice doesn't imply a missing scale: the half-width row expects both a usable dpi and a
    // notice.
    EXPECT_EQ(!r.notice.isEmpty(), c.told) << r.notice.toStdString();
  }
}

}  // namespace
