// Every window with the English interface loaded: no Russian text left but
// the file names, and back in Russian each window shows the texts it showed
// before, byte for byte. The journal keeps one form in either language.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <functional>
#include <memory>

#include "about/AboutMensurDialog.h"
#include "acquire/scan/ScanDeviceDialog.h"
#include "acquire/scan/ScanSource.h"
#include "acquire/video/Cupture.h"
#include "acquire/video/VideoView.h"
#include "measure/MensurJournal.h"
#include "scales/Mastmetods.h"
#include "shell/MainWind.h"
#include "shell/WindowOrder.h"
#include "support/FakePlatform.h"
#include "support/FakeScanDevice.h"
#include "support/FakeV4l2Device.h"
#include "support/TestSupport.h"
#include "support/UiTexts.h"
#include "scales/CalRezData.h"
#include "scales/KalkDlg.h"
#include "scales/MSTDLG.h"
#include "scales/MastabDialog.h"
#include "workspace/LoadImWin.h"

namespace {

using base::UiLanguage;

struct Window {
  const char *name;
  std::function<std::unique_ptr<QWidget>()> make;
};

// A scanner with options of every kind the dialog shows: a group, a number
// the scanner may choose itself, a list, a text and one it cannot show. The
// options are read anew for each dialog, in the language of the moment, as
// the program reads them at each opening.
std::unique_ptr<QWidget> ScannerDialog() {
  struct Scanner {
    FakeScanDevice dev;
    std::unique_ptr<ScanOptionModel> model;
  };
  auto scanner = std::make_shared<Scanner>();
  constexpr SANE_Int kSet = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  scanner->dev.Add("Scan Mode", SANE_TYPE_GROUP, 0, 0);
  scanner->dev.Add("gain", SANE_TYPE_INT, 4, kSet | SANE_CAP_AUTOMATIC).value[0] = 3;
  scanner->dev.Add("resolution", SANE_TYPE_INT, 4, kSet).d.unit = SANE_UNIT_DPI;
  scanner->dev.Add("label", SANE_TYPE_STRING, 32, kSet);
  scanner->dev.Add("strange", 99, 4, kSet);
  scanner->dev.Add("table", SANE_TYPE_INT, 64, kSet);
  scanner->model = std::make_unique<ScanOptionModel>(scanner->dev);
  auto dialog = std::make_unique<TScanDeviceDialog>(*scanner->model, QStringLiteral("Scanner: test"));
  // The device and its options go with the dialog.
  QObject::connect(dialog.get(), &QObject::destroyed, [scanner] {});
  return dialog;
}

const Window kWindows[] = {
    {"scanner choice", [] {
       return std::make_unique<TScanSourceDialog>(
           QList<ScanDeviceInfo>{{"test:0", QStringLiteral("Noname"), QStringLiteral("frontend-tester"),
                                  QStringLiteral("virtual device")}},
           QByteArray("test:0"));
     }},
    {"scanner search", [] { return std::make_unique<TScanSearchDialog>(); }},
    {"scanner options", ScannerDialog},
    {"about box", [] { return std::make_unique<TAboutMensur>(); }},
    {"base about box", [] { return std::make_unique<TAboutDlg>(); }},
    {"picture loading", [] { return std::make_unique<TLoadImageForm>(); }},
    {"scale list", [] { return std::make_unique<TMastForm>(); }},
    {"scale editor", [] { return std::make_unique<TMstDialog>(); }},
    {"scale calculation", [] { return std::make_unique<TKalkMastDialog>(); }},
    {"calibration result", [] { return std::make_unique<TCalibrStatForm>(); }},
};

class EnglishWindows : public ::testing::TestWithParam<Window> {
protected:
  void SetUp() override { immtest::freshProgramFolder(); }
};

TEST_P(EnglishWindows, NoRussianLeftAndRussianAgainByteForByte) {
  const Window &window = GetParam();
  const QStringList russian = immtest::ShownTexts(window.make().get());
  ASSERT_FALSE(russian.isEmpty());
  QStringList english;
  {
    const immtest::UiLanguageScope scope(UiLanguage::English);
    const auto w = window.make();
    EXPECT_EQ(immtest::RussianTextsIn(w.get()), QStringList()) << window.name;
    english = immtest::ShownTexts(w.get());
  }
  EXPECT_NE(english, russian) << window.name << " shows the same texts in English";
  EXPECT_EQ(immtest::ShownTexts(window.make().get()), russian) << window.name;
}

INSTANTIATE_TEST_SUITE_P(, EnglishWindows, ::testing::ValuesIn(kWindows),
                         [](const auto &info) {
                           std::string n = info.param.name;
                           for (char &c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// The whole program in one: the main window with every window it makes, the
// capture window open on a camera and showing frames, a picture open.
class EnglishProgram : public ::testing::Test {
protected:
  fakev4l2::Device dev;
  FakePlatform platform;  // outlives the windows

  void SetUp() override { dev.AddUsbCamera("HD Webcam C270"); }

  // The texts of every window in `language`; `russianLeft` gets those with
  // Russian letters left.
  QStringList programTexts(UiLanguage language, QStringList *russianLeft) {
    const immtest::UiLanguageScope scope(language);
    const QString home = immtest::freshProgramFolder() + QLatin1Char('/');
    PlatformBundle b = platform.Bundle();
    b.VideoCalls = &dev.Calls();
    CreateWindows(b);
    MainForm->resize(1200, 800);
    MainForm->show();
    QDir().mkpath(home + QStringLiteral("Image"));
    const QString picture = home + QStringLiteral("Image/picture.jpg");
    immtest::writeImageOrFail(picture, immtest::makePhotoLike(160, 120));
    MainForm->OpenCommandLineFiles({picture});
    dev.SetPaced(50);
    CupMaster->MainWindow = MainForm;
    CupMaster->ConfigPath = MainForm->CaptureConfigPath;
    CupMaster->FileTemplate = MainForm->CaptureTemplate;
    CupMaster->show();
    EXPECT_TRUE(QTest::qWaitFor([] { return CupMaster->VideoGrabber1->FramesShown() > 0; }, 5000));
    QApplication::processEvents();
    QStringList texts;
    for (const QWidget *w : QApplication::topLevelWidgets()) texts << immtest::ShownTexts(w);
    *russianLeft = immtest::RussianTextsInEveryWindow();
    CupMaster->reject();
    DestroyWindows();
    // Each round has a program folder of its own.
    texts.replaceInStrings(home, QStringLiteral("<program folder>/"));
    texts.sort();
    return texts;
  }
};

TEST_F(EnglishProgram, EveryWindowWithoutRussianAndRussianAgainByteForByte) {
  QStringList left;
  const QStringList russian = programTexts(UiLanguage::Russian, &left);
  ASSERT_GT(russian.size(), 100);
  QStringList englishLeft;
  const QStringList english = programTexts(UiLanguage::English, &englishLeft);
  EXPECT_EQ(englishLeft, QStringList());
  EXPECT_NE(english, russian);
  const QStringList again = programTexts(UiLanguage::Russian, &left);
  const auto onlyIn = [](const QStringList &a, const QStringList &b) {
    QStringList out;
    for (const QString &t : a)
      if (!b.contains(t)) out << t;
    return out;
  };
  EXPECT_EQ(onlyIn(again, russian), QStringList()) << "shown only after a round in English";
  EXPECT_EQ(onlyIn(russian, again), QStringList()) << "gone after a round in English";
  EXPECT_EQ(again, russian);
}

// A journal shared by runs in either language: one header, and the tool and
// unit of every line in the form the file keeps, whatever wrote it.
TEST(EnglishJournal, RunsInBothLanguagesAppendUnderOneHeader) {
  const QString path = immtest::freshProgramFolder() + QStringLiteral("/Журнал.csv");
  const immtest::LocaleScope locale(immtest::kRussian());
  const UiLanguage runs[] = {UiLanguage::Russian, UiLanguage::English, UiLanguage::Russian};
  int number = 0;
  for (UiLanguage language : runs) {
    const immtest::UiLanguageScope scope(language);
    MeasureRecord r;
    r.Number = ++number;
    r.When = QDateTime(QDate(2026, 3, 1), QTime(10, 0, number));
    r.FileName = QStringLiteral("a.jpg");
    r.ScaleName = QStringLiteral("x40");
    r.Unit = UnitCodeName(-6);
    r.Tool = mtLine;
    r.Values = {12.5, 30.0};
    QString error;
    ASSERT_TRUE(MeasureJournal(path).Append(r, &error)) << error.toStdString();
  }
  const QByteArray bytes = immtest::readFileOrFail(path);
  const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], JournalHeader().join(QLatin1Char(';')));
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("№;Дата и время;Файл;Масштаб;Единица;Инструмент;Длина;")))
      << lines[0].toStdString();
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(lines[i].section(QLatin1Char(';'), 4, 5), QStringLiteral("мкм;Длина")) << lines[i].toStdString();
    EXPECT_EQ(lines[i].section(QLatin1Char(';'), 6, 6), QStringLiteral("12,5")) << lines[i].toStdString();
  }
  const JournalReadBack back = ReadJournal(bytes);
  ASSERT_EQ(back.Records.size(), 3);
  for (const MeasureRecord &r : back.Records) {
    EXPECT_EQ(r.Tool, mtLine);
    EXPECT_EQ(r.Unit, QStringLiteral("мкм"));
  }
}

}  // namespace
