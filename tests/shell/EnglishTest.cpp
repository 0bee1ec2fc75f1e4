// Every window with the English interface loaded: no Russian text left but
// the file names, and back in Russian each window shows the texts it showed
// before, byte for byte.
#include <QApplication>
#include <functional>
#include <memory>

#include "about/AboutMensurDialog.h"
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

const Window kWindows[] = {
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

}  // namespace
