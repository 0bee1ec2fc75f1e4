// The dialog generated from the feature tree of Aravis's in-process fake
// camera, driven through its controls as a user would. Only the Fake
// transport is enabled: nothing here reaches a network or a USB bus.
#include <arv.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "acquire/genicam/GenicamCamera.h"
#include "acquire/genicam/GenicamFeatureDialog.h"
#include "acquire/genicam/GenicamPixels.h"
#include "support/TestSupport.h"

namespace {

class GenicamFeatureDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { genicam::UseTransports(genicam::Transports::FakeOnly); }
  void SetUp() override {
    ASSERT_TRUE(camera.Open(QStringLiteral("Fake_1")));
    device = static_cast<ArvDevice *>(camera.AravisDevice());
    ASSERT_TRUE(device && ARV_IS_FAKE_DEVICE(device));
    dialog = std::make_unique<GenicamFeatureDialog>(camera, QStringLiteral("Aravis Fake (1)"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }

  qint64 Integer(const char *name) {
    GError *error = nullptr;
    const qint64 v = arv_device_get_integer_feature_value(device, name, &error);
    EXPECT_EQ(error, nullptr) << name;
    g_clear_error(&error);
    return v;
  }
  template <class T>
  T *EditorOf(const char *name) {
    auto *w = qobject_cast<T *>(dialog->Editor(QString::fromLatin1(name)));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Types a value into a spin box and presses Enter, as a user would.
  static void Type(QAbstractSpinBox *spin, const QString &text) {
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }
  // Moves a closed list with the arrow keys to the entry `entry`.
  static bool Pick(QComboBox *box, const QString &entry) {
    const int target = box->findData(entry);
    if (target < 0) return false;
    box->setFocus();
    for (int guard = 0; box->currentIndex() != target && guard < 64; ++guard)
      QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return box->currentIndex() == target;
  }

  GenicamCamera camera;
  ArvDevice *device = nullptr;
  std::unique_ptr<GenicamFeatureDialog> dialog;
};

TEST_F(GenicamFeatureDialogTest, CategoriesMakeTheTreeAndEachFeatureItsEditor) {
  QStringList top;
  for (int i = 0; i < dialog->Tree()->topLevelItemCount(); ++i) top << dialog->Tree()->topLevelItem(i)->text(0);
  EXPECT_EQ(top, (QStringList{"DeviceControl", "ImageFormatControl", "AcquisitionControl", "TransportLayerControl",
                              "Debug"}));
  // Each type gets its editor; what the camera lets be written is enabled.
  const struct {
    const char *name;
    const char *editor;
    bool enabled;
  } rows[] = {
      // No range stated: a text field for any 64-bit value.
      {"DeviceVendorName", "QLineEdit", false}, {"SensorWidth", "QLineEdit", false},
      {"Width", "QSpinBox", true},              {"BinningHorizontal", "QSpinBox", true},
      {"PixelFormat", "QComboBox", true},       {"AcquisitionStart", "QPushButton", true},
      {"ExposureTimeAbs", "QDoubleSpinBox", true}, {"TriggerMode", "QComboBox", true},
      {"OffsetX", "QSpinBox", true},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    QWidget *w = dialog->Editor(QString::fromLatin1(r.name));
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), r.editor);
    EXPECT_EQ(w->isEnabled(), r.enabled);
  }
  EXPECT_EQ(EditorOf<QLineEdit>("DeviceVendorName")->text(), QStringLiteral("Aravis"));
  EXPECT_EQ(EditorOf<QLineEdit>("SensorWidth")->text(), QString::number(Integer("SensorWidth")));
  EXPECT_EQ(dialog->Editor(QStringLiteral("TLParamsLocked")), nullptr);  // invisible to users
  // The ranges are the camera's.
  GError *error = nullptr;
  gint64 lo = 0, hi = 0;
  for (const char *name : {"Width", "Height", "BinningHorizontal", "OffsetX"}) {
    arv_device_get_integer_feature_bounds(device, name, &lo, &hi, &error);
    ASSERT_EQ(error, nullptr) << name;
    auto *spin = EditorOf<QSpinBox>(name);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), lo) << name;
    EXPECT_EQ(spin->maximum(), hi) << name;
    EXPECT_EQ(spin->value(), Integer(name)) << name;
  }
  double flo = 0, fhi = 0;
  arv_device_get_float_feature_bounds(device, "ExposureTimeAbs", &flo, &fhi, &error);
  ASSERT_EQ(error, nullptr);
  auto *exposure = EditorOf<QDoubleSpinBox>("ExposureTimeAbs");
  EXPECT_DOUBLE_EQ(exposure->minimum(), flo);
  EXPECT_DOUBLE_EQ(exposure->maximum(), fhi);
  auto *formats = EditorOf<QComboBox>("PixelFormat");
  QStringList entries;
  for (int i = 0; i < formats->count(); ++i) entries << formats->itemData(i).toString();
  EXPECT_EQ(entries.size(), 7) << entries.join(u' ').toStdString();
  for (const char *f : {"Mono8", "Mono16", "RGB8", "BayerRG8"}) EXPECT_TRUE(entries.contains(QLatin1String(f))) << f;
}

TEST_F(GenicamFeatureDialogTest, ValuesChangedInTheControlsReachTheCamera) {
  Type(EditorOf<QSpinBox>("Width"), QStringLiteral("1000"));
  EXPECT_EQ(Integer("Width"), 1000);
  Type(EditorOf<QSpinBox>("BinningHorizontal"), QStringLiteral("4"));
  EXPECT_EQ(Integer("BinningHorizontal"), 4);
  Type(EditorOf<QDoubleSpinBox>("ExposureTimeAbs"), QStringLiteral("20000"));
  GError *error = nullptr;
  EXPECT_DOUBLE_EQ(arv_device_get_float_feature_value(device, "ExposureTimeAbs", &error), 20000.0);
  ASSERT_EQ(error, nullptr);

  for (const char *entry : {"Mono16", "BayerGR8", "Mono8"}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(Pick(EditorOf<QComboBox>("PixelFormat"), QString::fromLatin1(entry)));
    EXPECT_STREQ(arv_device_get_string_feature_value(device, "PixelFormat", &error), entry);
    ASSERT_EQ(error, nullptr);
  }
  EXPECT_EQ(camera.PixelFormat(), uint32_t(GenicamPixelFormat::Mono8));
  EXPECT_TRUE(dialog->LastRefusal().isEmpty()) << dialog->LastRefusal().toStdString();
}

TEST_F(GenicamFeatureDialogTest, CommandsRunOnTheCamera) {
  ArvFakeCamera *fake = arv_fake_device_get_fake_camera(ARV_FAKE_DEVICE(device));
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(arv_fake_camera_get_acquisition_status(fake), 0u);
  QTest::mouseClick(EditorOf<QPushButton>("AcquisitionStart"), Qt::LeftButton);
  EXPECT_EQ(arv_fake_camera_get_acquisition_status(fake), 1u);
  QTest::mouseClick(EditorOf<QPushButton>("AcquisitionStop"), Qt::LeftButton);
  EXPECT_EQ(arv_fake_camera_get_acquisition_status(fake), 0u);
}

// After each value written, every feature shown is read again: one the
// camera changed meanwhile shows its new value.
TEST_F(GenicamFeatureDialogTest, EveryFeatureIsReadAgainAfterAWrite) {
  auto *offset = EditorOf<QSpinBox>("OffsetX");
  GError *error = nullptr;
  arv_device_set_integer_feature_value(device, "OffsetX", 7, &error);
  ASSERT_EQ(error, nullptr);
  EXPECT_NE(offset->value(), 7);
  Type(EditorOf<QSpinBox>("Height"), QStringLiteral("600"));
  EXPECT_EQ(Integer("Height"), 600);
  EXPECT_EQ(offset->value(), 7);

  ASSERT_TRUE(Pick(EditorOf<QComboBox>("TriggerMode"), QStringLiteral("On")));
  EXPECT_STREQ(arv_device_get_string_feature_value(device, "TriggerMode", &error), "On");
  arv_device_set_string_feature_value(device, "TriggerMode", "Off", &error);
  ASSERT_EQ(error, nullptr);
  dialog->Reload();
  EXPECT_EQ(EditorOf<QComboBox>("TriggerMode")->currentData().toString(), QStringLiteral("Off"));
}

// A camera found lost is asked nothing more (each question would wait for
// the transport's time-outs): every editor is disabled, the dialog says why,
// and a reload leaves the values as they were. A camera closed behind the
// dialog leaves its tree readable.
TEST_F(GenicamFeatureDialogTest, ALostCameraIsAskedNothingMore) {
  auto *offset = EditorOf<QSpinBox>("OffsetX");
  const int shown = offset->value();
  emit camera.CameraLost();
  for (const char *name : {"Width", "PixelFormat", "AcquisitionStart", "OffsetX"})
    EXPECT_FALSE(dialog->Editor(QString::fromLatin1(name))->isEnabled()) << name;
  EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("FeatureStatus"))->text().contains(QStringLiteral("не отвечает")));
  GError *error = nullptr;
  arv_device_set_integer_feature_value(device, "OffsetX", shown + 3, &error);
  ASSERT_EQ(error, nullptr);
  dialog->Reload();
  EXPECT_EQ(offset->value(), shown);

  genicam::FeatureTree tree(camera);
  camera.Close();
  EXPECT_EQ(tree.Read(QStringLiteral("OffsetX")).value, QVariant(qint64(shown + 3)));
}

// The kinds the fake camera keeps outside its categories, through the tree
// the dialog reads: a boolean over a register with its own on and off
// values, and a string register.
TEST_F(GenicamFeatureDialogTest, BooleansAndStringsAreReadAndWrittenByName) {
  genicam::FeatureTree tree(camera);
  const genicam::Feature flag = tree.Read(QStringLiteral("TestBoolean"));
  EXPECT_EQ(flag.kind, genicam::FeatureKind::Boolean);
  EXPECT_TRUE(flag.readable && flag.writable);
  for (bool on : {true, false, true}) {
    ASSERT_TRUE(tree.Write(QStringLiteral("TestBoolean"), on));
    EXPECT_EQ(Integer("TestRegister"), on ? 321 : 123);
    EXPECT_EQ(tree.Read(QStringLiteral("TestBoolean")).value, QVariant(on));
  }
  const genicam::Feature text = tree.Read(QStringLiteral("TestStringReg"));
  EXPECT_EQ(text.kind, genicam::FeatureKind::String);
  ASSERT_TRUE(tree.Write(QStringLiteral("TestStringReg"), QStringLiteral("Объектив 10x")));
  GError *error = nullptr;
  EXPECT_STREQ(arv_device_get_string_feature_value(device, "TestStringReg", &error), "Объектив 10x");
  EXPECT_EQ(tree.Read(QStringLiteral("TestStringReg")).value.toString(), QStringLiteral("Объектив 10x"));
  // Names the camera does not have, and a command given a value.
  QString why;
  EXPECT_FALSE(tree.Write(QStringLiteral("NoSuchFeature"), 1, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(tree.Write(QStringLiteral("AcquisitionStart"), 1));
  EXPECT_FALSE(tree.Execute(QStringLiteral("Width")));
  EXPECT_EQ(tree.Read(QStringLiteral("NoSuchFeature")).kind, genicam::FeatureKind::Other);
}

}  // namespace
