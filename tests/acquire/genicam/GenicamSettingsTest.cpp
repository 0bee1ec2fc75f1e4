// The camera settings rows over Aravis's in-process fake GenICam camera: the
// rows with a feature behind them, and neutral ones where the camera has
// none; once over the fake's own feature tree and once over one that adds
// the other standard features. Only the Fake transport is enabled.
#include <arv.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "acquire/genicam/GenicamSource.h"
#include "acquire/video/KorvaneCameraSettings.h"

namespace {

struct Row {
  bool camera;
  int ordinal;
  const char *name;
};
const Row kRows[] = {
    {false, int(VideoQuality::Brightness), "Brightness"},
    {false, int(VideoQuality::Contrast), "Contrast"},
    {false, int(VideoQuality::Hue), "Hue"},
    {false, int(VideoQuality::Saturation), "Saturation"},
    {false, int(VideoQuality::Sharpness), "Sharpness"},
    {false, int(VideoQuality::Gamma), "Gamma"},
    {false, int(VideoQuality::ColorEnable), "ColorEnable"},
    {false, int(VideoQuality::WhiteBalance), "WhiteBalance"},
    {false, int(VideoQuality::BacklightCompensation), "BacklightCompensation"},
    {false, int(VideoQuality::Gain), "Gain"},
    {true, int(CameraControl::Pan), "Pan"},
    {true, int(CameraControl::Tilt), "Tilt"},
    {true, int(CameraControl::Roll), "Roll"},
    {true, int(CameraControl::Zoom), "Zoom"},
    {true, int(CameraControl::Exposure), "Exposure"},
    {true, int(CameraControl::Iris), "Iris"},
    {true, int(CameraControl::Focus), "Focus"},
};

PropertyState StateOf(CameraSettingsTarget &t, const Row &r) {
  return r.camera ? t.CameraControlState(CameraControl(r.ordinal)) : t.VideoQualityState(VideoQuality(r.ordinal));
}
bool SetRow(CameraSettingsTarget &t, const Row &r, bool autoOn, bool toDefault, int value) {
  return r.camera ? t.SetCameraControl(CameraControl(r.ordinal), autoOn, toDefault, value)
                  : t.SetVideoQuality(VideoQuality(r.ordinal), autoOn, toDefault, value);
}
const Row &RowNamed(const char *name) {
  for (const Row &r : kRows)
    if (qstrcmp(r.name, name) == 0) return r;
  return kRows[0];
}

ArvDevice *DeviceOf(GenicamSource &s) { return static_cast<ArvDevice *>(s.Camera().AravisDevice()); }
double Float(GenicamSource &s, const char *name) {
  return arv_device_get_float_feature_value(DeviceOf(s), name, nullptr);
}
qint64 Integer(GenicamSource &s, const char *name) {
  return arv_device_get_integer_feature_value(DeviceOf(s), name, nullptr);
}
QString Text(GenicamSource &s, const char *name) {
  return QString::fromUtf8(arv_device_get_string_feature_value(DeviceOf(s), name, nullptr));
}

class GenicamSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { genicam::UseTransports(genicam::Transports::FakeOnly); }
  // The source with the fake camera open.
  void open(GenicamSource &source) {
    QSignalSpy found(&source, &CaptureSource::DevicesChanged);
    source.RefreshDevices();
    ASSERT_TRUE(found.wait(5000));
    ASSERT_FALSE(source.VideoDevices().isEmpty());
    ASSERT_TRUE(source.SetVideoDevice(0));
    ASSERT_TRUE(source.CameraSettings().HasDevice());
  }
};

// The fake's own tree: GainRaw with GainAuto behind the gain row,
// ExposureTimeAbs behind the exposure row, nothing behind the others.
TEST_F(GenicamSettingsTest, RowsWithAFeatureAreMappedAndTheOthersAreNeutral) {
  GenicamSource source;
  open(source);
  CameraSettingsTarget &t = source.CameraSettings();
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.name);
    const PropertyState p = StateOf(t, r);
    const bool mapped = QByteArray(r.name) == "Gain" || QByteArray(r.name) == "Exposure";
    EXPECT_EQ(p.available, mapped);
    if (!mapped) {
      EXPECT_EQ(RowStateFor(p), RowState());
      EXPECT_FALSE(SetRow(t, r, false, false, 1));
      EXPECT_FALSE(SetRow(t, r, true, false, 0));
    }
  }
  const PropertyState gain = t.VideoQualityState(VideoQuality::Gain);
  EXPECT_EQ(std::make_tuple(gain.min, gain.max, gain.step, gain.hasAuto), std::make_tuple(0, 10, 1, true));
  const PropertyState exposure = t.CameraControlState(CameraControl::Exposure);
  EXPECT_EQ(std::make_tuple(exposure.min, exposure.max, exposure.hasAuto), std::make_tuple(10, 10000000, false));

  // A value reaches the feature; the automatic mode takes the bar away;
  // "По умолчанию" gives back what the camera had when it was opened.
  const qint64 gainAtOpen = Integer(source, "GainRaw");
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::Gain, false, false, 7));
  EXPECT_EQ(Integer(source, "GainRaw"), 7);
  EXPECT_EQ(RowStateFor(t.VideoQualityState(VideoQuality::Gain)).position, 7);
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::Gain, true, false, 0));
  EXPECT_EQ(Text(source, "GainAuto"), QStringLiteral("Continuous"));
  const RowState automatic = RowStateFor(t.VideoQualityState(VideoQuality::Gain));
  EXPECT_TRUE(automatic.autoChecked);
  EXPECT_FALSE(automatic.barEnabled);
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::Gain, false, true, 0));
  EXPECT_EQ(Text(source, "GainAuto"), QStringLiteral("Off"));
  EXPECT_EQ(Integer(source, "GainRaw"), gainAtOpen);
  // Beyond the range the value is held at its end.
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::Gain, false, false, 99));
  EXPECT_EQ(Integer(source, "GainRaw"), 10);

  ASSERT_TRUE(t.SetCameraControl(CameraControl::Exposure, false, false, 20000));
  EXPECT_DOUBLE_EQ(Float(source, "ExposureTimeAbs"), 20000.0);
  EXPECT_FALSE(t.SetCameraControl(CameraControl::Exposure, true, false, 0)) << "no ExposureAuto";
  EXPECT_EQ(t.ResetAllToDefaults(), QStringList());
  EXPECT_EQ(Integer(source, "GainRaw"), gainAtOpen);

  // Closed, every row is neutral and nothing is sent.
  ASSERT_TRUE(source.SetVideoDevice(-1));
  EXPECT_FALSE(t.HasDevice());
  EXPECT_FALSE(t.VideoQualityState(VideoQuality::Gain).available);
  EXPECT_FALSE(t.SetVideoQuality(VideoQuality::Gain, false, false, 3));
}

// The fake is made anew at each opening, with its own values: what comes
// back past that is the profile's.
TEST_F(GenicamSettingsTest, AStoredProfileComesBackAtTheNextOpening) {
  QTemporaryDir folder;
  GenicamSource source;
  CameraSettingsTarget &t = source.CameraSettings();
  t.UseProfilesIn(folder.path());
  open(source);
  const qint64 ownGain = Integer(source, "GainRaw");
  const double ownExposure = Float(source, "ExposureTimeAbs");
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::Gain, false, false, 7));
  ASSERT_TRUE(t.SetCameraControl(CameraControl::Exposure, false, false, 25000));
  ASSERT_TRUE(t.RememberProfile().ok);
  auto reopen = [&] {
    ASSERT_TRUE(source.SetVideoDevice(-1));
    ASSERT_TRUE(source.SetVideoDevice(0));
  };
  reopen();
  EXPECT_EQ(Integer(source, "GainRaw"), 7);
  EXPECT_DOUBLE_EQ(Float(source, "ExposureTimeAbs"), 25000.0);
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::Gain, true, false, 0));
  ASSERT_TRUE(t.RememberProfile().ok);
  reopen();
  EXPECT_EQ(Text(source, "GainAuto"), QStringLiteral("Continuous"));
  ASSERT_TRUE(t.ForgetProfile().ok);
  reopen();
  EXPECT_EQ(Text(source, "GainAuto"), QStringLiteral("Off"));
  EXPECT_EQ(Integer(source, "GainRaw"), ownGain);
  EXPECT_DOUBLE_EQ(Float(source, "ExposureTimeAbs"), ownExposure);
  EXPECT_NE(ownExposure, 25000.0);
}

// The standard features the fake lacks: the numbers hold their own values,
// the modes and the mirror sit on registers of the fake's memory that the
// fake itself does not use.
const char kExtraFeatures[] = R"(
  <Float Name="Gain"><Value>1.5</Value><Min>0.0</Min><Max>24.0</Max></Float>
  <Float Name="ExposureTime"><Value>1500.0</Value><Min>20.0</Min><Max>500000.0</Max></Float>
  <Enumeration Name="ExposureAuto">
    <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Once"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Continuous"><Value>2</Value></EnumEntry>
    <pValue>ExposureAutoReg</pValue></Enumeration>
  <IntReg Name="ExposureAutoReg"><Address>0x8010</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Float Name="Gamma"><Value>1.5</Value><Min>0.25</Min><Max>4.0</Max></Float>
  <Integer Name="BlackLevelRaw"><Value>16</Value><Min>0</Min><Max>255</Max></Integer>
  <Enumeration Name="BalanceWhiteAuto">
    <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
    <EnumEntry Name="Continuous"><Value>2</Value></EnumEntry>
    <pValue>BalanceWhiteAutoReg</pValue></Enumeration>
  <IntReg Name="BalanceWhiteAutoReg"><Address>0x8024</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
  <Float Name="BalanceRatioAbs"><Value>1.5</Value><Min>0.5</Min><Max>2.0</Max></Float>
  <Boolean Name="ReverseX"><pValue>ReverseXReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
  <IntReg Name="ReverseXReg"><Address>0x8030</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
)";

class GenicamFullTreeTest : public GenicamSettingsTest {
 protected:
  QTemporaryDir dir;
  virtual const char *Extra() const { return kExtraFeatures; }
  void SetUp() override {
    ArvFakeCamera *plain = arv_fake_camera_new("TREE");
    size_t size = 0;
    QByteArray xml(arv_fake_camera_get_genicam_xml(plain, &size));
    g_object_unref(plain);
    const int end = int(xml.lastIndexOf("</RegisterDescription>"));
    ASSERT_GT(end, 0);
    xml.insert(end, Extra());
    QFile file(dir.filePath(QStringLiteral("tree.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(xml), xml.size());
    file.close();
    // Each opening of the fake makes its camera anew from this file.
    arv_set_fake_camera_genicam_filename(QFile::encodeName(file.fileName()).constData());
  }
  void TearDown() override { arv_set_fake_camera_genicam_filename(nullptr); }
};

// Where both names are there the float one wins (Gain over GainRaw,
// ExposureTime over ExposureTimeAbs); the float rows keep fractions in
// their integers; the horizontal mirror goes to the camera's ReverseX.
TEST_F(GenicamFullTreeTest, EveryStandardFeatureTakesItsRow) {
  GenicamSource source;
  open(source);
  CameraSettingsTarget &t = source.CameraSettings();
  struct Case {
    const char *row;
    int min, max, value;
    bool hasAuto;
    const char *feature;
    int set;
    double stored;
  };
  const Case cases[] = {
      {"Gain", 0, 240, 15, true, "Gain", 125, 12.5},
      {"Exposure", 20, 500000, 1500, true, "ExposureTime", 1234, 1234.0},
      {"Gamma", 25, 400, 150, false, "Gamma", 220, 2.2},
      {"WhiteBalance", 50, 200, 150, true, "BalanceRatioAbs", 80, 0.8},
      {"Brightness", 0, 255, 16, false, "BlackLevelRaw", 40, 40.0},
  };
  ArvDevice *device = DeviceOf(source);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    const Row &r = RowNamed(c.row);
    const PropertyState p = StateOf(t, r);
    ASSERT_TRUE(p.available);
    EXPECT_EQ(std::make_tuple(p.min, p.max, p.value, p.hasAuto), std::make_tuple(c.min, c.max, c.value, c.hasAuto));
    ASSERT_TRUE(SetRow(t, r, false, false, c.set));
    const double stored = QByteArray(c.feature) == "BlackLevelRaw" ? double(Integer(source, c.feature))
                                                                    : Float(source, c.feature);
    EXPECT_NEAR(stored, c.stored, 1e-9);
    ASSERT_TRUE(SetRow(t, r, false, true, 0));
    EXPECT_EQ(StateOf(t, r).value, c.value);
  }
  ASSERT_TRUE(t.SetCameraControl(CameraControl::Exposure, true, false, 0));
  EXPECT_EQ(Text(source, "ExposureAuto"), QStringLiteral("Continuous"));
  ASSERT_TRUE(t.SetVideoQuality(VideoQuality::WhiteBalance, true, false, 0));
  EXPECT_EQ(Text(source, "BalanceWhiteAuto"), QStringLiteral("Continuous"));
  EXPECT_TRUE(RowStateFor(t.VideoQualityState(VideoQuality::WhiteBalance)).autoChecked);

  t.SetVideoProcessing_FlipHorizontal(true);
  EXPECT_TRUE(arv_device_get_boolean_feature_value(device, "ReverseX", nullptr));
  t.SetVideoProcessing_FlipHorizontal(false);
  EXPECT_FALSE(arv_device_get_boolean_feature_value(device, "ReverseX", nullptr));
}

// Decimation the fake lacks: each direction holds its own factor, the
// vertical one allowing less than the horizontal.
const char kDecimation[] = R"(
  <Integer Name="DecimationHorizontal"><Value>1</Value><Min>1</Min><Max>8</Max></Integer>
  <Integer Name="DecimationVertical"><Value>1</Value><Min>1</Min><Max>4</Max></Integer>
)";

class GenicamDecimationTest : public GenicamFullTreeTest {
 protected:
  const char *Extra() const override { return kDecimation; }
};

// The steps both directions allow follow the binning steps; choosing one
// kind puts the other back to 1, and the frames come at the size chosen.
TEST_F(GenicamDecimationTest, DecimationStepsAreListedBesideBinningAndApplied) {
  GenicamSource source;
  open(source);
  EXPECT_EQ(source.VideoSizes(),
            QStringList({"2048 x 2048", "1024 x 1024, биннинг 2", "512 x 512, биннинг 4", "256 x 256, биннинг 8",
                         "128 x 128, биннинг 16", "1024 x 1024, прореживание 2", "512 x 512, прореживание 4"}));
  struct Case {
    int index, side, binning, decimation;
  };
  const Case cases[] = {{1, 1024, 2, 1}, {6, 512, 1, 4}, {2, 512, 4, 1}, {5, 1024, 1, 2}, {0, 2048, 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_TRUE(source.SetVideoSize(c.index));
    EXPECT_EQ(source.Camera().CurrentSize(), (GenicamSize{c.side, c.side, c.binning, c.decimation}));
    EXPECT_EQ(Integer(source, "BinningHorizontal"), c.binning);
    EXPECT_EQ(Integer(source, "BinningVertical"), c.binning);
    EXPECT_EQ(Integer(source, "DecimationHorizontal"), c.decimation);
    EXPECT_EQ(Integer(source, "DecimationVertical"), c.decimation);
  }
  ASSERT_TRUE(source.SetVideoSize(6));
  ASSERT_TRUE(source.StartPreview());
  EXPECT_TRUE(QTest::qWaitFor([&] { return source.LatestFrame().size() == QSize(512, 512); }, 5000));
  EXPECT_EQ(source.FrameSize(), QSize(512, 512));
  source.StopPreview();
}

}  // namespace
