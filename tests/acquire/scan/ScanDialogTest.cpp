// The scanner's dialog made from the test backend's descriptors (every option
// type and constraint it has), driven through its controls; the preview and
// the scan area dragged on it; the progress window's «Отмена».

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QRegularExpression>
#include <QtTest/QTest>

#include "support/FakeScanDevice.h"
#include "acquire/scan/ScanHelper.h"
#include "support/SaneTestBackend.h"
#include "acquire/scan/ScanDevice.h"
#include "acquire/scan/ScanDeviceDialog.h"
#include "acquire/scan/ScanPreview.h"
#include "acquire/scan/ScanProgress.h"
#include "support/TestSupport.h"

namespace {

// A real dialog over the real test backend, run in the helper process. The tests act on the
// widgets and then read the option through the model, so a control that only changes its own
// display fails.
class ScanDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(sanetest::ConfigDir().isEmpty());
    // extraConf() is virtual, and SetUp runs on the complete object, so a derived fixture's lines
    // are the ones written. They must be in place before the helper starts.
    sanetest::WriteTestConf(extraConf());
    QString why;
    helper = sanetest::StartHelper(&why);
    ASSERT_NE(helper, nullptr) << why.toStdString();
    device = helper->Open("test:0");
    ASSERT_NE(device, nullptr);
    model = std::make_unique<ScanOptionModel>(*device);
  }
  void TearDown() override {
    // The dialog refers to the model, so it goes first; the rest follows in the reverse order of
    // creation.
    dialog.reset();
    model.reset();
    device.reset();
    helper.reset();
  }
  // An override replaces these lines and does not add to them, so a derived fixture has the extra
  // test options only if it names this line again.
  virtual QStringList extraConf() const { return {QStringLiteral("enable-test-options true")}; }
  void makeDialog() {
    dialog = std::make_unique<TScanDeviceDialog>(*model, QStringLiteral("Сканер: test:0"));
    dialog->show();
    // Visibility checks and mouse events need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  // What the model holds, not what the control shows. The option has to exist and have a value, as
  // neither pointer is checked.
  QVariant value(const char *name) { return *model->Value(*model->Find(name)); }
  template <class T>
  T *control(const char *name) {
    // The holder is the widget the dialog keeps for one option, and the wanted control is its
    // first child of type T. A missing option fails the test and gives null; a child of another
    // type gives null without a failure. After a rebuild the control has to be fetched again.
    QWidget *holder = dialog->OptionControl(name);
    EXPECT_NE(holder, nullptr) << name;
    return holder ? holder->findChild<T *>() : nullptr;
  }
  std::unique_ptr<ScanHelper> helper;
  std::unique_ptr<ScanDevice> device;
  std::unique_ptr<ScanOptionModel> model;
  std::unique_ptr<TScanDeviceDialog> dialog;
};

TEST_F(ScanDialogTest, EveryKindOfOptionGetsItsControl) {
  makeDialog();
  QStringList groups;
  for (QGroupBox *g : dialog->findChildren<QGroupBox *>()) groups << g->title();
  EXPECT_GE(groups.size(), 6) << groups.join(u'|').toStdString();
  EXPECT_TRUE(groups.contains(TranslateSane("Geometry"))) << groups.join(u'|').toStdString();

  struct Case {
    const char *name;
    const char *widget;  // the class of its main control
  } cases[] = {
      {"mode", "QComboBox"},
      {"resolution", "QDoubleSpinBox"},
      {"bool-soft-select-soft-detect", "QCheckBox"},
      {"int", "QSpinBox"},
      {"int-constraint-range", "QSlider"},
      {"int-constraint-word-list", "QComboBox"},
      {"fixed-constraint-range", "QSlider"},
      {"fixed-constraint-word-list", "QComboBox"},
      {"string", "QLineEdit"},
      {"string-constraint-string-list", "QComboBox"},
      {"button", "QPushButton"},
      {"int-constraint-array", "QLabel"},
      {"gamma-table", "QLabel"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QWidget *holder = dialog->OptionControl(c.name);
    ASSERT_NE(holder, nullptr);
    bool found = false;
    // inherits() accepts subclasses, so the dialog may use its own kinds of these widgets. One
    // match among all descendants is enough, as a holder can have several, such as a spin box
    // beside its slider.
    for (QWidget *w : holder->findChildren<QWidget *>()) found |= w->inherits(c.widget);
    EXPECT_TRUE(found);
  }
  // Read-only options cannot be changed; inactive ones are disabled.
  EXPECT_FALSE(control<QCheckBox>("bool-soft-detect")->isEnabled());
  EXPECT_FALSE(dialog->OptionControl("three-pass")->isEnabled());  // only in colour
  EXPECT_TRUE(control<QCheckBox>("bool-soft-select-soft-detect")->isEnabled());
  EXPECT_TRUE(control<QLabel>("int-constraint-array")->text().contains(u"таблица"));
  // Titles and tool tips in Russian.
  EXPECT_EQ(control<QComboBox>("mode")->currentText(), TranslateSane("Gray"));
  // Makes the check above meaningful: the shown text equals the translation, and the translation
  // is not the original word.
  EXPECT_NE(TranslateSane("Gray"), QStringLiteral("Gray"));
  EXPECT_EQ(dialog->OptionControl("resolution")->toolTip(), model->Find("resolution")->description);
}

TEST_F(ScanDialogTest, AdvancedOptionsWaitBehindTheirToggle) {
  makeDialog();
  QWidget *advanced = dialog->OptionControl("int-constraint-range");
  QWidget *plain = dialog->OptionControl("string");
  // isVisibleTo() tells whether the widget would show with the dialog, so the answer does not
  // depend on the state of the window itself.
  EXPECT_FALSE(advanced->isVisibleTo(dialog.get()));
  EXPECT_TRUE(plain->isVisibleTo(dialog.get()));
  dialog->AdvancedBox->click();
  EXPECT_TRUE(dialog->OptionControl("int-constraint-range")->isVisibleTo(dialog.get()));
  // An automatic option offers «Авто».
  QCheckBox *autoBox =
      dialog->OptionControl("bool-soft-select-soft-detect-auto")->findChild<QCheckBox *>(QStringLiteral("auto"));
  ASSERT_NE(autoBox, nullptr);
  EXPECT_EQ(autoBox->text(), QStringLiteral("Авто"));
  // Left to the scanner, it stays so when a change rebuilds the controls.
  autoBox->click();
  auto *mode = control<QComboBox>("mode");
  // The signal is sent by hand because a QComboBox emits activated only for a user's choice. The
  // entry is found by its data, which keeps SANE's own word while the visible text is translated.
  emit mode->activated(mode->findData(QStringLiteral("Color")));
  QApplication::processEvents();
  // three-pass is active only in colour, so its being enabled proves that the dialog took up the
  // new descriptors. Without that the checks on «Авто» below would look at the old widgets and
  // prove nothing.
  ASSERT_TRUE(dialog->OptionControl("three-pass")->isEnabled()) << "the controls were not rebuilt";
  // Fetched again, because the rebuild replaces the widgets and an earlier pointer may no longer
  // be valid.
  QWidget *holder = dialog->OptionControl("bool-soft-select-soft-detect-auto");
  EXPECT_TRUE(holder->findChild<QCheckBox *>(QStringLiteral("auto"))->isChecked());
  EXPECT_FALSE(holder->findChild<QCheckBox *>(QString())->isEnabled());
}

// «Дополнительно» toggled through the accessibility bus (a screen reader's
// "toggle") shows and hides the advanced options as a click does.
TEST_F(ScanDialogTest, AdvancedToggledThroughAccessibilityActsAsAClick) {
  makeDialog();
  QAccessibleInterface *box = QAccessible::queryAccessibleInterface(dialog->AdvancedBox);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->actionInterface(), nullptr);
  // The action must be offered under the standard toggle name, as that is what an assistive tool
  // asks for.
  ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  QWidget *advanced = dialog->OptionControl("int-constraint-range");
  ASSERT_NE(advanced, nullptr);
  // Each action flips the state, so the first pass shows the options and the second hides them
  // again.
  for (bool shown : {true, false}) {
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_EQ(dialog->AdvancedBox->isChecked(), shown);
    EXPECT_EQ(advanced->isVisibleTo(dialog.get()), shown);
  }
}

TEST_F(ScanDialogTest, ControlsWriteTheOptionsAndShowWhatTheScannerKeeps) {
  makeDialog();
  dialog->AdvancedBox->click();
  // A spin box with its slider, in the range's steps.
  auto *spin = control<QSpinBox>("int-constraint-range");
  spin->setValue(100);
  EXPECT_EQ(value("int-constraint-range").toInt(), 100);
  auto *slider = control<QSlider>("int-constraint-range");
  // The slider counts steps, not values. The range starts at 4 and goes in twos, so 100 sits at
  // step 48, and step 10 below means 4 + 10 * 2 = 24.
  EXPECT_EQ(slider->value(), (100 - 4) / 2);
  slider->setValue(10);
  EXPECT_EQ(value("int-constraint-range").toInt(), 24);
  EXPECT_EQ(control<QSpinBox>("int-constraint-range")->value(), 24);
  // Fixed values in their unit.
  control<QDoubleSpinBox>("fixed")->setValue(12.5);
  EXPECT_DOUBLE_EQ(value("fixed").toDouble(), 12.5);
  // Lists.
  auto *words = control<QComboBox>("int-constraint-word-list");
  // Found by the visible text, which also checks that the unit is written after the number.
  // Setting the index does not emit activated, so the signal follows by hand.
  words->setCurrentIndex(words->findText(QStringLiteral("256 бит")));
  emit words->activated(words->currentIndex());
  EXPECT_EQ(value("int-constraint-word-list").toInt(), 256);
  auto *strings = control<QComboBox>("string-constraint-string-list");
  emit strings->activated(1);
  EXPECT_EQ(value("string-constraint-string-list").toString(), QStringLiteral("Second entry"));
  // A text field, and a check box.
  auto *edit = control<QLineEdit>("string");
  // setText() does not count as finished editing, so nothing is written until the signal below.
  // The Cyrillic text also shows that letters outside ASCII survive the way to the scanner and
  // back.
  edit->setText(QStringLiteral("проба"));
  emit edit->editingFinished();
  EXPECT_EQ(value("string").toString(), QStringLiteral("проба"));
  control<QCheckBox>("bool-soft-select-soft-detect")->click();
  EXPECT_TRUE(value("bool-soft-select-soft-detect").toBool());
  // The backend changes what it is given and says so (INEXACT): the control
  // shows the scanner's value, not the typed one.
  auto *inexact = control<QSpinBox>("int-inexact");
  inexact->setValue(5);
  EXPECT_EQ(inexact->value(), value("int-inexact").toInt());
  // Without this the test would also pass if the backend had kept the 5 and there were nothing to
  // correct.
  EXPECT_NE(inexact->value(), 5);
}

TEST_F(ScanDialogTest, AChangeThatReloadsTheOptionsRebuildsTheControls) {
  makeDialog();
  // The state before the change, so that the same check after it shows a difference.
  EXPECT_FALSE(dialog->OptionControl("three-pass")->isEnabled());
  const QString sizeBefore = dialog->SizeLabel->text();
  auto *mode = control<QComboBox>("mode");
  const int color = mode->findData(QStringLiteral("Color"));
  ASSERT_GE(color, 0);
  emit mode->activated(color);
  QApplication::processEvents();
  EXPECT_EQ(value("mode").toString(), QStringLiteral("Color"));
  EXPECT_TRUE(dialog->OptionControl("three-pass")->isEnabled());
  // Looked up afresh: the new combo box has to show the mode the scanner now has, not its first
  // entry.
  EXPECT_EQ(control<QComboBox>("mode")->currentData().toString(), QStringLiteral("Color"));
  // The size estimate follows a new resolution.
  control<QDoubleSpinBox>("resolution")->setValue(100);
  EXPECT_NE(dialog->SizeLabel->text(), sizeBefore);
  // The area is 20 mm wide at the start, and 20 / 25.4 * 100 = 78.7 dots, shown as 78.
  EXPECT_TRUE(dialog->SizeLabel->text().contains(QStringLiteral("78 x 78"))) << dialog->SizeLabel->text().toStdString();
}

// The size line tells what the scan takes: three bytes a point in colour,
// one in grey, an eighth in line art (depth 1), two in 16-bit grey.
TEST_F(ScanDialogTest, TheSizeLineCountsTheBytesOfTheModeAndDepth) {
  makeDialog();
  struct Case {
    const char *mode;
    int depth;
    double bytesPerPoint;
  };
  const Case cases[] = {{"Color", 8, 3.0}, {"Gray", 8, 1.0}, {"Gray", 1, 0.125}, {"Gray", 16, 2.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.depth);
    auto *mode = control<QComboBox>("mode");
    emit mode->activated(mode->findData(QString::fromLatin1(c.mode)));
    QApplication::processEvents();
    // Fetched after the events have run, because the change of mode may have rebuilt the controls.
    auto *depth = control<QComboBox>("depth");
    ASSERT_NE(depth, nullptr);
    const int d = depth->findData(c.depth);
    ASSERT_GE(d, 0);
    emit depth->activated(d);
    QApplication::processEvents();
    // The finest resolution gives about 944 x 944 points, or some 2.5 MB in colour, 0.8 in 8-bit
    // grey, 1.7 in 16-bit grey and 0.1 in line art. At a low resolution the one decimal shown
    // would be 0.0 or 0.1 for several modes.
    control<QDoubleSpinBox>("resolution")->setValue(1200);
    QApplication::processEvents();
    // The settings are read back first, so a refused mode or depth is not mistaken for a wrong
    // size.
    ASSERT_EQ(value("mode").toString(), QString::fromLatin1(c.mode));
    ASSERT_EQ(value("depth").toInt(), c.depth);
    const QString text = dialog->SizeLabel->text();
    const QRegularExpression form(QStringLiteral("(\\d+) x (\\d+) точек, ([\\d,]+) МБ"));
    const auto m = form.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const double points = m.captured(1).toDouble() * m.captured(2).toDouble();
    ASSERT_GT(points, 500000.0);  // enough for one decimal to tell the modes apart
    // Read with the default locale because the number is shown with a decimal comma. One decimal
    // can be off by 0.05, and the tolerance of 0.06 below just covers that.
    const double mb = QLocale().toDouble(m.captured(3));
    EXPECT_NEAR(mb, points * c.bytesPerPoint / (1024.0 * 1024.0), 0.06) << text.toStdString();
  }
}

TEST_F(ScanDialogTest, TheAreaDraggedOnThePreviewIsScanned) {
  makeDialog();
  dialog->PreviewButtonClick();
  // Read straight after the click, so PreviewButtonClick() must return only when the preview scan
  // is over.
  const QImage preview = dialog->Preview->Image();
  ASSERT_FALSE(preview.isNull());
  // The whole 200 x 200 mm bed, at about as many dots as the preview is wide.
  EXPECT_EQ(preview.width(), preview.height());
  EXPECT_GE(preview.width(), 100);
  EXPECT_LE(preview.width(), 2 * dialog->Preview->width());
  // The settings are back as they were.
  EXPECT_DOUBLE_EQ(value("resolution").toDouble(), 50.0);
  EXPECT_DOUBLE_EQ(value("br-x").toDouble(), 20.0);

  // Drag from a quarter to three quarters of the bed.
  const QRectF bed = dialog->Preview->BedRect();
  // Turns fractions of the bed into widget pixels. Rounding to whole pixels moves the corners a
  // little, hence the tolerance of one millimetre below.
  auto at = [&](double fx, double fy) {
    return QPoint(int(std::lround(bed.left() + fx * bed.width())), int(std::lround(bed.top() + fy * bed.height())));
  };
  // Press and release set the opposite corners; the move between them is only a point on the way.
  // On 200 mm the fractions 0.25 and 0.1 give 50 and 20 mm, and 0.75 and 0.6 give 150 and 120 mm,
  // a square of 100 mm.
  QTest::mousePress(dialog->Preview, Qt::LeftButton, {}, at(0.25, 0.1));
  QTest::mouseMove(dialog->Preview, at(0.5, 0.3));
  QTest::mouseRelease(dialog->Preview, Qt::LeftButton, {}, at(0.75, 0.6));
  EXPECT_NEAR(value("tl-x").toDouble(), 50.0, 1.0);
  EXPECT_NEAR(value("tl-y").toDouble(), 20.0, 1.0);
  EXPECT_NEAR(value("br-x").toDouble(), 150.0, 1.0);
  EXPECT_NEAR(value("br-y").toDouble(), 120.0, 1.0);
  // The control may be a whole-number or a decimal spin box, depending on the option's type, so
  // both are tried.
  EXPECT_NEAR(control<QSpinBox>("tl-x") ? control<QSpinBox>("tl-x")->value()
                                        : control<QDoubleSpinBox>("tl-x")->value(),
              value("tl-x").toDouble(), 0.01);
  // Scans with the same device and sets nothing more, so the area can only come from the drag. 100
  // / 25.4 * 50 is 196.9 dots, and the 2 dots allowed are about the one millimetre above.
  ScanRun run(*device);
  const ScanOutcome out = run.Run();
  ASSERT_EQ(out.kind, ScanOutcome::Done);
  // 100 x 100 mm at 50 dpi.
  EXPECT_NEAR(out.image.width(), 197, 2);
  EXPECT_NEAR(out.image.height(), 197, 2);
}

// Small reads with a pause before each make the scan last long enough to be caught in the middle.
class SlowScan : public ScanDialogTest {
  QStringList extraConf() const override {
    return {QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 64"), QStringLiteral("read-delay true"),
            QStringLiteral("read-delay-duration 100000")};
  }
};

TEST_F(SlowScan, TheProgressWindowsCancelStopsTheScan) {
  TScanProgress progress(*device, QStringLiteral("Сканирование"));
  bool sawProgress = false;
  // progress.Run() returns only when the scan is over, so the test acts through timers that fire
  // inside its event loop. They must be started before Run().
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // A value above 0 proves that data has come, so the cancel meets a running scan. The flag
    // keeps the later ticks from clicking a second time.
    if (progress.isVisible() && progress.ProgressBar->value() > 0 && !sawProgress) {
      sawProgress = true;
      EXPECT_TRUE(progress.CancelButton->isEnabled());
      EXPECT_EQ(progress.CancelButton->text(), QStringLiteral("Отмена"));
      QTest::mouseClick(progress.CancelButton, Qt::LeftButton);
    }
  });
  poll.start();
  // Should the condition above never be met, this ends the scan after 30 seconds; the test then
  // fails on sawProgress.
  QTimer rescue;
  rescue.setSingleShot(true);
  QObject::connect(&rescue, &QTimer::timeout, [&] { progress.CancelButtonClick(); });
  rescue.start(30000);
  const ScanOutcome out = progress.Run();
  EXPECT_TRUE(sawProgress);
  EXPECT_EQ(out.kind, ScanOutcome::Cancelled);
  EXPECT_TRUE(out.image.isNull());
}


// A device whose descriptors no sane backend sends still gives a dialog
// whose every control is whole, and «Авто» hands the choice to the device.
TEST(ScanDialogFake, OddDescriptorsGiveAWholeDialogAndAutoLetsTheDeviceChoose) {
  constexpr SANE_Int Sel = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  FakeScanDevice dev;
  dev.Add("group", SANE_TYPE_GROUP, 0, 0).d.title = nullptr;
  // Size 0 leaves no room for even one word, so there is no value to show.
  dev.Add("no-size", SANE_TYPE_INT, 0, Sel);
  auto &backwards = dev.Add("backwards", SANE_TYPE_FIXED, 4, Sel);
  backwards.d.constraint_type = SANE_CONSTRAINT_RANGE;
  // The descriptor holds only a pointer to its range, so the range is stored in the device, which
  // outlives the model and the dialog. The minimum of 5 lies above the maximum of -5, so no value
  // fits.
  backwards.d.constraint.range = &dev.ranges_.emplace_back(SANE_Range{SANE_FIX(5), SANE_FIX(-5), 0});
  auto &emptyWords = dev.Add("empty-words", SANE_TYPE_INT, 4, Sel);
  emptyWords.d.constraint_type = SANE_CONSTRAINT_WORD_LIST;
  // The first word of a SANE word list is the number of entries, so this list is empty.
  emptyWords.d.constraint.word_list = dev.words_.emplace_back(std::vector<SANE_Word>{0}).data();
  auto &point = dev.Add("one-point-range", SANE_TYPE_INT, 4, Sel);
  point.d.constraint_type = SANE_CONSTRAINT_RANGE;
  point.d.constraint.range = &dev.ranges_.emplace_back(SANE_Range{7, 7, 0});
  dev.Add("unknown", 99, 4, Sel);
  // A size of 1 GiB, far beyond a real text option; it has to be shown as unavailable like the two
  // others in the loop below.
  dev.Add("huge-string", SANE_TYPE_STRING, 1 << 30, Sel);
  dev.Add("gain", SANE_TYPE_INT, 4, Sel | SANE_CAP_AUTOMATIC).value[0] = 3;

  ScanOptionModel model(dev);
  TScanDeviceDialog dialog(model, QStringLiteral("Сканер: проба"));
  // Stands in for the real scan and returns an empty outcome at once, so the preview button can be
  // pressed without any image coming.
  dialog.runScan = [](ScanDevice &, const QString &) { return ScanOutcome{}; };
  dialog.show();
  QApplication::processEvents();
  for (const char *name : {"no-size", "unknown", "huge-string"}) {
    SCOPED_TRACE(name);
    QWidget *holder = dialog.OptionControl(name);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->findChild<QLabel *>()->text().contains(u"недоступен"));
    // The label must stand alone: an edit field beside it would offer to write a value the option
    // cannot take.
    EXPECT_TRUE(holder->findChildren<QAbstractSpinBox *>().isEmpty());
  }
  // Without a usable range a plain spin box; one that holds only its value.
  EXPECT_EQ(dialog.OptionControl("backwards")->findChild<QSlider *>(), nullptr);
  EXPECT_DOUBLE_EQ(dialog.OptionControl("backwards")->findChild<QDoubleSpinBox *>()->value(), 0.0);
  EXPECT_NE(dialog.OptionControl("empty-words")->findChild<QSpinBox *>(), nullptr);
  EXPECT_EQ(dialog.OptionControl("empty-words")->findChild<QComboBox *>(), nullptr);
  // Minimum and maximum are equal, so the box can hold nothing but 7.
  EXPECT_EQ(dialog.OptionControl("one-point-range")->findChild<QSpinBox *>()->value(), 7);
  // Filling the controls must not count as the user's change. The range of 7 to 7 and the
  // backwards range are where a control could correct its value and write it back.
  EXPECT_EQ(dev.sets, 0) << "showing the dialog wrote options";
  // The preview of a device without a scan area still runs and keeps the dialog.
  dialog.PreviewButtonClick();
  EXPECT_TRUE(dialog.Preview->Image().isNull());

  QWidget *gain = dialog.OptionControl("gain");
  QCheckBox *autoBox = gain->findChild<QCheckBox *>(QStringLiteral("auto"));
  ASSERT_NE(autoBox, nullptr);
  autoBox->click();
  EXPECT_EQ(dev.autos, 1);
  // While the device chooses, the number is not the user's to set, so its box is disabled.
  EXPECT_FALSE(gain->findChild<QSpinBox *>()->isEnabled());
  // Switching «Авто» off sends no second automatic request; it makes the one write counted below,
  // and the box becomes usable again.
  autoBox->click();
  EXPECT_EQ(dev.autos, 1);
  EXPECT_EQ(dev.sets, 1);  // the shown value given back
  EXPECT_TRUE(gain->findChild<QSpinBox *>()->isEnabled());
}

}  // namespace
